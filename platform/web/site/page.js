// The page of the browser edition: runs the program's module, draws its
// display memory as DOM rows (runs of cells of one attribute as spans),
// scaled to the window at whole device pixels; hands the keys and the text
// typed into the screen's input (keydowns, input events of touch keyboards,
// pasted text) to the module; tells a screen reader what the program says;
// and shows how the run ended with an offer to run it again.
// window.kalendrix is the hook through which tests read the screen.
'use strict';

(() => {
  const kWidth = 80;
  const kHeight = 25;
  const kCellWidth = 9;
  const kCellHeight = 16;
  // The screen with its border, at scale 1.
  const kScreenWidth = 736;
  const kScreenHeight = 416;
  const kFont = '16px KalendrixVGA';
  // A paste longer than this is cut: it is typed ahead, key by key.
  const kPasteLimit = 4096;
  // The visual bell flashes at most this often in any second: in a window
  // a little longer than a second, so that timers' jitter never lets a 4th
  // flash into one.
  const kFlashesPerSecond = 3;
  const kFlashWindowMs = 1050;

  const $ = (id) => document.getElementById(id);
  const frame = $('frame');
  const screen = $('screen');
  const cursorBox = $('cursor');
  const keys = $('keys');
  const statusLine = $('status');
  const ended = $('ended');
  const runAgain = $('run-again');
  const spoken = $('spoken');
  const copyResult = $('copy-result');
  const mute = $('mute');
  const touchKeys = $('touch-keys');
  const rows = [];
  for (let row = 0; row < kHeight; ++row) {
    const line = document.createElement('div');
    line.className = 'row';
    screen.insertBefore(line, cursorBox);
    rows.push(line);
  }

  function fail(text) {
    statusLine.textContent = text;
    statusLine.setAttribute('role', 'alert');
    frame.hidden = true;
    touchKeys.hidden = true;
  }

  // --- Scale: the largest at which each pixel of a glyph is a whole number
  // of device pixels, or, where none fits well, the scale that fills the
  // width or the height.
  let scale = 1;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth;
    const room = Math.min(width / kScreenWidth, (window.innerHeight - 16) /
                                                    kScreenHeight);
    // Below the natural size, a whole scale that leaves more than a fifth
    // of the room unused (one device pixel per glyph pixel on a phone of
    // ratio 3) gives way to the fit.
    const whole = Math.floor(room * ratio + 1e-6) / ratio;
    scale = whole > 0 && whole >= 0.8 * Math.min(room, 1) ? whole : room;
    frame.style.setProperty('--s', scale);
    // A multiple of 4 CSS pixels is a whole number of device pixels at the
    // common ratios (1.25 and 1.75 too), and exact in the browser's layout.
    const left = Math.floor((width - kScreenWidth * scale) / 8) * 4;
    frame.style.marginLeft = `${Math.max(0, left)}px`;
  }
  fit();
  window.addEventListener('resize', fit);

  // The font must be there before the first screen is drawn, or glyphs
  // and the cursor are measured in a fallback font. Without it the
  // fallback font is spaced to keep the grid of 9-pixel cells.
  let fontReady = false;
  const fontLoad = document.fonts.load(kFont).catch(() => []).then((faces) => {
    if (!faces.length) {
      const context = document.createElement('canvas').getContext('2d');
      const family = getComputedStyle(screen).fontFamily.replace(/^KalendrixVGA,/, '');
      context.font = `16px ${family}`;
      screen.style.letterSpacing = `${kCellWidth - context.measureText('M').width}px`;
    }
    fontReady = true;
    if (run) run.requestFrame();
  });

  // --- The bell: a flash of the border, at most kFlashesPerSecond in any
  // second, and a short tone unless muted.
  let audio = null;
  let muted = false;
  try {
    muted = localStorage.getItem('kalendrix-mute') === '1';
  } catch (error) {
    // no storage: not remembered
  }
  function showMute() {
    mute.setAttribute('aria-pressed', String(muted));
  }
  showMute();
  mute.addEventListener('click', () => {
    muted = !muted;
    showMute();
    try {
      localStorage.setItem('kalendrix-mute', muted ? '1' : '0');
    } catch (error) {
      // no storage
    }
  });
  const flashes = [];
  let flashEnd = null;
  function ring() {
    const now = performance.now();
    while (flashes.length && now - flashes[0] >= kFlashWindowMs) flashes.shift();
    if (flashes.length >= kFlashesPerSecond) return;
    flashes.push(now);
    screen.classList.add('flash');
    clearTimeout(flashEnd);
    flashEnd = setTimeout(() => screen.classList.remove('flash'), 100);
    if (muted || !audio) return;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = 800;
    gain.gain.value = 0.08;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    oscillator.stop(audio.currentTime + 0.12);
  }

  function rowText(r, chars, glyphs) {
    let text = '';
    for (let c = 0; c < kWidth; ++c) text += glyphs[chars[r * kWidth + c]];
    return text.trim();
  }

  // Keys and text typed before the program is ready, given to it then;
  // the keys that are kept so.
  let early = [];
  const kEarlyKey = /^(.|Enter|Backspace|Tab|Escape|Delete|Insert|Home|End|Arrow\w+)$/u;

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
      this.typingRow = null;
      this.typingText = '';
      this.result = null;
      this.cursor = {row: 0, col: 0, shape: 0x0707};
      this.drawnCursor = {row: 1, col: 1, visible: false, insert: false};
      this.framePending = false;
      this.waiting = false;
      this.ready = false;
      this.wake = null;
      this.exited = false;
      this.status = null;
      this.keystrokes = [];
      this.bells = 0;
      this.glyphs = null;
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
          ring();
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
      if (fontReady) this.frame();
      if (this.keyStart !== null) {
        const start = this.keyStart;
        this.keyStart = null;
        const now = performance.now();
        this.keyTimes.push(now - start);
        if (fontReady) this.domTimes.push(now - start);
        requestAnimationFrame(() => setTimeout(
            () => this.paintTimes.push(performance.now() - start)));
      }
      this.findResult();
      this.speak();
      const wait = new Promise((resolve) => {
        this.wake = resolve;
      });
      if (!this.ready) {
        this.ready = true;
        statusLine.hidden = true;
        cursorBox.hidden = false;
        if (early.length) setTimeout(() => this.typeEarly());
      }
      return wait;
    }

    end(status) {
      this.exited = true;
      this.status = status;
      this.waiting = false;
      if (fontReady) this.frame();
      ended.hidden = false;
      cursorBox.classList.add('stopped');
      frame.classList.remove('focused');
      this.speak('Kalendrix has ended.');
      runAgain.focus();
      this.requestFrame();
    }

    // --- Drawing.

    requestFrame() {
      if (this.framePending) return;
      this.framePending = true;
      requestAnimationFrame(() => {
        this.framePending = false;
        if (fontReady) this.frame();
      });
    }

    frame() {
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
      const lines = kCellHeight / 8;
      const left = `${8 + col * kCellWidth}px`;
      const top = `${8 + row * kCellHeight}px`;
      cursorBox.style.visibility = visible ? '' : 'hidden';
      cursorBox.style.left = left;
      cursorBox.style.top = `${8 + row * kCellHeight + start * lines}px`;
      cursorBox.style.height = `${(end - start + 1) * lines}px`;
      keys.style.left = left;
      keys.style.top = top;
      const attribute = this.drawnAttrs[row * kWidth + col];
      cursorBox.className = `cursor f${attribute & 15}${this.exited ? ' stopped' : ''}`;
      this.drawnCursor = {row: row + 1, col: col + 1, visible,
                          insert: visible && end - start >= 1};
    }

    // For a screen reader, at each wait: the rows written since the last
    // one (prompts, refusals, results), the line just entered, and `last`.
    // The row being typed in is left out while typing goes on there; its
    // echo would repeat every key.
    speak(last) {
      const glyphs = this.glyphs || [];
      const typing = !this.exited && (this.cursor.shape & 0x2000) === 0;
      const lines = [];
      const moved = this.typingRow !== null &&
                    (!typing || this.cursor.row !== this.typingRow);
      const rewritten = moved && this.spokenRows.has(this.typingRow) &&
          rowText(this.typingRow, this.chars, glyphs).startsWith(this.typingText);
      if (moved && this.typingText && !rewritten) lines.push(this.typingText);
      for (const r of [...this.spokenRows].sort((a, b) => a - b)) {
        if (r === this.typingRow && typing && !moved) continue;
        const text = rowText(r, this.chars, glyphs);
        if (text && !(r === this.typingRow && text === this.typingText)) lines.push(text);
      }
      this.spokenRows.clear();
      this.typingRow = typing ? this.cursor.row : null;
      this.typingText = typing ? rowText(this.cursor.row, this.chars, glyphs) : '';
      if (last) lines.push(last);
      if (lines.length) spoken.textContent = lines.join('\n');
    }

    // The lines of the last computation: from its dates to the prompt.
    findResult() {
      if (!this.glyphs) return;
      const texts = rows.map((line, r) => rowText(r, this.chars, this.glyphs));
      const from = texts.findIndex((text) => text.includes('--->'));
      const to = texts.findIndex((text) => text.startsWith('(N)ext'));
      if (from < 0 || to < from) return;
      this.result = texts.slice(from, to).filter((text) => text).join('\n');
      copyResult.disabled = false;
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

    typeEarly() {
      const waiting = early;
      early = [];
      for (const item of waiting) {
        if (item.text !== undefined) {
          this.type(item.text);
        } else {
          this.key(item.key, item.code, item.mods);
        }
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

  // Sends a key or text to the running program, or keeps it until the
  // program is ready. A key before then is kept only when it is no
  // shortcut of the browser: no Ctrl, Alt or Meta, no function key.
  function send(item) {
    if (run && run.exited) return false;
    if (run && run.ready) {
      if (item.text === undefined) return run.key(item.key, item.code, item.mods);
      run.type(item.text);
      return true;
    }
    if (item.text === undefined && (item.mods & ~1 || !kEarlyKey.test(item.key))) {
      return false;
    }
    early.push(item);
    return true;
  }

  let run = null;
  function startRun() {
    ended.hidden = true;
    spoken.textContent = '';
    copyResult.disabled = true;
    cursorBox.hidden = true;
    run = new Run();
    // The blank screen of a console that nothing has written yet.
    for (let r = 0; r < kHeight; ++r) run.dirty.add(r);
    keys.focus({preventScroll: true});
    return run.start().catch((error) => {
      fail(`Kalendrix could not start (${error && error.message || error}). ` +
           'Reload the page to try again.');
    });
  }

  function selectionInPage() {
    const selection = window.getSelection();
    return selection && !selection.isCollapsed && selection.toString() !== '';
  }

  keys.addEventListener('focus', () => frame.classList.add('focused'));
  keys.addEventListener('blur', () => frame.classList.remove('focused'));
  frame.addEventListener('click', () => {
    if (!selectionInPage() && !(run && run.exited)) keys.focus({preventScroll: true});
  });

  keys.addEventListener('keydown', (event) => {
    if (!audio && window.AudioContext) {
      try {
        audio = new AudioContext();
      } catch (error) {
        audio = null;
      }
    }
    // Touch keyboards and input methods send these while composing: their
    // text comes with the input events.
    if (event.isComposing || event.keyCode === 229 ||
        event.key === 'Unidentified' || event.key === 'Process') {
      return;
    }
    // Ctrl+C copies while text is selected (otherwise it is the break key).
    if (event.ctrlKey && event.code === 'KeyC' && selectionInPage()) return;
    let mods = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) |
               (event.ctrlKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    // AltGr makes characters of a layout: they are typed as they are.
    if (event.getModifierState && event.getModifierState('AltGraph')) {
      mods &= ~6;
    }
    if (send({key: event.key, code: event.code, mods})) event.preventDefault();
  });

  // The text of touch keyboards, dictation and input methods.
  keys.addEventListener('beforeinput', (event) => {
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
      send(item);
    }
  });
  // What input methods leave in the field: each change goes to the program
  // at once, as removed and added characters, also while a word is being
  // composed (as touch keyboards do), and the field is emptied after.
  let taken = '';
  function takeField(done) {
    const value = [...keys.value];
    const had = [...taken];
    let same = 0;
    while (same < had.length && same < value.length && had[same] === value[same]) ++same;
    for (let i = had.length; i > same; --i) send({key: 'Backspace', code: '', mods: 0});
    if (value.length > same) send({text: value.slice(same).join('')});
    taken = keys.value;
    if (done) {
      keys.value = '';
      taken = '';
    }
  }
  keys.addEventListener('input', (event) => takeField(!event.isComposing));
  keys.addEventListener('compositionend', () => takeField(true));
  keys.addEventListener('paste', (event) => {
    if (!event.clipboardData) return;
    event.preventDefault();
    send({text: event.clipboardData.getData('text')});
  });

  // The touch keys: they keep the focus, and so the keyboard, on the screen.
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) {
    touchKeys.hidden = false;
  }
  touchKeys.addEventListener('pointerdown', (event) => event.preventDefault());
  touchKeys.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    const key = button.dataset.key;
    const code = key.length === 1 ? `Key${key.toUpperCase()}` : key;
    send({key, code, mods: button.dataset.ctrl ? 4 : 0});
    keys.focus({preventScroll: true});
  });

  // A copy of the screen has no blanks at the ends of its lines.
  document.addEventListener('copy', (event) => {
    const selection = window.getSelection();
    if (!selection || !screen.contains(selection.anchorNode) || !event.clipboardData) return;
    const text = selection.toString().split('\n').map((line) => line.trimEnd());
    event.clipboardData.setData('text/plain', text.join('\n').trimEnd());
    event.preventDefault();
  });
  // The clipboard API exists only on secure pages (https, localhost); on
  // others the result is copied through a selection of it.
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      const field = document.createElement('textarea');
      field.value = text;
      field.className = 'hidden';
      document.body.append(field);
      field.select();
      const copied = document.execCommand('copy');
      field.remove();
      copyResult.focus();
      return copied;
    }
  }
  copyResult.addEventListener('click', async () => {
    if (!run || !run.result) return;
    spoken.textContent = await copyText(run.result) ? 'The result is copied.' :
                                                      'The result could not be copied.';
  });

  runAgain.addEventListener('click', () => startRun());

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
    get scale() {
      return scale;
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
    // keydown until the program waits again, until the screen's DOM is
    // updated and until the frame after it, and per drawn frame, in ms.
    timings() {
      return {firstScreen: run.firstScreenMs, keys: run.keyTimes.slice(),
              dom: run.domTimes.slice(), paint: run.paintTimes.slice(),
              frames: run.frameTimes.slice()};
    },
    runAgain: startRun,
    fontLoad,
  };

  if (typeof WebAssembly !== 'object') {
    fail('Kalendrix needs WebAssembly, which this browser lacks or has ' +
         'turned off. A current browser runs it.');
  } else if (location.protocol === 'file:' &&
             document.documentElement.dataset.single === undefined) {
    fail('Opened from disk, this page cannot load its program: it needs a ' +
         'web server. Open kalendrix.html, the single-file page, instead.');
  } else if (typeof createKalendrix !== 'function') {
    fail('Kalendrix could not load its program (kalendrix.js). Check the ' +
         'connection and reload the page.');
  } else {
    // A link may carry a computation to type: #keys=1,31,2000%0D3,1,2000%0D.
    const typed = /^#keys=(.*)$/.exec(location.hash);
    if (typed) {
      try {
        early.push({text: decodeURIComponent(typed[1])});
      } catch (error) {
        // not text: nothing is typed
      }
    }
    startRun();
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }
})();
