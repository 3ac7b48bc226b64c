// What a screen reader is told, through the page's live regions: at each
// wait of the program, the rows written since the last one (prompts,
// refusals, results) and the line just entered; and the page's own
// messages (the end of a run, a copied result). The date line itself is
// read from the field that takes the typing.
//
// Each announcement is a new element, its lines kept apart (line ends in
// text that keeps them), so that the same words said twice (a refusal
// repeated) are two changes to the browser, and the lines reach the screen
// reader in one event, in their order. A refusal goes to the assertive
// region, which a screen reader does not drop for the next key.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // The lines with which the program refuses a date or a reply.
  const kRefusal = /^(Redo from start|Overflow|Type mismatch|N OR E ONLY !)/;

  page.Speech = class Speech {
    constructor(polite, assertive) {
      this.polite = polite;
      this.assertive = assertive;
      // The rows written since the last wait, and the row being typed in
      // with its text then.
      this.rows = new Set();
      this.typingRow = null;
      this.typingText = '';
    }

    // Row `r` (from 0) was written.
    written(r) {
      this.rows.add(r);
    }

    // At a wait: the rows written since the last one, and `last`. The row
    // being typed in is left out while typing goes on there (the cursor
    // shown and on it); its echo would repeat every key.
    speak(screen, typing, last) {
      const lines = [];
      const moved = this.typingRow !== null &&
                    (!typing || screen.cursor.row !== this.typingRow);
      const rewritten = moved && this.rows.has(this.typingRow) &&
          screen.rowText(this.typingRow).startsWith(this.typingText);
      if (moved && this.typingText && !rewritten) lines.push(this.typingText);
      for (const r of [...this.rows].sort((a, b) => a - b)) {
        if (r === this.typingRow && typing && !moved) continue;
        const text = screen.rowText(r);
        if (text && !(r === this.typingRow && text === this.typingText)) lines.push(text);
      }
      this.rows.clear();
      this.typingRow = typing ? screen.cursor.row : null;
      this.typingText = typing ? screen.rowText(screen.cursor.row) : '';
      if (last) lines.push(last);
      if (lines.length) this.say(lines, lines.some((line) => kRefusal.test(line)));
    }

    // Says `lines` (a text or its lines), at once when `urgent`.
    say(lines, urgent = false) {
      const region = urgent ? this.assertive : this.polite;
      const other = urgent ? this.polite : this.assertive;
      other.replaceChildren();
      const element = document.createElement('div');
      element.className = 'lines';
      element.textContent = [lines].flat().join('\n');
      region.replaceChildren(element);
    }

    clear() {
      this.polite.replaceChildren();
      this.assertive.replaceChildren();
    }
  };
})();
