// One run of the program's module, from its start to its end: the module's
// calls into the page (a screen to show, the bell, a wait for a key, the
// end) and the keys and text handed to it, with the times that tests read.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // A paste longer than this is cut: it is typed ahead, key by key.
  const kPasteLimit = 4096;

  page.Run = class Run {
    // `parts`: the run's screen (a page.Screen) and speech (a
    // page.Speech), the page's bell and font, and what the page does when
    // the program first waits (`ready`), at each wait (`waited`), when a
    // result is on the screen (`result`) and when the run ends (`ended`).
    constructor({screen, speech, bell, font, ready, waited, result, ended}) {
      this.screen = screen;
      this.speech = speech;
      this.bell = bell;
      this.font = font;
      this.onReady = ready;
      this.onWaited = waited;
      this.onResult = result;
      this.onEnded = ended;
      this.config = null;
      this.result = null;
      this.framePending = false;
      this.waiting = false;
      this.ready = false;
      this.wake = null;
      this.exited = false;
      this.status = null;
      this.keystrokes = [];
      this.bells = 0;
      this.keyStart = null;
      this.keyTimes = [];
      this.domTimes = [];
      this.paintTimes = [];
      this.frameTimes = [];
      this.firstScreenMs = null;
    }

    start() {
      const run = this;
      // The module object itself: the first screen comes while the module
      // starts, before createKalendrix hands it over.
      this.config = {
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        kalendrixShow: (cells, changed, width, height, row, col, shape) =>
          run.show(cells, changed, width, height, row, col, shape),
        kalendrixBell: () => {
          ++run.bells;
          run.bell.ring();
        },
        kalendrixKeyTaken: (character, scan) =>
          run.keystrokes.push({character, scan}),
        kalendrixWake: () => run.wakeProgram(),
        kalendrixWaitForKey: () => run.waitForKey(),
        kalendrixLog: (text) => console.log(text),
        kalendrixEnded: (status) => run.end(status),
      };
      return createKalendrix(this.config);
    }

    // --- Called by the module.

    show(cells, changed, width, height, row, col, shape) {
      if (!this.screen.glyphs) {
        const glyphs = [];
        for (let b = 0; b < 256; ++b) {
          glyphs.push(String.fromCodePoint(this.config._kalendrix_glyph(b)));
        }
        this.screen.glyphs = glyphs;
      }
      const taken = this.screen.update(this.config.HEAPU8, cells, changed, width,
                                       height, row, col, shape);
      for (const r of taken) this.speech.written(r);
      this.requestFrame();
    }

    wakeProgram() {
      if (!this.wake) return;
      const wake = this.wake;
      this.wake = null;
      this.waiting = false;
      wake();
    }

    // The program waits for a key: the screen is drawn now, in the task of
    // the key that led here, and read out.
    waitForKey() {
      this.waiting = true;
      if (this.font.ready) this.frame();
      if (this.keyStart !== null) {
        const start = this.keyStart;
        this.keyStart = null;
        const now = performance.now();
        this.keyTimes.push(now - start);
        if (this.font.ready) this.domTimes.push(now - start);
        requestAnimationFrame(() => setTimeout(
            () => this.paintTimes.push(performance.now() - start)));
      }
      this.findResult();
      this.speak();
      this.onWaited(this);
      const wait = new Promise((resolve) => {
        this.wake = resolve;
      });
      if (!this.ready) {
        this.ready = true;
        this.onReady(this);
      }
      return wait;
    }

    end(status) {
      this.exited = true;
      this.status = status;
      this.waiting = false;
      if (this.font.ready) this.frame();
      this.speak('Kalendrix has ended.');
      this.onWaited(this);
      this.onEnded(this);
      this.requestFrame();
    }

    // --- Drawing.

    requestFrame() {
      if (this.framePending) return;
      this.framePending = true;
      requestAnimationFrame(() => {
        this.framePending = false;
        if (this.font.ready) this.frame();
      });
    }

    frame() {
      const begin = performance.now();
      this.screen.draw(this.exited);
      this.frameTimes.push(performance.now() - begin);
      if (this.firstScreenMs === null && this.waiting) {
        this.firstScreenMs = performance.now();
      }
    }

    speak(last) {
      this.speech.speak(this.screen, !this.exited && this.screen.cursorShown, last);
    }

    // The lines of the last computation: from its dates to the prompt.
    findResult() {
      if (!this.screen.glyphs) return;
      const texts = this.screen.rows.map((line, r) => this.screen.rowText(r));
      const from = texts.findIndex((text) => text.includes('--->'));
      const to = texts.findIndex((text) => text.startsWith('(N)ext'));
      if (from < 0 || to < from) return;
      this.result = texts.slice(from, to).filter((text) => text).join('\n');
      this.onResult(this);
    }

    // --- From the page's events.

    // A key by its KeyboardEvent names: true when the program takes it.
    key(key, code, mods) {
      const module = this.config;
      const names = module._kalendrix_key_names();
      const size = module._kalendrix_key_name_size();
      module.stringToUTF8(key, names, size);
      module.stringToUTF8(code, names + size, size);
      const begin = performance.now();
      if (!module._kalendrix_key(mods)) return false;
      if (this.keyStart === null) this.keyStart = begin;
      return true;
    }

    // Text as if typed: line ends as Enter, tabs as Tab.
    type(text) {
      let previous = 0;
      let count = 0;
      const begin = performance.now();
      for (const character of text) {
        if (++count > kPasteLimit) break;
        const code = character.codePointAt(0);
        this.config._kalendrix_paste(code, previous);
        previous = code;
      }
      if (this.keyStart === null) this.keyStart = begin;
    }

    // Nothing more to draw or run until the next key: what tests wait for.
    get idle() {
      return (this.waiting || this.exited) && !this.framePending &&
             this.screen.dirty.size === 0 && this.screen.glyphs !== null &&
             this.font.ready;
    }
  };
})();
