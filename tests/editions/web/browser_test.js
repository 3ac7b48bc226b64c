// The browser edition in Chromium, Firefox and WebKit: whole dialogues
// typed into the served page, each screen compared, row by row with its
// attributes and the cursor where it is shown, with what the program shows
// on the in-memory platform for the same key events
// (tests/web_screen_script); and the page's other behaviours, each in the
// engines that can show it.
'use strict';

const assert = require('assert');
const {execFileSync} = require('child_process');
const url = require('url');
const {serve, launch, eventually, snapshot} = require('./support');
const {zoomTests} = require('./zoom_test');

const kModifierKeys = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'];

// --- Steps of a dialogue: one key event (or one paste) each.
const press = (key, ...mods) => ({press: key, mods});
const type = (text) => [...text].map((c) => press(c));
const paste = (text) => ({paste: text});
// A keydown as a layout other than the US one sends it.
const keydown = (key, code) => ({dispatch: {key, code, mods: []}});
// A keydown of the US layout as an event of the page alone, for the keys
// that the browser would act on if the driver pressed them (reload, print,
// close, the developer tools).
const kCodes = {'-': 'Minus', '=': 'Equal', ']': 'BracketRight', '\\': 'Backslash'};
const codeOf = (key) => kCodes[key] || (/^[a-z]$/.test(key) ? `Key${key.toUpperCase()}` :
                                        /^[0-9]$/.test(key) ? `Digit${key}` : key);
const unsent = (key, ...mods) => ({dispatch: {key, code: codeOf(key), mods}});
// Text as touch keyboards send it: committed by the input method at once,
// or composed first (as Android's keyboards compose words); an input event
// after a keydown "Unidentified" (key code 229); a key of the touch row.
const commit = (text) => ({ime: text});
const compose = (text) => [...text].map((c) => ({ime: c, compose: true}));
const inputEvent = (inputType, data = null) => ({inputEvent: {inputType, data}});
const touchKey = (key) => ({touch: key});
const hex = (text) => [...text].map((c) => c.codePointAt(0).toString(16)).join(',');

// Put first into each page: records the page's keydowns (the keys the
// program was given, as the in-memory run is to get them) and its errors.
function testHook(modifierKeys) {
  window.testKeydowns = [];
  window.testErrors = [];
  document.addEventListener('keydown', (e) => {
    // Modifiers alone, and the keydowns of input methods (their text comes
    // as input events) are no keys of the program.
    if (modifierKeys.includes(e.key) || (e.key === 'Unidentified' && !e.code)) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) |
                 (e.ctrlKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    window.testKeydowns.push({key: e.key, code: e.code, mods});
  }, true);
  window.addEventListener('error', (e) => {
    const target = e.target;
    window.testErrors.push(target && target !== window ?
        `failed: ${target.src || target.href}` : e.message);
  }, true);
  window.addEventListener('unhandledrejection', (e) => {
    window.testErrors.push(`unhandled: ${e.reason}`);
  });
  const error = console.error.bind(console);
  console.error = (...args) => {
    window.testErrors.push(args.join(' '));
    error(...args);
  };
}
const kHook = `(${testHook})(${JSON.stringify(kModifierKeys)});`;

// WebDriver's code points for the two Enter keys, the main one and the
// keypad's (puppeteer's WebDriver BiDi keyboard sends the keypad's for
// "Enter", and knows no "NumpadEnter").
const kBidiKeys = {Enter: '\uE006', NumpadEnter: '\uE007'};

async function chord(page, ...keys) {
  let key = keys.pop();
  if (page.browser && page.browser().protocol === 'webDriverBiDi') key = kBidiKeys[key] || key;
  for (const mod of keys) await page.keyboard.down(mod);
  await page.keyboard.press(key);
  for (const mod of [...keys].reverse()) await page.keyboard.up(mod);
}

// Puts `text` on the clipboard with the real copy key: a copy from a field
// of the test's own, whose copy event gives the text as it is (line ends
// and all).
async function copyWithKeys(page, text) {
  await page.evaluate((text) => {
    window.testFocus = document.activeElement;
    const field = document.createElement('textarea');
    field.id = 'test-clipboard';
    field.value = 'x';
    document.body.append(field);
    field.select();
    field.addEventListener('copy', (event) => {
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
    }, {once: true});
  }, text);
  await chord(page, 'Control', 'c');
  await page.evaluate(() => {
    document.getElementById('test-clipboard').remove();
    window.testFocus.focus();
  });
}

// What the clipboard holds, pasted with the real paste key into a field of
// the test's own.
async function pasteWithKeys(page) {
  await page.evaluate(() => {
    window.testFocus = document.activeElement;
    window.testPasted = undefined;
    const field = document.createElement('textarea');
    field.id = 'test-clipboard';
    document.body.append(field);
    field.focus();
    field.addEventListener('paste', (event) => {
      window.testPasted = event.clipboardData.getData('text/plain');
      event.preventDefault();
    }, {once: true});
  });
  await chord(page, 'Control', 'v');
  await eventually(page, () => window.testPasted !== undefined, 'the pasted text');
  return page.evaluate(() => {
    document.getElementById('test-clipboard').remove();
    window.testFocus.focus();
    return window.testPasted;
  });
}

async function perform(ctx, page, step) {
  await page.evaluate(() => {
    window.testKeydowns = [];
  });
  let line = null;
  if (step.ime !== undefined) {
    const session = await page.createCDPSession();
    if (step.compose) {
      await session.send('Input.imeSetComposition',
                         {text: step.ime, selectionStart: 1, selectionEnd: 1});
    }
    await session.send('Input.insertText', {text: step.ime});
    await session.detach();
    line = `paste\t${hex(step.ime)}`;
  } else if (step.inputEvent) {
    await page.evaluate(({inputType, data}) => {
      const target = document.activeElement;
      target.dispatchEvent(new KeyboardEvent('keydown', {
        key: 'Unidentified', keyCode: 229, bubbles: true, cancelable: true}));
      target.dispatchEvent(new InputEvent('beforeinput', {
        inputType, data, bubbles: true, cancelable: true}));
    }, step.inputEvent);
    line = step.inputEvent.inputType === 'deleteContentBackward' ?
        'key\tBackspace\t\t0' : `paste\t${hex(step.inputEvent.data || '\r')}`;
  } else if (step.touch) {
    await page.tap(`#touch-keys [data-key="${step.touch}"]`);
    const code = step.touch.length === 1 ? `Key${step.touch.toUpperCase()}` : step.touch;
    line = `key\t${step.touch}\t${code}\t0`;
  } else if (step.paste !== undefined && ctx.engine !== 'chromium') {
    // Ctrl+V as a user pastes (headless Chromium's keys run no editing
    // commands, so there the paste is an event of the page).
    await copyWithKeys(page, step.paste);
    await page.evaluate(() => {
      window.testPastedIn = false;
      document.activeElement.addEventListener('paste', () => {
        window.testPastedIn = true;
      }, {once: true});
    });
    await chord(page, 'Control', 'v');
    await eventually(page, () => window.testPastedIn, 'the paste');
  } else if (step.paste !== undefined) {
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.activeElement.dispatchEvent(new ClipboardEvent(
          'paste', {clipboardData: data, bubbles: true, cancelable: true}));
    }, step.paste);
  } else if (step.dispatch) {
    await page.evaluate(({key, code, mods}) => {
      document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {
        key, code, bubbles: true, cancelable: true,
        shiftKey: mods.includes('Shift'), ctrlKey: mods.includes('Control'),
        altKey: mods.includes('Alt')}));
    }, step.dispatch);
  } else {
    await chord(page, ...step.mods, step.press);
  }
  await eventually(page, () => window.kalendrix.idle,
                   `the program to wait after ${JSON.stringify(step)}`);
  if (line) return line;
  if (step.paste !== undefined) {

    const codes = [...step.paste].map((c) => c.codePointAt(0).toString(16));
    return `paste\t${codes.join(',')}`;
  }
  const keydowns = await page.evaluate(() => window.testKeydowns);
  assert.strictEqual(keydowns.length, 1,
                     `one keydown for ${JSON.stringify(step)}`);
  const {key, code, mods} = keydowns[0];
  return `key\t${key}\t${code}\t${mods}`;
}

// Opens the page, by default until its first screen, in a browser context
// (or for WebKit a session) of its own: no service worker or stored setting
// of another test's page. `errors()` gives the page's errors, console
// errors and failed requests; `script` runs in the page before its own
// scripts; `server` serves it in place of the engine's server.
async function openPage(ctx, address, {viewport, script, server = ctx.server, wait = true} = {}) {
  if (server !== ctx.server) address = address.replace(ctx.server.url, server.url);
  let page;
  let errors;
  if (ctx.engine === 'webkit') {
    // Its pages get the hook from the server, which also sees the failed
    // requests.
    page = await ctx.browser.newPage();
    if (viewport) await page.setWindowSize(viewport.width, viewport.height);
    const seen = server.failures.length;
    errors = async () => [...await page.evaluate(() => window.testErrors || []),
                          ...server.failures.slice(seen)];
  } else {
    const context = await ctx.browser.createBrowserContext();
    page = await context.newPage();
    page.once('close', () => context.close().catch(() => {}));
    const seen = [];
    page.on('pageerror', (error) => seen.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') seen.push(message.text());
    });
    page.on('requestfailed', (request) => seen.push(`failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) seen.push(`${response.status()}: ${response.url()}`);
    });
    errors = async () => seen;
    if (viewport) await page.setViewport(viewport);
    await page.evaluateOnNewDocument(kHook);
    if (script) await page.evaluateOnNewDocument(script);
  }
  await page.goto(address);
  // WebKit's page from a file has the hook from the test once loaded.
  if (ctx.engine === 'webkit' && address.startsWith('file:')) await page.evaluate(`() => { ${kHook} }`);
  if (wait) {
    await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                     'the first screen');
  }
  return {page, errors};
}

function describeCursor(c) {
  return c.visible ? `${c.row},${c.col}${c.insert ? ' insert' : ''}` :
                     'hidden';
}

function compareScreens(got, want, where) {
  for (let r = 0; r < 25; ++r) {
    assert.strictEqual(got.rows[r], want.rows[r],
                       `${where}: the text of row ${r + 1}`);
    for (let c = 0; c < 80; ++c) {
      if (got.attributes[r][c] !== want.attributes[r][c]) {
        assert.fail(`${where}: the attribute at row ${r + 1}, column ${
            c + 1}: ${got.attributes[r][c]} in the page, ${
            want.attributes[r][c]} wanted`);
      }
    }
  }
  assert.strictEqual(describeCursor(got.cursor), describeCursor(want.cursor),
                     `${where}: the cursor`);
}

// Runs the dialogue in the page and on the in-memory platform and compares
// every screen; gives both runs' results for further checks.
async function dialogue(context, steps, options = {}) {
  const {page, errors} = await openPage(context, context.url, options);
  if (options.start) await options.start(page);
  const screens = [await snapshot(page)];
  const script = [];
  for (const step of steps.flat(Infinity)) {
    if (await page.evaluate(() => window.kalendrix.exited)) break;
    script.push(await perform(context, page, step));
    screens.push(await snapshot(page));
  }
  const memory = JSON.parse(execFileSync(context.screenScript,
                                         {input: script.join('\n') + '\n'}));
  assert.strictEqual(screens.length, memory.snapshots.length,
                     'as many screens as the in-memory run showed');
  screens.forEach((screen, i) => {
    const where = i === 0 ? 'the first screen' :
                            `after ${script[i - 1].replace(/\t/g, ' ')}`;
    compareScreens(screen, memory.snapshots[i], `${where} (screen ${i})`);
  });
  const page_ = await page.evaluate(() => ({
    exited: window.kalendrix.exited,
    status: window.kalendrix.status,
    keystrokes: window.kalendrix.keystrokes(),
  }));
  assert.strictEqual(page_.exited, memory.exited, 'the end of the run');
  assert.strictEqual(page_.status, memory.status, 'the exit status');
  assert.deepStrictEqual(page_.keystrokes, memory.keystrokes,
                         'the keystrokes the program took');
  assert.deepStrictEqual(await errors(), [], 'errors in the page');
  return {page, memory, result: page_};
}

// What the live regions said last: its lines joined by line ends, and
// whether it was said at once (the assertive region).
async function said(page) {
  return page.evaluate(() => {
    const urgent = document.getElementById('spoken-urgent');
    const region = urgent.children.length ? urgent : document.getElementById('spoken');
    return {text: region.textContent, urgent: region === urgent};
  });
}
const saidText = async (page) => (await said(page)).text;

const computation = (from, to) => [type(from), press('Enter'), type(to),
                                   press('Enter')];

const tests = {
  async 'a full computation, the next one with N, and the end with E'(ctx) {
    const {page, result} = await dialogue(ctx, [
      computation('1,31,2000', '3,1,2000'), press('n'),
      computation('2,29,1996', '3,1,1996'), press('E'),
    ]);
    assert.strictEqual(result.status, 0);
    const text = (await page.evaluate(() => window.kalendrix.text())).join('\n');
    assert.match(text, /Total Time = 1 Days/);
    // The last screen stays, with the offer to run again below it.
    assert.strictEqual(await page.$eval('#ended', (e) => e.hidden), false);
    assert.strictEqual(await page.$eval('#ended', (e) => e.textContent),
                       'Kalendrix has ended. Run it again? Run again');
    // The cursor stops, the focus is on Run again, and Enter runs again.
    assert.deepStrictEqual(await page.evaluate(() => [
      document.activeElement.id,
      getComputedStyle(document.getElementById('cursor')).animationName]),
                           ['run-again', 'none']);
    assert.match(await saidText(page), /Kalendrix has ended\.$/);
    // Run again gives the focus back to the field while the button still
    // shows, so that a screen reader goes on typing into the field.
    await page.evaluate(() => {
      document.getElementById('keys').addEventListener('focus', () => {
        window.testRunAgainShown = !document.getElementById('ended').hidden;
      }, {once: true});
    });
    await page.keyboard.press('Enter');
    await eventually(page, () => window.kalendrix.idle &&
                               !window.kalendrix.exited &&
                               window.kalendrix.text()[11].includes('?'),
                     'the second run\'s first screen');
    assert.deepStrictEqual(await page.evaluate(() => [document.activeElement.id,
                                                      window.testRunAgainShown]),
                           ['keys', true]);
    await page.close();
  },

  async 'editing with Home, Insert, End, the word keys, Tab, Esc and the key label line'(ctx) {
    const {page} = await dialogue(ctx, [
      type('1,31,2000'), press('Home'), press('Insert'), type('1'),
      press('End'), press('Backspace'), press('Backspace'), type('99'),
      press('ArrowLeft'), press('ArrowLeft'), press('Delete'),
      press('ArrowLeft', 'Control'), press('ArrowRight', 'Control'),
      press('Tab'), press('Escape'), type('2,3,2001'), press('t', 'Control'),
      press('Home'), press('ArrowRight'), press('ArrowRight'),
      press('End', 'Control'), type('9,2001'), press('Enter'),
      type('12,31,2001'), press('Enter'), press('e'),
    ]);
    await page.close();
  },

  async 'refused dates are asked for again'(ctx) {
    const {page} = await dialogue(ctx, [
      type('1,2'), press('Enter'), type('x,1,2000'), press('Enter'),
      type('99999999999,1,1'), press('Enter'), type('1,1,1,1'),
      press('Enter'), computation('-1,0,1', '2147483647,1,1'), press('E'),
    ]);
    await page.close();
  },

  async 'Ctrl+C breaks the run, and a key after the wait ends it'(ctx) {
    const {page, result} = await dialogue(ctx, [
      type('1,2'), press('c', 'Control'), press('x'),
    ]);
    assert.strictEqual(result.exited, true);
    await page.close();
  },

  async 'the reply takes N or E only'(ctx) {
    await (await dialogue(ctx, [
      computation('1,1,2000', '1,2,2000'), press('x'), press('F1'),
      press('Enter'), press('ArrowUp'), press('N'), type('5'),
      press('c', 'Control'), press('F2'),
    ])).page.close();
  },

  async 'pasted text is typed, its line ends as Enter'(ctx) {
    await (await dialogue(ctx, [
      paste('1,31,2000\r\n3,1,2000\n'), press('e'),
    ])).page.close();
  },

  async 'every key of the program reaches it as its PC keystroke, the browser\'s keys do not'(ctx) {
    const special = [
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
      'PageUp', 'PageDown', 'Insert', 'Delete', 'Backspace', 'Tab', 'Escape',
      'Numpad0', 'Numpad1', 'Numpad5', 'Numpad9', 'NumpadAdd',
      'NumpadSubtract', 'NumpadMultiply', 'NumpadDivide',
    ].map((key) => press(key));
    special.push(...['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
                     'F11', 'F12'].map((key) => unsent(key)));
    // The keypad's point as browsers send it (the driver sends no key name),
    // and its 5 without Num Lock: "Clear" in Chromium, "Unidentified" in
    // Firefox and WebKit.
    special.push(keydown('.', 'NumpadDecimal'), keydown('Delete', 'NumpadDecimal'),
                 keydown('7', 'Numpad7'), keydown('Clear', 'Numpad5'),
                 keydown('Unidentified', 'Numpad5'));
    const withMods = [
      unsent('F1', 'Shift'), unsent('F2', 'Control'), unsent('F3', 'Alt'),
      unsent('F11', 'Shift'), unsent('F12', 'Alt'),
      unsent('Home', 'Control'), press('End', 'Control'),
      unsent('PageUp', 'Control'), unsent('PageDown', 'Control'),
      unsent('Insert', 'Control'), press('Delete', 'Control'),
      unsent('ArrowUp', 'Alt'), unsent('ArrowDown', 'Control'),
      press('Backspace', 'Control'), press('Enter', 'Control'),
      unsent('a', 'Alt'), unsent('1', 'Alt'), unsent('=', 'Alt'),
      ...'adbfeknruopqsvwxyzgl'.split('').map((c) => unsent(c, 'Control')),
      unsent('6', 'Control'), unsent('-', 'Control'), unsent('2', 'Control'),
      press(']', 'Control'), press('\\', 'Control'),
    ];
    const {result} = await dialogue(ctx, [
      // WebKit's driver sends the main Enter for the keypad's.
      special, withMods,
      ctx.engine === 'webkit' ? keydown('Enter', 'NumpadEnter') : press('NumpadEnter'), type('1,2'),
      press('c', 'Control'), press('q'),
    ]);
    // A few keystrokes by their PC codes, scan code first.
    const codes = result.keystrokes.map(
        ({character, scan}) => scan.toString(16).padStart(2, '0') + '/' +
                               character.toString(16).padStart(2, '0'));
    for (const code of ['48/00', '50/00', '52/00', '53/00', '0e/08', '0f/09',
                        '01/1b', '0e/7f', '1c/0a', '1e/01', '47/37', '4c/00',
                        '4e/2b', '37/2a', 'e0/2f', '53/2e', 'e0/0d', '2e/03',
                        '1b/1d', '2b/1c', '75/00', '93/00']) {
      assert.ok(codes.includes(code), `the keystroke ${code} among ${codes}`);
    }
    // The function keys, Alt with any key, and Ctrl with Home, Up, Down,
    // the digits, minus and the browser's letters stay with the browser.
    for (const code of ['3b/00', '85/00', '86/00', '54/00', '5f/00', '6a/00',
                        '77/00', '98/00', '1e/00', '78/00', '91/00', '07/1e',
                        '03/00', '20/04', '26/0c']) {
      assert.ok(!codes.includes(code), `the keystroke ${code} not among ${codes}`);
    }
  },

  async 'characters of other layouts are typed as their code page glyphs'(ctx) {
    await (await dialogue(ctx, [
      keydown('é', 'Digit2'), keydown('ñ', 'Semicolon'), keydown('½', 'Digit5'),
      keydown('ß', 'Minus'), keydown('€', 'KeyE'), press('a', 'Control'),
      press('q', 'Control'), press('Escape'), press('Enter'),
    ])).page.close();
  },

  async 'the screen can be selected and copied, and a screen reader hears the results'(ctx) {
    const {page} = await dialogue(ctx, [computation('1,31,2000', '3,1,2000')]);
    assert.match(await saidText(page), /Total Time = 30 Days = \.082 Years = 720 Hours/);
    await perform(ctx, page, press('x'));
    assert.match(await saidText(page), /^N OR E ONLY ![^]*\(N\)ext  or  \(E\)xit  \?$/);
    assert.strictEqual(await page.evaluate(() => window.kalendrix.bells), 1);
    const copied = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('screen'));
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
      return window.getSelection().toString();
    });
    const rows = await page.evaluate(() => window.kalendrix.text());
    assert.strictEqual(copied.trimEnd(), rows.join('\n').trimEnd());
    // With text selected, Ctrl+C copies and is no break key.
    const taken = (await page.evaluate(() => window.kalendrix.keystrokes())).length;
    await chord(page, 'Control', 'c');
    assert.strictEqual(
        (await page.evaluate(() => window.kalendrix.keystrokes())).length, taken);
    await page.close();
  },

  async 'the footer shows the version that kalendrix --version prints'(ctx) {
    if (!ctx.native) return;
    const version = execFileSync(ctx.native, ['--version'], {encoding: 'utf8'})
        .trim().replace(/^kalendrix /, '');
    const {page} = await openPage(ctx, ctx.url);
    assert.match(await page.$eval('footer', (e) => e.textContent),
                 new RegExp(`^Kalendrix ${version.replace(/\./g, '\\.')}\\. `));
    await page.close();
  },

  async 'the single-file page works opened from disk'(ctx) {
    if (!ctx.single) return;
    const {page, errors} = await openPage(ctx, url.pathToFileURL(ctx.single).href);
    for (const step of computation('1,31,2000', '3,1,2000').flat()) {
      await perform(ctx, page, step);
    }
    const rows = await page.evaluate(() => window.kalendrix.text());
    assert.match(rows.join('\n'), /Total Time = 30 Days = \.082 Years = 720 Hours/);
    assert.strictEqual(await page.evaluate(() => document.fonts.check('16px KalendrixVGA')),
                       true, 'the font from its data URL');
    assert.deepStrictEqual(await errors(), []);
    await page.close();
  },

  async 'every byte draws as one 9-pixel glyph of the font, none as a control'(ctx) {
    const {page} = await openPage(ctx, ctx.url);
    const glyphs = await page.evaluate(async () => {
      await window.kalendrix.fontLoad;
      const context = document.createElement('canvas').getContext('2d');
      context.font = '16px KalendrixVGA';
      return window.kalendrix.glyphs().map((glyph) => ({
        glyph, code: glyph.codePointAt(0),
        width: context.measureText(glyph).width,
      }));
    });
    assert.strictEqual(glyphs.length, 256);
    glyphs.forEach(({glyph, code, width}, byte) => {
      assert.strictEqual([...glyph].length, 1, `one character for ${byte}`);
      assert.ok(code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xa0),
                `no control character for byte ${byte}`);
      assert.ok(Math.abs(width - 9) < 0.01,
                `the glyph of byte ${byte} (${glyph}) is 9 pixels wide: ${width}`);
    });
    const rowWidth = await page.$eval('.row', (row) => row.offsetWidth);
    assert.ok(Math.abs(rowWidth - 720) < 0.5, `a row is 720 pixels wide: ${rowWidth}`);
    await page.close();
  },

  // --- Phones and tablets: the screen takes the focus on a tap, and text
  // comes through input events alone.
  async 'a phone and a tablet type whole computations through input events only'(ctx) {
    const devices = {
      phone: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
      tablet: {width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
    };
    const start = async (page) => {
      await page.evaluate(() => document.activeElement.blur());
      await page.tap('#screen');
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'keys',
                         'a tap gives the screen the focus');
      assert.strictEqual(await page.$eval('#touch-keys', (e) => e.hidden), false);
    };
    const {page: phone} = await dialogue(ctx, [
      compose('1,31,20001'), inputEvent('deleteContentBackward'),
      touchKey('Home'), touchKey('Insert'), compose('0'), touchKey('End'),
      inputEvent('insertLineBreak'), inputEvent('insertText', '3,1,2000'),
      commit('\n'), compose('x'), touchKey('n'), commit('2,1,2000'),
      touchKey('Escape'), commit('1,1,2000\n'), commit('2,2,2000\n'), touchKey('e'),
    ], {viewport: devices.phone, start});
    await phone.close();
    const {page: tablet} = await dialogue(ctx, [
      commit('1,31,2000'), commit('\n'), commit('3,1,2000\n'), commit('E'),
    ], {viewport: devices.tablet, start});
    await tablet.close();
  },

  async 'keys typed before the program is ready are kept for it'(ctx) {
    // The module held back by the server until the keys are typed.
    const server = await ctx.serve({hold: /\.wasm$/});
    const {page} = await openPage(ctx, ctx.url, {server, wait: false});
    await eventually(page, () => document.activeElement.id === 'keys', 'the focus');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Loading Kalendrix/);
    await page.keyboard.type('1,31,2000');
    await page.keyboard.press('Enter');
    assert.ok(server.held() > 0, 'the module not yet served');
    server.release();
    await eventually(page, () => window.kalendrix.idle &&
                     window.kalendrix.text()[13].includes('?'), 'the second prompt');
    assert.match((await page.evaluate(() => window.kalendrix.text()))[11], /\? 1,31,2000 *$/);
    assert.strictEqual(await page.$eval('#status', (e) => e.hidden), true);
    await page.close();
  },

  async 'a link with #keys= types its computation'(ctx) {
    const {page} = await openPage(ctx, `${ctx.url}#keys=1,31,2000%0D3,1,2000%0D`);
    await eventually(page, () => window.kalendrix.idle &&
                     window.kalendrix.text().join('\n').includes('Total Time'), 'the result');
    assert.match((await page.evaluate(() => window.kalendrix.text())).join('\n'),
                 /1 \/ 31 \/ 2000 {4}---> {4}3 \/ 1 \/ 2000[^]*Total Time = 30 Days/);
    await page.close();
  },

  // --- Scale.
  async 'the screen lies inside the window at every size and fills large ones'(ctx) {
    for (const [width, height, least] of [[390, 844, 0.95], [844, 390, 0.9],
                                          [640, 480, 0.95], [3840, 2160, 0.9]]) {
      const {page} = await openPage(ctx, ctx.url, {viewport: {width, height}});
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                scrollWidth: document.documentElement.scrollWidth};
      });
      const where = `${width}x${height}: ${JSON.stringify(box)}`;
      assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width &&
                box.bottom <= height, `the screen inside the window at ${where}`);
      assert.ok(box.scrollWidth <= width, `nothing beside the window at ${where}`);
      const used = Math.max((box.right - box.left) / width, (box.bottom - box.top) / height);
      assert.ok(used >= least, `the screen uses the window at ${where}: ${used}`);
      await page.close();
    }
  },

  async 'glyphs are crisp at device pixel ratios 1, 1.25, 1.5 and 2'(ctx) {
    for (const ratio of [1, 1.25, 1.5, 2]) {
      const {page} = await openPage(ctx, ctx.url, {
        viewport: {width: 1280, height: 720, deviceScaleFactor: ratio}});
      // The cursor off, so that only the text's colours are on the screen.
      await page.evaluate(() => {
        document.getElementById('cursor').hidden = true;
      });
      // The whole page's picture, cut to the screen inside its black
      // border, away from the page around it.
      const png = await page.screenshot({encoding: 'base64'});
      const colours = await page.evaluate(async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const r = document.getElementById('screen').getBoundingClientRect();
        const ratio = image.width / window.innerWidth;
        const [x, y] = [Math.ceil((r.left + 2) * ratio), Math.ceil((r.top + 2) * ratio)];
        const [width, height] = [Math.floor((r.width - 4) * ratio), Math.floor((r.height - 4) * ratio)];
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext('2d');
        context.drawImage(image, -x, -y);
        const pixels = context.getImageData(0, 0, width, height).data;
        const seen = new Set();
        for (let i = 0; i < pixels.length; i += 4) {
          seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
        }
        return [...seen].map((c) => c.toString(16).padStart(6, '0')).sort();
      }, png);
      // The border's black, the background's blue and the text's white.
      assert.deepStrictEqual(colours, ['000000', '0000aa', 'ffffff'],
                             `the colours at ratio ${ratio}`);
      await page.close();
    }
  },

  // --- The keyboard: no trap.
  async 'the browser keeps its keys, and Shift+Tab leaves the screen'(ctx) {
    const {page} = await openPage(ctx, ctx.url);
    const browserKeys = [['F5'], ['r', 'Control'], ['l', 'Control'], ['F6'],
                         ['d', 'Alt'], ['ArrowLeft', 'Alt'], ['f', 'Control'],
                         ['p', 'Control'], ['s', 'Control'], ['-', 'Control'],
                         ['0', 'Control'], ['F12'], ['I', 'Control', 'Shift'],
                         ['l', 'Meta'], ['PageDown', 'Control'], ['Tab', 'Shift']];
    const kept = await page.evaluate((list) => list.map(([key, ...mods]) => {
      const event = new KeyboardEvent('keydown', {
        key, code: key.length === 1 ? `Key${key.toUpperCase()}` : key,
        ctrlKey: mods.includes('Control'), altKey: mods.includes('Alt'),
        shiftKey: mods.includes('Shift'), metaKey: mods.includes('Meta'),
        bubbles: true, cancelable: true});
      document.getElementById('keys').dispatchEvent(event);
      return event.defaultPrevented ? `${mods.join('+')}+${key}` : null;
    }).filter((key) => key), browserKeys);
    assert.deepStrictEqual(kept, [], 'keys the page took from the browser');
    assert.deepStrictEqual(await page.evaluate(() => window.kalendrix.keystrokes()), []);
    // The way out is shown, and said with the screen's input.
    const how = await page.$eval('#how', (e) => e.textContent);
    assert.match(how, /Shift\+Tab leaves the screen/);
    assert.strictEqual(await page.$eval('#keys', (e) =>
      document.getElementById(e.getAttribute('aria-describedby')).textContent), how);
    await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'keys',
                       'Tab stays a key of the date line');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), 'keys');
    const taken = (await page.evaluate(() => window.kalendrix.keystrokes())).length;
    // (WebKit's focus goes round to the footer's link, where Enter would
    // follow it.)
    const keysOut = await page.evaluate(() => document.activeElement.matches('a, button')) ?
        ['1', 'Escape', 'Backspace'] : ['1', 'Enter', 'Escape', 'Backspace'];
    for (const key of keysOut) await page.keyboard.press(key);
    assert.strictEqual((await page.evaluate(() => window.kalendrix.keystrokes())).length,
                       taken, 'no key reaches the program without the focus');
    await page.close();
  },

  // --- Screen readers.
  async 'the live region says each prompt, the line entered, refusals, results and the end'(ctx) {
    const {page} = await openPage(ctx, ctx.url);
    assert.match(await saidText(page), /Enter Starting and Ending Dates[^]*Starting Date : {2}\?$/);
    // Each step's words, and whether they are said at once (refusals); a
    // refusal said again is new lines, which a browser tells again.
    const steps = [
      [type('1,2'), null],
      [press('Enter'), /^Starting Date : {2}\? 1,2\nRedo from start\n\?$/, true],
      [[type('5'), press('Enter')], /^\? 5\nRedo from start\n\?$/, true],
      [[type('1,31,2000'), press('Enter')], /^\? 1,31,2000\nEnding Date : {4}\?$/, false],
      [[type('3,1,2000'), press('Enter')],
        /^Ending Date : {4}\? 3,1,2000\n[^]*1 \/ 31 \/ 2000 {4}---> {4}3 \/ 1 \/ 2000 {4}:\nTotal Time = 30 Days[^]*\(N\)ext {2}or {2}\(E\)xit {2}\?$/, false],
      [press('x'), /^N OR E ONLY ! {3}Select again \.\.\.\n\(N\)ext {2}or {2}\(E\)xit {2}\?$/, true],
      [press('x'), /^N OR E ONLY ! {3}Select again \.\.\.\n\(N\)ext {2}or {2}\(E\)xit {2}\?$/, true],
      [press('n'), /^Starting Date : {2}\?$/, false],
      [press('c', 'Control'), /^Starting Date : {2}\? \*Break\*\nHit any key to return to system$/, false],
      [press('x'), /Kalendrix has ended\.$/, false],
    ];
    for (const [step, expected, urgent] of steps) {
      const before = await said(page);
      await page.evaluate(() => {
        for (const line of document.querySelectorAll('#spoken *, #spoken-urgent *')) {
          line.dataset.old = '1';
        }
      });
      for (const one of [step].flat(Infinity)) await perform(ctx, page, one);
      const now = await said(page);
      const where = `after ${JSON.stringify(step)}`;
      if (expected) {
        assert.match(now.text, expected, where);
        assert.strictEqual(now.urgent, urgent, `${where}: said at once`);
        assert.strictEqual(await page.evaluate(() => document.querySelectorAll('[data-old]').length),
                           0, `${where}: new lines`);
      } else {
        assert.deepStrictEqual(now, before, 'the echo of typing is not said');
      }
    }
    await page.close();
  },

  async 'the field holds the date line with its caret at the cursor, as input methods edit it'(ctx) {
    // An input method's text composed in the middle of the line goes where
    // the caret is, as the in-memory run types it there (input methods
    // through Chromium's protocol; typed keys elsewhere).
    const composed = ctx.engine === 'chromium' ? compose : type;
    const steps = [
      type('1,3,2000'), press('ArrowLeft'), press('ArrowLeft'), press('ArrowLeft'),
      press('ArrowLeft'), press('ArrowLeft'), press('Insert'), composed('1'),
      press('Backspace'), composed('12'), press('Home'), press('End'), press('Enter'),
      computation('1,1,2000', '1,2,2000'), press('x'), press('e'),
    ].flat(Infinity);
    await (await dialogue(ctx, steps)).page.close();
    // After each step the field's text is the cursor's row and its caret
    // the cursor's column; nothing once the run has ended.
    const {page} = await openPage(ctx, ctx.url);
    const field = () => page.evaluate(() => {
      const keys = document.getElementById('keys');
      const {row, col} = window.kalendrix.cursor;
      return {value: keys.value, start: keys.selectionStart, end: keys.selectionEnd,
              col, line: window.kalendrix.text()[row - 1], exited: window.kalendrix.exited};
    });
    for (const step of [null, ...steps]) {
      if (step) await perform(ctx, page, step);
      const {value, start, end, col, line, exited} = await field();
      const where = `after ${JSON.stringify(step)}`;
      if (exited) {
        assert.strictEqual(value, '', where);
        continue;
      }
      assert.strictEqual(value, line.slice(0, Math.max(line.trimEnd().length, col - 1)), where);
      assert.deepStrictEqual([start, end], [col - 1, col - 1], `${where}: the caret in ${value}`);
    }
    await page.close();
  },

  async 'axe-core finds no violation on the first screen, in the dialogue and at the end'(ctx) {
    const {page} = await openPage(ctx, ctx.url);
    const axe = require.resolve('axe-core/axe.min.js');
    await page.addScriptTag({path: axe});
    const check = async (where) => {
      // The AA rules on the page, and the AAA contrast on its controls.
      const violations = await page.evaluate(async () => {
        const found = (result) => result.violations.map((v) =>
          `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        const page = await window.axe.run(document, {
          runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice']});
        const controls = await window.axe.run({include: [['#mute'], ['#copy-result'], ['#run-again']]},
                                              {runOnly: {type: 'rule', values: ['color-contrast-enhanced']}});
        return [...found(page), ...found(controls)];
      });
      assert.deepStrictEqual(violations, [], `axe-core ${where}`);
    };
    // The controls in the page's colours, not the engine's own greys.
    assert.deepStrictEqual(await page.evaluate(() => ['#mute', '#copy-result'].map((id) => {
      const style = getComputedStyle(document.querySelector(id));
      return [id, style.color, style.backgroundColor, style.borderTopColor].join(' ');
    })), ['#mute rgb(255, 255, 255) rgb(0, 0, 170) rgb(170, 170, 170)',
          '#copy-result rgb(170, 170, 170) rgb(32, 32, 32) rgb(85, 85, 85)']);
    await check('on the first screen');
    for (const step of [type('1,31,2000'), press('Enter')].flat()) await perform(ctx, page, step);
    await check('in the dialogue');
    for (const step of [type('3,1,2000'), press('Enter'), press('e')].flat()) {
      await perform(ctx, page, step);
    }
    await check('at the end');
    await page.close();
  },

  // --- Failed starts.
  async 'a failed start says why on the page'(ctx) {
    const cases = [
      ['without WebAssembly', ctx.url, /needs WebAssembly/, {script: 'delete window.WebAssembly;'}],
      ['when the module fails', ctx.url, /could not start[^]*Reload the page/,
        {server: await ctx.serve({broken: /\.wasm$/})}],
      ['opened from disk', url.pathToFileURL(`${ctx.site}/index.html`).href,
        /needs a web server\. Open kalendrix\.html/, {}],
    ];
    for (const [where, address, message, options] of cases) {
      if (options.script && ctx.engine === 'webkit') {
        options.server = await ctx.serve({hook: kHook + options.script});
      }
      const {page} = await openPage(ctx, address, {...options, wait: false});
      await eventually(page, () => document.getElementById('status').getAttribute('role') === 'alert',
                       `the message ${where}`);
      assert.match(await page.$eval('#status', (e) => e.textContent), message, where);
      assert.strictEqual(await page.$eval('#frame', (e) => e.hidden), true, where);
      await page.close();
    }
  },

  // --- The bell.
  async 'the bell flashes at most 3 times in any second, and its mute is remembered'(ctx) {
    const {page} = await openPage(ctx, ctx.url);
    // Each time the border lights up, as the user sees it.
    await page.evaluate(() => {
      window.testLit = 0;
      const screen = document.getElementById('screen');
      let on = false;
      new MutationObserver(() => {
        if (screen.classList.contains('flash') && !on) ++window.testLit;
        on = screen.classList.contains('flash');
      }).observe(screen, {attributes: true});
    });
    // Up rings the bell in the date line. The keys go as fast as the
    // machine types them, for 3 seconds of the page's clock or until a
    // 5th flash, however fast or slow that is.
    let presses = 0;
    for (;;) {
      await page.keyboard.press('ArrowUp');
      ++presses;
      const {count, since} = await page.evaluate(() => {
        const flashes = window.kalendrix.flashes();
        return {count: flashes.length, since: performance.now() - flashes[0].start};
      });
      if (count >= 5 || since >= 3000 || presses >= 3000) break;
    }
    await eventually(page, () => window.kalendrix.idle &&
                     !document.getElementById('screen').classList.contains('flash'),
                     'the last bell and the end of its flash');
    const {flashes, lit, bells} = await page.evaluate(() => ({
      flashes: window.kalendrix.flashes(), lit: window.testLit,
      bells: window.kalendrix.bells}));
    assert.strictEqual(bells, presses);
    const shown = JSON.stringify(flashes.map(({start, end}) => [Math.round(start),
                                                                Math.round(end)]));
    assert.ok(flashes.length >= 3, `flashes: ${shown}`);
    assert.strictEqual(lit, flashes.length, `the border lit up as often as it flashed: ${shown}`);
    // A flash lasts long enough to be seen, the border is dark long enough
    // between two to see them apart, and no 4 start in a second.
    flashes.forEach(({start, end}, i) => {
      assert.ok(end - start >= 90, `a flash too short to be seen: ${shown}`);
      if (i > 0) {
        assert.ok(start - flashes[i - 1].end >= 99,
                  `two flashes too close to be seen apart: ${shown}`);
      }
      if (i >= 3) {
        assert.ok(start - flashes[i - 3].start >= 1000, `4 flashes in a second: ${shown}`);
      }
    });
    await page.click('#mute');
    await page.reload();
    await eventually(page, () => window.kalendrix && window.kalendrix.idle, 'the reload');
    assert.strictEqual(await page.$eval('#mute', (e) => e.getAttribute('aria-pressed')), 'true');
    await page.click('#mute');
    await page.close();
  },

  async 'reduced motion stops the blinking, forced colours keep the cursor'(ctx) {
    // Chromium's media emulated; Firefox launched with the settings a user
    // would choose.
    let page;
    let other = null;
    if (ctx.engine === 'chromium') {
      ({page} = await openPage(ctx, ctx.url));
      const session = await page.createCDPSession();
      await session.send('Emulation.setEmulatedMedia', {features: [
        {name: 'prefers-reduced-motion', value: 'reduce'},
        {name: 'forced-colors', value: 'active'}]});
    } else {
      other = await launch({engine: ctx.engine, prefs: {
        'ui.prefersReducedMotion': 1, 'browser.display.document_color_use': 2}});
      ({page} = await openPage({...ctx, browser: other.browser}, ctx.url));
    }
    try {
      assert.deepStrictEqual(await page.evaluate(() => [
        matchMedia('(prefers-reduced-motion: reduce)').matches,
        matchMedia('(forced-colors: active)').matches]), [true, true], 'the settings');
      assert.deepStrictEqual(await page.evaluate(() => {
        const blinking = document.createElement('span');
        blinking.className = 'f7 b0 k';
        document.querySelector('.row').append(blinking);
        return [getComputedStyle(document.getElementById('cursor')).animationName,
                getComputedStyle(blinking).animationName];
      }), ['none', 'none']);
      // The cursor in the system's text colour, which contrasts with the
      // canvas that forced colours give the screen.
      const [cursor, text, canvas] = await page.evaluate(() => {
        const probe = document.createElement('div');
        document.body.append(probe);
        probe.style.color = 'CanvasText';
        probe.style.backgroundColor = 'Canvas';
        const style = getComputedStyle(probe);
        const colours = [getComputedStyle(document.getElementById('cursor')).backgroundColor,
                         style.color, style.backgroundColor];
        probe.remove();
        return colours;
      });
      assert.strictEqual(cursor, text, 'the cursor in CanvasText');
      assert.notStrictEqual(text, canvas);
    } finally {
      await page.close();
      if (other) await other.close();
    }
  },

  async 'a failed font keeps the grid of 9-pixel cells'(ctx) {
    const {page: plain} = await openPage(ctx, ctx.url, {server: await ctx.serve({broken: /\.woff2$/})});
    const widths = await plain.evaluate(() => [...document.querySelectorAll('.row')].map((row) => {
      const range = document.createRange();
      range.selectNodeContents(row);
      return Math.round(range.getBoundingClientRect().width / window.kalendrix.scale);
    }));
    assert.deepStrictEqual([...new Set(widths)], [720], 'each row 80 cells of 9 pixels');
    await plain.close();
  },

  // --- Offline and installable.
  async 'after one visit the page loads offline, and it can be installed'(ctx) {
    // A server of its own, stopped as the network goes.
    const server = await ctx.serve();
    const {page} = await openPage(ctx, ctx.url, {server});
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) =>
          navigator.serviceWorker.addEventListener('controllerchange', resolve));
      }
    });
    if (ctx.engine === 'chromium') {
      const session = await page.createCDPSession();
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      // The page's own browser context is off the record, which alone keeps
      // it from being installed.
      assert.deepStrictEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
      await session.detach();
    }
    await server.stop();
    await page.reload();
    await eventually(page, () => window.kalendrix && window.kalendrix.idle, 'the offline load');
    for (const step of computation('1,31,2000', '3,1,2000').flat()) await perform(ctx, page, step);
    assert.match((await page.evaluate(() => window.kalendrix.text())).join('\n'),
                 /Total Time = 30 Days/);
    await page.close();
  },

  // --- Copy.
  async 'a copy of the screen has no trailing blanks, and Copy result copies the span'(ctx) {
    const {page} = await dialogue(ctx, [computation('1,31,2000', '3,1,2000')]);
    const select = () => page.evaluate(() => {
      document.activeElement.blur();
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('screen'));
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
    });
    let copied;
    if (ctx.engine === 'chromium') {
      // Headless Chromium's keys run no editing commands: the copy event.
      await select();
      copied = await page.evaluate(() => {
        const data = new DataTransfer();
        document.dispatchEvent(new ClipboardEvent('copy', {clipboardData: data, bubbles: true, cancelable: true}));
        return data.getData('text/plain');
      });
    } else {
      // Ctrl+C and Ctrl+V as a user copies, with the clipboard between.
      await copyWithKeys(page, 'before');
      await select();
      await chord(page, 'Control', 'c');
      copied = await pasteWithKeys(page);
    }
    const rows = (await page.evaluate(() => window.kalendrix.text())).map((r) => r.trimEnd());
    assert.strictEqual(copied, rows.join('\n').trimEnd());
    assert.ok(copied.split('\n').every((line) => line === line.trimEnd()));
    await page.evaluate(() => {
      window.getSelection().removeAllRanges();
      navigator.clipboard.writeText = async (text) => {
        window.testCopied = text;
      };
    });
    await page.click('#copy-result');
    await eventually(page, () => window.testCopied !== undefined, 'the copied result');
    const copiedResult = await page.evaluate(() => window.testCopied);
    // Without the clipboard API (a page that is not secure), through a
    // selection of the text.
    await page.evaluate(() => {
      window.testCopied = undefined;
      navigator.clipboard.writeText = () => Promise.reject(new Error('not secure'));
      document.addEventListener('copy', (event) => {
        const field = event.target;
        window.testCopied = field.value.slice(field.selectionStart, field.selectionEnd);
      });
    });
    await page.click('#copy-result');
    await eventually(page, () => window.testCopied !== undefined, 'the result copied by selection');
    assert.strictEqual(await page.evaluate(() => window.testCopied), copiedResult);
    assert.strictEqual(await saidText(page), 'The result is copied.');
    assert.strictEqual(copiedResult, [
      '1 / 31 / 2000    --->    3 / 1 / 2000    :',
      'Total Time = 30 Days = .082 Years = 720 Hours',
      'To determine the day of the week of the starting date,',
      'start with the day of the week of the ending date,',
      'and count forward 5 days of the week.'].join('\n'));
    await page.close();
  },
};

// The engines each test runs in, where not all three: what needs
// Chromium's own protocol (phones and tablets emulated), and what WebKit's
// driver cannot set (the viewport's size and device pixel ratio, the
// browser's settings). Chromium's emulated device pixel ratio lays the
// page out in CSS pixels, as no display of that ratio does: there the
// ratios are tried on real display scales (zoom_test.js).
const kOnly = {
  'a phone and a tablet type whole computations through input events only': ['chromium'],
  'the screen lies inside the window at every size and fills large ones': ['chromium', 'firefox'],
  'glyphs are crisp at device pixel ratios 1, 1.25, 1.5 and 2': ['firefox'],
  'reduced motion stops the blinking, forced colours keep the cursor': ['chromium', 'firefox'],
};

const kAll = {...tests, ...zoomTests};

// Runs the tests `names` in a browser of `engine` of its own; gives the
// number that failed. Each line of the report is written as its test ends.
async function runEngine(engine, names, args) {
  const servers = [];
  const serveFor = async (options = {}) => {
    const server = await serve(args.site, {...(engine === 'webkit' ? {hook: kHook} : {}), ...options});
    servers.push(server);
    return server;
  };
  const server = await serveFor();
  const {browser, close} = await launch({engine});
  const context = {engine, browser, server, url: server.url, serve: serveFor,
                   screenScript: args.script, single: args.single, site: args.site,
                   native: args.native};
  let failed = 0;
  try {
    for (const name of names) {
      const test = kAll[name];
      const begin = Date.now();
      try {
        await test(context);
        console.log(`ok    ${engine.padEnd(8)} ${name} (${Date.now() - begin} ms)`);
      } catch (error) {
        ++failed;
        console.log(`FAIL  ${engine.padEnd(8)} ${name}\n      ${error.stack}`);
      }
      // What a failed test left open.
      if (engine === 'webkit') {
        await browser.closePages();
      } else {
        for (const other of browser.browserContexts().slice(1)) await other.close().catch(() => {});
      }
    }
  } finally {
    await close();
    for (const one of servers) await one.stop();
  }
  return failed;
}

async function main() {
  const args = {engines: 'chromium,firefox,webkit'};
  for (let i = 2; i < process.argv.length; i += 2) {
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  }
  // The engines side by side, each with its tests dealt out to a few
  // browsers of its own that run at once.
  const shards = Number(args.shards || 2);
  const runs = [];
  for (const engine of args.engines.split(',')) {
    const names = Object.keys(kAll).filter((name) =>
      (!args.only || name.includes(args.only)) &&
      (kOnly[name] || kAll[name].engines || ['chromium', 'firefox', 'webkit']).includes(engine));
    for (let shard = 0; shard < shards; ++shard) {
      const dealt = names.filter((name, i) => i % shards === shard);
      if (dealt.length) runs.push(runEngine(engine, dealt, args));
    }
  }
  const counts = await Promise.all(runs);
  const failed = counts.reduce((a, b) => a + b, 0);
  console.log(failed ? `${failed} browser tests failed` : 'all browser tests passed');
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
