// The browser edition in headless Chromium: whole dialogues typed into the
// served page, each screen compared, row by row with its attributes and
// the cursor where it is shown, with what the program shows on the
// in-memory platform for the same key events (tests/web_screen_script).
'use strict';

const assert = require('assert');
const {execFileSync} = require('child_process');
const url = require('url');
const {serve, launch, eventually, snapshot} = require('./support');

const kModifierKeys = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'];

// --- Steps of a dialogue: one key event (or one paste) each.
const press = (key, ...mods) => ({press: key, mods});
const type = (text) => [...text].map((c) => press(c));
const paste = (text) => ({paste: text});
// A keydown as a layout other than the US one sends it.
const keydown = (key, code) => ({dispatch: {key, code}});

async function perform(page, step) {
  await page.evaluate(() => {
    window.testKeydowns = [];
  });
  if (step.paste !== undefined) {
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.dispatchEvent(new ClipboardEvent(
          'paste', {clipboardData: data, bubbles: true, cancelable: true}));
    }, step.paste);
  } else if (step.dispatch) {
    await page.evaluate(({key, code}) => {
      document.dispatchEvent(new KeyboardEvent(
          'keydown', {key, code, bubbles: true, cancelable: true}));
    }, step.dispatch);
  } else {
    for (const mod of step.mods) await page.keyboard.down(mod);
    await page.keyboard.press(step.press);
    for (const mod of [...step.mods].reverse()) await page.keyboard.up(mod);
  }
  await eventually(page, () => window.kalendrix.idle,
                   `the program to wait after ${JSON.stringify(step)}`);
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

async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.evaluateOnNewDocument((modifierKeys) => {
    window.testKeydowns = [];
    document.addEventListener('keydown', (e) => {
      if (modifierKeys.includes(e.key)) return;
      const mods = (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) |
                   (e.ctrlKey ? 4 : 0) | (e.metaKey ? 8 : 0);
      window.testKeydowns.push({key: e.key, code: e.code, mods});
    }, true);
  }, kModifierKeys);
  await page.goto(url);
  await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                   'the first screen');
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
async function dialogue(context, steps) {
  const {page, errors} = await openPage(context.browser, context.url);
  const screens = [await snapshot(page)];
  const script = [];
  for (const step of steps.flat(Infinity)) {
    if (await page.evaluate(() => window.kalendrix.exited)) break;
    script.push(await perform(page, step));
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
  assert.deepStrictEqual(errors, [], 'errors in the page');
  return {page, memory, result: page_};
}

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
    assert.match(await page.$eval('#ended', (e) => e.textContent), /status 0/);
    await page.click('#run-again');
    await eventually(page, () => window.kalendrix.idle &&
                               !window.kalendrix.exited &&
                               window.kalendrix.text()[11].includes('?'),
                     'the second run\'s first screen');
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
      press('c', 'Control'), press('F5'),
    ])).page.close();
  },

  async 'pasted text is typed, its line ends as Enter'(ctx) {
    await (await dialogue(ctx, [
      paste('1,31,2000\r\n3,1,2000\n'), press('e'),
    ])).page.close();
  },

  async 'every special key reaches the program as its PC keystroke'(ctx) {
    const special = [
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
      'PageUp', 'PageDown', 'Insert', 'Delete', 'Backspace', 'Tab', 'Escape',
      'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11',
      'F12', 'Numpad0', 'Numpad1', 'Numpad5', 'Numpad9', 'NumpadAdd',
      'NumpadSubtract', 'NumpadMultiply', 'NumpadDivide',
    ].map((key) => press(key));
    // The keypad's point as browsers send it (the driver sends no key name).
    special.push(keydown('.', 'NumpadDecimal'), keydown('Delete', 'NumpadDecimal'),
                 keydown('7', 'Numpad7'));
    const withMods = [
      press('F1', 'Shift'), press('F2', 'Control'), press('F3', 'Alt'),
      press('F11', 'Shift'), press('F12', 'Alt'), press('Tab', 'Shift'),
      press('Home', 'Control'), press('End', 'Control'),
      press('PageUp', 'Control'), press('PageDown', 'Control'),
      press('Insert', 'Control'), press('Delete', 'Control'),
      press('ArrowUp', 'Alt'), press('ArrowDown', 'Control'),
      press('Backspace', 'Control'), press('Enter', 'Control'),
      press('a', 'Alt'), press('1', 'Alt'), press('=', 'Alt'),
      ...'adbfeknruopqsvwxyzgl'.split('').map((c) => press(c, 'Control')),
      press('6', 'Control'), press('-', 'Control'), press('2', 'Control'),
      press(']', 'Control'), press('\\', 'Control'),
    ];
    const {result} = await dialogue(ctx, [
      special, withMods, press('NumpadEnter'), type('1,2'),
      press('c', 'Control'), press('q'),
    ]);
    // A few keystrokes by their PC codes, scan code first.
    const codes = result.keystrokes.map(
        ({character, scan}) => scan.toString(16).padStart(2, '0') + '/' +
                               character.toString(16).padStart(2, '0'));
    for (const code of ['48/00', '50/00', '52/00', '53/00', '0e/08', '0f/09',
                        '01/1b', '3b/00', '85/00', '86/00', '54/00', '5f/00',
                        '6a/00', '0f/00', '77/00', '98/00', '0e/7f',
                        '1c/0a', '1e/00', '78/00', '1e/01', '47/37', '4c/00', '91/00',
                        '4e/2b', '37/2a', 'e0/2f', '53/2e', 'e0/0d', '2e/03',
                        '07/1e', '03/00', '1b/1d', '2b/1c']) {
      assert.ok(codes.includes(code), `the keystroke ${code} among ${codes}`);
    }
  },

  async 'characters of other layouts are typed as their code page glyphs'(ctx) {
    await (await dialogue(ctx, [
      keydown('é', 'Digit2'), keydown('ñ', 'Semicolon'), keydown('½', 'Digit5'),
      keydown('ß', 'Minus'), keydown('€', 'KeyE'), press('a', 'Control'),
      press('p', 'Control'), press('Escape'), press('Enter'),
    ])).page.close();
  },

  async 'the screen can be selected and copied, and a screen reader hears the results'(ctx) {
    const {page} = await dialogue(ctx, [computation('1,31,2000', '3,1,2000')]);
    assert.match(await page.$eval('#spoken', (e) => e.textContent),
                 /Total Time = 30 Days = \.082 Years = 720 Hours/);
    await perform(page, press('x'));
    assert.match(await page.$eval('#spoken', (e) => e.textContent),
                 /^N OR E ONLY ![^]*\(N\)ext  or  \(E\)xit  \?$/);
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
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    assert.strictEqual(
        (await page.evaluate(() => window.kalendrix.keystrokes())).length, taken);
    await page.close();
  },

  async 'the single-file page works opened from disk'(ctx) {
    if (!ctx.single) return;
    const {page, errors} = await openPage(ctx.browser, url.pathToFileURL(ctx.single).href);
    for (const step of computation('1,31,2000', '3,1,2000').flat()) {
      await perform(page, step);
    }
    const rows = await page.evaluate(() => window.kalendrix.text());
    assert.match(rows.join('\n'), /Total Time = 30 Days = \.082 Years = 720 Hours/);
    assert.strictEqual(await page.evaluate(() => document.fonts.check('16px KalendrixVGA')),
                       true, 'the font from its data URL');
    assert.deepStrictEqual(errors, []);
    await page.close();
  },

  async 'every byte draws as one 9-pixel glyph of the font, none as a control'(ctx) {
    const {page} = await openPage(ctx.browser, ctx.url);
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
    const rowWidth = await page.$eval('.row', (row) => row.getBoundingClientRect().width);
    assert.ok(Math.abs(rowWidth - 720) < 0.5, `a row is 720 pixels wide: ${rowWidth}`);
    await page.close();
  },
};

async function main() {
  const args = {};
  for (let i = 2; i < process.argv.length; i += 2) {
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  }
  const {server, url: siteUrl} = await serve(args.site);
  const {browser, close} = await launch();
  const context = {browser, url: siteUrl, screenScript: args.script, single: args.single};
  let failed = 0;
  try {
    for (const [name, test] of Object.entries(tests)) {
      if (args.only && !name.includes(args.only)) continue;
      const begin = Date.now();
      try {
        await test(context);
        console.log(`ok    ${name} (${Date.now() - begin} ms)`);
      } catch (error) {
        ++failed;
        console.log(`FAIL  ${name}\n      ${error.message}`);
      }
    }
  } finally {
    await close();
    server.close();
  }
  console.log(failed ? `${failed} browser tests failed` : 'all browser tests passed');
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
