// The keys and text that reach the program: keydowns in the screen's
// field, the text of touch keyboards, dictation and input methods (their
// input events, also while a word is being composed), pasted text and the
// row of touch keys. What comes before the program is ready is kept and
// given to it then.
//
// The field holds the text of the row the program types in, with its caret
// at the program's cursor, after each wait: a screen reader reads it as it
// reads any text field (the character at the caret, the line, what was
// typed or deleted), and input methods edit it as they edit any text.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // The keys kept until the program is ready.
  const kEarlyKey = /^(.|Enter|Backspace|Tab|Escape|Delete|Insert|Home|End|Arrow\w+)$/u;

  // Some of the page's text is selected (the screen's, for a copy).
  page.selectionInPage = () => {
    const selection = window.getSelection();
    return selection && !selection.isCollapsed && selection.toString() !== '';
  };

  page.Input = class Input {
    // `run()` gives the run in force (or null); `keyDown()` is called on
    // each keydown, before it is taken.
    constructor({field, frame, touchKeys, run, keyDown}) {
      this.field = field;
      this.run = run;
      this.early = [];
      // What the field held when last shown or taken, and where the
      // program's cursor is in it; whether an input method composes.
      this.taken = '';
      this.caret = 0;
      this.composing = false;
      this.shownLater = null;

      // A click into the field puts its caret where the click was: it goes
      // back to the program's cursor.
      field.addEventListener('focus', () => {
        frame.classList.add('focused');
        this.restoreCaret();
      });
      field.addEventListener('pointerup', () => this.restoreCaret());
      field.addEventListener('blur', () => frame.classList.remove('focused'));
      frame.addEventListener('click', () => {
        const current = run();
        if (!page.selectionInPage() && !(current && current.exited)) this.focus();
      });
      field.addEventListener('keydown', (event) => {
        keyDown();
        this.keydown(event);
      });
      field.addEventListener('beforeinput', (event) => this.beforeInput(event));
      field.addEventListener('input', () => this.takeField());
      field.addEventListener('compositionstart', () => {
        this.composing = true;
      });
      field.addEventListener('compositionend', () => {
        this.takeField();
        this.composing = false;
        if (this.shownLater) this.showLine(...this.shownLater);
      });
      field.addEventListener('paste', (event) => {
        if (!event.clipboardData) return;
        event.preventDefault();
        this.send({text: event.clipboardData.getData('text')});
      });

      // The touch keys: they keep the focus, and so the keyboard, on the
      // screen.
      if (window.matchMedia && matchMedia('(pointer: coarse)').matches) {
        touchKeys.hidden = false;
      }
      touchKeys.addEventListener('pointerdown', (event) => event.preventDefault());
      touchKeys.addEventListener('click', (event) => {
        const button = event.target.closest('button');
        if (!button) return;
        const key = button.dataset.key;
        const code = key.length === 1 ? `Key${key.toUpperCase()}` : key;
        this.send({key, code, mods: button.dataset.ctrl ? 4 : 0});
        this.focus();
      });
    }

    focus() {
      this.field.focus({preventScroll: true});
    }

    // Sends a key or text to the running program, or keeps it until the
    // program is ready. A key before then is kept only when it is no
    // shortcut of the browser: no Ctrl, Alt or Meta, no function key.
    send(item) {
      const run = this.run();
      if (run && run.exited) return false;
      if (run && run.ready) {
        if (item.text === undefined) return run.key(item.key, item.code, item.mods);
        run.type(item.text);
        return true;
      }
      if (item.text === undefined && (item.mods & ~1 || !kEarlyKey.test(item.key))) {
        return false;
      }
      this.early.push(item);
      return true;
    }

    // Text to type once the program is ready (a computation in a link).
    keep(text) {
      this.early.push({text});
    }

    get hasEarly() {
      return this.early.length > 0;
    }

    // Gives the kept keys and text to `run`, now ready.
    typeEarly(run) {
      const waiting = this.early;
      this.early = [];
      for (const item of waiting) {
        if (item.text !== undefined) {
          run.type(item.text);
        } else {
          run.key(item.key, item.code, item.mods);
        }
      }
    }

    keydown(event) {
      // Touch keyboards and input methods send these while composing: their
      // text comes with the input events. Keypad 5 without Num Lock is
      // "Unidentified" in some browsers, and a key of the program.
      const pad5 = event.key === 'Unidentified' && event.code === 'Numpad5';
      if (event.isComposing || (event.keyCode === 229 && !pad5) ||
          (event.key === 'Unidentified' && !pad5) || event.key === 'Process') {
        return;
      }
      // Ctrl+C copies while text is selected (otherwise it is the break key).
      if (event.ctrlKey && event.code === 'KeyC' && page.selectionInPage()) return;
      let mods = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) |
                 (event.ctrlKey ? 4 : 0) | (event.metaKey ? 8 : 0);
      // AltGr makes characters of a layout: they are typed as they are.
      if (event.getModifierState && event.getModifierState('AltGraph')) {
        mods &= ~6;
      }
      if (this.send({key: event.key, code: event.code, mods})) event.preventDefault();
    }

    // The text of touch keyboards, dictation and input methods.
    beforeInput(event) {
      const type = event.inputType;
      let item = null;
      if (type === 'insertText' || type === 'insertReplacementText') {
        item = {text: event.data || ''};
      } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
        item = {text: '\r'};
      } else if (type === 'deleteContentBackward') {
        item = {key: 'Backspace', code: '', mods: 0};
      } else if (type === 'deleteContentForward') {
        item = {key: 'Delete', code: '', mods: 0};
      }
      if (item && event.cancelable) {
        event.preventDefault();
        this.send(item);
      }
    }

    // Shows `line` in the field with the caret at `caret`; while an input
    // method composes, once it is done (a new value would end its word).
    showLine(line, caret) {
      if (this.composing) {
        this.shownLater = [line, caret];
        return;
      }
      this.shownLater = null;
      const field = this.field;
      // Only what changed: each change is an event a screen reader speaks.
      if (field.value !== line) field.value = line;
      if (field.selectionStart !== caret || field.selectionEnd !== caret) {
        field.setSelectionRange(caret, caret);
      }
      this.taken = line;
      this.caret = caret;
    }

    restoreCaret() {
      if (!this.composing && this.field.value === this.taken) {
        this.field.setSelectionRange(this.caret, this.caret);
      }
    }

    // What input methods change in the field goes to the program at once,
    // also while a word is being composed (as touch keyboards do): the
    // cursor moved to the end of the text they removed, as many Backspaces
    // as it had characters, and the text they put in its place. The change
    // is taken to be at the caret where it can be.
    takeField() {
      const value = [...this.field.value];
      const had = [...this.taken];
      const most = Math.min(had.length, value.length);
      let same = 0;
      while (same < most && same < this.caret && had[same] === value[same]) ++same;
      let tail = 0;
      while (tail < most - same &&
             had[had.length - 1 - tail] === value[value.length - 1 - tail]) {
        ++tail;
      }
      const end = had.length - tail;
      for (; this.caret < end; ++this.caret) {
        this.send({key: 'ArrowRight', code: 'ArrowRight', mods: 0});
      }
      for (; this.caret > end; --this.caret) {
        this.send({key: 'ArrowLeft', code: 'ArrowLeft', mods: 0});
      }
      for (let i = end; i > same; --i) this.send({key: 'Backspace', code: '', mods: 0});
      const added = value.slice(same, value.length - tail).join('');
      if (added) this.send({text: added});
      this.caret = same + [...added].length;
      this.taken = this.field.value;
    }
  };
})();
