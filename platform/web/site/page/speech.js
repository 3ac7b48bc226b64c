// What a screen reader is told, through the page's live region: at each
// wait of the program, the rows written since the last one (prompts,
// refusals, results) and the line just entered; and the page's own
// messages (the end of a run, a copied result).
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};

  page.Speech = class Speech {
    constructor(region) {
      this.region = region;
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
      if (lines.length) this.say(lines.join('\n'));
    }

    say(text) {
      this.region.textContent = text;
    }

    clear() {
      this.region.textContent = '';
    }
  };
})();
