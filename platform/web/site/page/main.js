// The page of the browser edition: puts the parts together (the screen,
// its fit to the window, the bell, the input, the screen reader's region,
// copying), starts the program's module and, when a run has ended, offers
// to run it again. window.kalendrix is the hook through which tests read
// the screen.
'use strict';

(() => {
  const page = globalThis.kalendrixPage;
  const $ = (id) => document.getElementById(id);
  const frame = $('frame');
  const screenBox = $('screen');
  const cursorBox = $('cursor');
  const field = $('keys');
  const statusLine = $('status');
  const ended = $('ended');
  const runAgain = $('run-again');
  const spoken = $('spoken');
  const urgent = $('spoken-urgent');
  const copyResult = $('copy-result');
  const touchKeys = $('touch-keys');
  const rows = page.makeRows(screenBox, cursorBox);

  function fail(text) {
    statusLine.textContent = text;
    statusLine.setAttribute('role', 'alert');
    frame.hidden = true;
    touchKeys.hidden = true;
  }

  const fitting = page.fitScreen(frame, screenBox);
  const bell = new page.Bell(screenBox, $('mute'));
  let run = null;
  const font = page.loadFont();
  font.loaded.then(() => {
    fitting.refit();
    if (run) run.requestFrame();
  });
  const input = new page.Input({field, frame, touchKeys, run: () => run,
                                keyDown: () => bell.wakeAudio()});
  page.setUpCopy({screen: screenBox, button: copyResult,
                  result: () => run && run.result,
                  said: (text) => run.speech.say(text)});

  // --- The run cycle: a run starts at load and at "Run again"; its end
  // shows the offer to run again.
  function ready(current) {
    statusLine.hidden = true;
    cursorBox.hidden = false;
    if (input.hasEarly) setTimeout(() => input.typeEarly(current));
  }

  // After each wait the field holds the line typed in, its caret at the
  // cursor; nothing when the program waits with no cursor, or has ended.
  function waited(current) {
    const {screen} = current;
    if (current.exited || !screen.cursorShown) {
      input.showLine('', 0);
    } else {
      const {row, col} = screen.cursor;
      input.showLine(screen.lineText(row, col), col);
    }
  }

  function end() {
    ended.hidden = false;
    cursorBox.classList.add('stopped');
    frame.classList.remove('focused');
    runAgain.focus();
  }

  function startRun() {
    // The focus goes to the field before Run again hides: a screen reader
    // then types into the field, as at the first load.
    input.focus();
    ended.hidden = true;
    copyResult.disabled = true;
    cursorBox.hidden = true;
    const speech = new page.Speech(spoken, urgent);
    speech.clear();
    run = new page.Run({
      screen: new page.Screen(rows, cursorBox, field),
      speech, bell, font, ready, waited,
      result: () => {
        copyResult.disabled = false;
      },
      ended: end,
    });
    return run.start().catch((error) => {
      fail(`Kalendrix could not start (${error && error.message || error}). ` +
           'Reload the page to try again.');
    });
  }
  runAgain.addEventListener('click', () => startRun());

  window.kalendrix = {
    // The 25 rows as drawn, 80 characters each.
    text() {
      return rows.map((line) => line.textContent);
    },
    // The attribute byte of the cell at row and col, from 1.
    // Read back from the drawn spans' colour classes.
    attribute(row, col) {
      return page.drawnAttribute(rows, row, col);
    },
    get cursor() {
      return {...run.screen.drawnCursor};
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
    // The last flashes of the bell, as {start, end} in ms on the page's
    // clock (end null while it shows).
    flashes() {
      return bell.shown.map((flash) => ({...flash}));
    },
    get scale() {
      return fitting.scale;
    },
    // Device pixels per CSS pixel as the scale was chosen, zoom included.
    get pixelRatio() {
      return fitting.ratio;
    },
    // The 256 glyphs that cells of each byte show.
    glyphs() {
      return run.screen.glyphs ? run.screen.glyphs.slice() : [];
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
    fontLoad: font.loaded,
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
        input.keep(decodeURIComponent(typed[1]));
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
