// The page of the browser edition: runs the program's module, draws its
// display memory as DOM rows (runs of cells of one attribute as spans),
// hands key events and pasted text to the module, and shows how the run
// ended with an offer to run it again. window.kalendrix is the hook through
// which tests read the screen.
'use strict';

(() => {
  const kWidth = 80;
  const kHeight = 25;
  const kCellWidth = 9;
  const kCellHeight = 16;
  const kFont = '16px KalendrixVGA';
  // A paste longer than this is cut: it is typed ahead, key by key.
  const kPasteLimit = 4096;

  const screen = document.getElementById('screen');
  const cursorBox = document.getElementById('cursor');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const spoken = document.getElementById('spoken');
  const rows = [];
  for (let row = 0; row < kHeight; ++row) {
    const line = document.createElement('div');
    line.className = 'row';
    screen.insertBefore(line, cursorBox);
    rows.push(line);
  }

  // The font must be there before the first screen is drawn, or glyphs
  // and the cursor are measured in a fallback font. A font that fails to
  // load does not keep the screen from being drawn.
  let fontReady = false;
  const fontLoad = document.fonts.load(kFont).catch(() => {}).then(() => {
    fontReady = true;
    if (run) run.requestFrame();
  });

  let audio = null;
  function bellSound() {
    if (!audio) return false;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = 800;
    gain.gain.value = 0.08;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    oscillator.stop(audio.currentTime + 0.12);
    return true;
  }

  // One run of the program's module, from its start to its end.
  class Run {
    constructor() {
      this.config = null;
      this.started = false;
      // The cells as the last update left them, and the attributes as
      // last drawn (the cursor takes the colour of its cell's text).
      this.chars = new Uint8Array(kWidth * kHeight).fill(32);
      this.attrs = new Uint8Array(kWidth * kHeight).fill(7);
      this.drawnAttrs = this.attrs.slice();
      this.dirty = new Set();
      this.spokenRows = new Set();
      this.cursor = {row: 0, col: 0, shape: 0x0707};
      this.drawnCursor = {row: 1, col: 1, visible: false, insert: false};
      this.framePending = false;
      this.waiting = false;
      this.wake = null;
      this.exited = false;
      this.status = null;
      this.keystrokes = [];
      this.bells = 0;
      this.glyphs = null;
      this.keyStart = null;
      this.keyTimes = [];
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
        kalendrixBell: () => run.bell(),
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
      const heap = this.config.HEAPU8;
      for (let r = 0; r < height && r < kHeight; ++r) {
        if (!heap[changed + r]) continue;
        const from = cells + r * width * 2;
        for (let c = 0; c < kWidth; ++c) {
          this.chars[r * kWidth + c] = heap[from + c * 2];
          this.attrs[r * kWidth + c] = heap[from + c * 2 + 1];
        }
        this.dirty.add(r);
        this.spokenRows.add(r);
      }
      this.cursor = {row, col, shape};
      this.started = true;
      this.requestFrame();
    }

    bell() {
      ++this.bells;
      if (!bellSound()) {
        screen.classList.add('flash');
        setTimeout(() => screen.classList.remove('flash'), 100);
      }
    }

    wakeProgram() {
      if (!this.wake) return;
      const wake = this.wake;
      this.wake = null;
      this.waiting = false;
      wake();
    }

    waitForKey() {
      if (this.keyStart !== null) {
        this.keyTimes.push(performance.now() - this.keyStart);
        this.keyStart = null;
      }
      this.waiting = true;
      this.speak();
      this.requestFrame();
      return new Promise((resolve) => {
        this.wake = resolve;
      });
    }

    end(status) {
      this.exited = true;
      this.status = status;
      this.waiting = false;
      endedText.textContent =
          `Kalendrix has ended (exit status ${status}).`;
      ended.hidden = false;
      this.requestFrame();
    }

    // --- Drawing.

    requestFrame() {
      if (this.framePending) return;
      this.framePending = true;
      requestAnimationFrame(() => this.frame());
    }

    frame() {
      if (!fontReady) return;  // the font's arrival asks again
      this.framePending = false;
      const begin = performance.now();
      if (!this.glyphs && this.started) {
        this.glyphs = [];
        for (let b = 0; b < 256; ++b) {
          this.glyphs.push(String.fromCodePoint(this.config._kalendrix_glyph(b)));
        }
      }
      if (this.glyphs) {
        for (const r of this.dirty) this.drawRow(r);
        this.dirty.clear();
      }
      this.drawCursor();
      this.frameTimes.push(performance.now() - begin);
      if (this.firstScreenMs === null && this.waiting) {
        this.firstScreenMs = performance.now();
      }
    }

    drawRow(r) {
      const line = rows[r];
      const spans = [];
      let c = 0;
      while (c < kWidth) {
        const attribute = this.attrs[r * kWidth + c];
        let text = '';
        let end = c;
        while (end < kWidth && this.attrs[r * kWidth + end] === attribute) {
          text += this.glyphs[this.chars[r * kWidth + end]];
          ++end;
        }
        const span = document.createElement('span');
        span.className = classOf(attribute);
        span.textContent = text;
        spans.push(span);
        c = end;
      }
      line.replaceChildren(...spans);
      const at = r * kWidth;
      this.drawnAttrs.set(this.attrs.subarray(at, at + kWidth), at);
    }

    drawCursor() {
      const {row, col, shape} = this.cursor;
      // The BIOS shape: start scan line in the high byte, end in the low
      // byte, of the 8 lines of a cell; bit 5 of the start hides it.
      const start = (shape >> 8) & 0x1f;
      const end = Math.min(shape & 0x1f, 7);
      const visible = (shape & 0x2000) === 0 && start <= end;
      cursorBox.hidden = !visible;
      const scale = kCellHeight / 8;
      cursorBox.style.left = `${8 + col * kCellWidth}px`;
      cursorBox.style.top = `${8 + row * kCellHeight + start * scale}px`;
      cursorBox.style.height = `${(end - start + 1) * scale}px`;
      const attribute = this.drawnAttrs[row * kWidth + col];
      cursorBox.className = `cursor f${attribute & 15}`;
      this.drawnCursor = {row: row + 1, col: col + 1, visible,
                          insert: visible && end - start >= 1};
    }

    // The rows written since the program last waited, for a screen reader:
    // prompts, results and reports. The row being typed in is left out; its
    // echo would repeat every key.
    speak() {
      const lines = [];
      const typing = (this.cursor.shape & 0x2000) === 0;
      for (const r of [...this.spokenRows].sort((a, b) => a - b)) {
        if (typing && r === this.cursor.row) continue;
        let text = '';
        for (let c = 0; c < kWidth; ++c) {
          text += this.glyphs ? this.glyphs[this.chars[r * kWidth + c]] :
                                String.fromCharCode(this.chars[r * kWidth + c]);
        }
        text = text.trim();
        if (text) lines.push(text);
      }
      this.spokenRows.clear();
      if (lines.length) spoken.textContent = lines.join('\n');
    }

    // --- From the page's events.

    key(event) {
      if (!this.started || this.exited) return false;
      let mods = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) |
                 (event.ctrlKey ? 4 : 0) | (event.metaKey ? 8 : 0);
      // AltGr makes characters of a layout: they are typed as they are.
      if (event.getModifierState && event.getModifierState('AltGraph')) {
        mods &= ~6;
      }
      const module = this.config;
      const names = module._kalendrix_key_names();
      const size = module._kalendrix_key_name_size();
      module.stringToUTF8(event.key, names, size);
      module.stringToUTF8(event.code, names + size, size);
      const begin = performance.now();
      if (!module._kalendrix_key(mods)) return false;
      if (this.keyStart === null) this.keyStart = begin;
      return true;
    }

    paste(text) {
      if (!this.started || this.exited) return;
      let previous = 0;
      let count = 0;
      for (const character of text) {
        if (++count > kPasteLimit) break;
        const code = character.codePointAt(0);
        this.config._kalendrix_paste(code, previous);
        previous = code;
      }
    }

    // Nothing more to draw or run until the next key: what tests wait for.
    get idle() {
      return (this.waiting || this.exited) && !this.framePending &&
             this.dirty.size === 0 && this.glyphs !== null;
    }
  }

  function classOf(attribute) {
    const blink = attribute & 0x80 ? ' k' : '';
    return `f${attribute & 15} b${(attribute >> 4) & 7}${blink}`;
  }

  let run = null;
  function startRun() {
    ended.hidden = true;
    spoken.textContent = '';
    run = new Run();
    // The blank screen of a console that nothing has written yet.
    for (let r = 0; r < kHeight; ++r) run.dirty.add(r);
    run.glyphs = null;
    return run.start().catch((error) => {
      endedText.textContent = `Kalendrix could not start: ${error}`;
      ended.hidden = false;
    });
  }

  function selectionInPage() {
    const selection = window.getSelection();
    return selection && !selection.isCollapsed && selection.toString() !== '';
  }

  document.addEventListener('keydown', (event) => {
    if (!audio && window.AudioContext) {
      try {
        audio = new AudioContext();
      } catch (error) {
        audio = null;
      }
    }
    if (!run || event.isComposing) return;
    // The browser's copy and paste keep working: Ctrl+C and Ctrl+Insert
    // copy while text is selected (otherwise Ctrl+C is the break key), and
    // Ctrl+Shift+V and Shift+Insert paste (Ctrl+V is a key of its own).
    const copy = event.ctrlKey && !event.altKey &&
                 (event.code === 'KeyC' || event.key === 'Insert');
    if (copy && selectionInPage()) return;
    const paste = (event.ctrlKey && event.shiftKey && event.code === 'KeyV') ||
                  (event.shiftKey && !event.ctrlKey && event.key === 'Insert');
    if (paste) return;
    if (run.key(event)) event.preventDefault();
  });

  document.addEventListener('paste', (event) => {
    if (!run || !event.clipboardData) return;
    event.preventDefault();
    run.paste(event.clipboardData.getData('text'));
  });

  document.getElementById('run-again').addEventListener('click', (event) => {
    event.currentTarget.blur();
    startRun();
  });

  window.kalendrix = {
    // The 25 rows as drawn, 80 characters each.
    text() {
      return rows.map((line) => line.textContent);
    },
    // The attribute byte of the cell at row and col, from 1.
    // Read back from the drawn spans' colour classes.
    attribute(row, col) {
      let at = 0;
      for (const span of rows[row - 1].children) {
        at += [...span.textContent].length;
        if (at < col) continue;
        const [, f, b, k] = /^f(\d+) b(\d+)( k)?$/.exec(span.className);
        return (k ? 0x80 : 0) | (Number(b) << 4) | Number(f);
      }
      return undefined;
    },
    get cursor() {
      return {...run.drawnCursor};
    },
    get exited() {
      return run.exited;
    },
    get status() {
      return run.status;
    },
    get idle() {
      return run.idle;
    },
    get bells() {
      return run.bells;
    },
    // The 256 glyphs that cells of each byte show.
    glyphs() {
      return run.glyphs ? run.glyphs.slice() : [];
    },
    // Every keystroke that the program took, as {character, scan}.
    keystrokes() {
      return run.keystrokes.slice();
    },
    // Time from navigation to the first screen, and per key from its
    // keydown until the program waits again, and per drawn frame, in ms.
    timings() {
      return {firstScreen: run.firstScreenMs, keys: run.keyTimes.slice(),
              frames: run.frameTimes.slice()};
    },
    runAgain: startRun,
    fontLoad,
  };

  startRun();
})();
