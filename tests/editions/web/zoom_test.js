// The screen's sharpness at the zoom levels people use, as the user sees
// it: each browser with a window of a laptop's size on an X server of its
// own, zoomed with Ctrl+plus and Ctrl+minus typed as X keys (xdotool), and
// the X screen read back (xwd). Sharp means that the 80 x 25 cells show
// the palette's colours alone: a glyph pixel that is no whole number of
// device pixels, or a row off the device pixels, blends its colours.
'use strict';

const assert = require('assert');
const {execFile} = require('child_process');
const {startXvfb, launch, eventually} = require('./support');

function run(file, args, env) {
  return new Promise((resolve, reject) => {
    execFile(file, args, {env: {...process.env, ...env}, encoding: 'buffer',
                          maxBuffer: 64 << 20}, (error, stdout) => {
      if (error) reject(error);
      else resolve(stdout);
    });
  });
}

// The X screen as rows of 0xRRGGBB, from xwd's dump of the root window
// (its header in big-endian words, then the colour map, then the pixels in
// the server's byte order).
async function grab(display) {
  const data = await run('xwd', ['-root', '-silent'], {DISPLAY: display});
  const word = (i) => data.readUInt32BE(4 * i);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine, colours] =
      [word(0), word(4), word(5), word(7), word(11), word(12), word(19)];
  assert.strictEqual(bitsPerPixel, 32, 'a 24-bit X screen');
  const start = headerSize + colours * 12;
  const pixel = (x, y) => {
    const at = start + y * bytesPerLine + x * 4;
    return (byteOrder === 0 ? data.readUInt32LE(at) : data.readUInt32BE(at)) & 0xffffff;
  };
  return {width, height, pixel};
}

// The 16 colours of the PC's text screen.
const kPalette = new Set([
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff]);

// The screen's cells in a grab: the box of the screen's blue (the first
// screen's background) in runs of a blank row's length at least (not the
// blue of the page's icon in a tab), less a device pixel on each side
// where it meets the black border; with the colours inside it.
function cells(image) {
  let [left, top, right, bottom] = [image.width, image.height, -1, -1];
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width;) {
      let end = x;
      while (end < image.width && image.pixel(end, y) === 0x0000aa) ++end;
      if (end - x >= 200) {
        left = Math.min(left, x);
        right = Math.max(right, end - 1);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
      x = end + 1;
    }
  }
  if (right < 0) return null;
  const colours = new Set();
  for (let y = top + 1; y < bottom; ++y) {
    for (let x = left + 1; x < right; ++x) colours.add(image.pixel(x, y));
  }
  return {width: right - left + 1, height: bottom - top + 1, colours};
}

// The page as the window shows it: the scale in force and the device
// pixels per CSS pixel, zoom included.
const measure = (page) => page.evaluate(() => ({
  scale: window.kalendrix.scale, ratio: window.kalendrix.pixelRatio,
  width: innerWidth, height: innerHeight}));

// Types `keys` (xdotool's names) into the browser's window and waits for
// the page to be laid out anew and for the screen to show it.
async function zoom(x, page, keys) {
  await page.evaluate(() => {
    window.testResized = false;
    window.addEventListener('resize', () => {
      window.testResized = true;
    }, {once: true});
  });
  await run('xdotool', ['key', '--clearmodifiers', keys], {DISPLAY: x.display});
  await eventually(page, () => window.testResized, `the zoom of ${keys}`);
  return settle(x, page);
}

// Waits until the X screen shows the page's screen at the size it now has,
// and in the palette's colours alone, and gives what it shows. The browser
// presents its frames in its own time, and a loaded machine sees the steps
// between: WebKit paints a scaled page's tiles at a low resolution first
// and sharp ones after. So the wait ends at the first sharp frame of the
// right size, and at its deadline gives the last frame of that size, whose
// blended colours the test then reports.
async function settle(x, page) {
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve)))));
  const end = Date.now() + 15000;
  let sized = null;
  for (;;) {
    const now = await measure(page);
    const wanted = Math.round(720 * now.scale * now.ratio);
    const seen = cells(await grab(x.display));
    if (seen && Math.abs(seen.width - wanted) <= 2) {
      sized = {...now, seen};
      if ([...seen.colours].every((c) => kPalette.has(c))) return sized;
    }
    if (Date.now() > end) {
      if (sized) return sized;
      throw new Error(`the X screen does not show the screen ${wanted} pixels wide: ${
        JSON.stringify({...now, seen: seen && [seen.width, seen.height]})}`);
    }
  }
}

function report(where, {scale, ratio, width, height, seen}) {
  const colours = [...seen.colours];
  const outside = colours.filter((c) => !kPalette.has(c));
  return {
    line: `${where}: ${width}x${height} CSS px at ratio ${+ratio.toFixed(3)}, scale ${
      +scale.toFixed(3)}, ${colours.length} colours${outside.length ? ` (${
      outside.slice(0, 8).map((c) => c.toString(16).padStart(6, '0')).join(' ')}${
      outside.length > 8 ? ' ...' : ''} outside the palette)` : ''}`,
    blended: outside.length,
  };
}

// The window fills an X screen of `screen` device pixels: its size in the
// display's pixels at display scale `scale`.
const windowSize = ([width, height], scale = 1) =>
  [Math.round(width / scale), Math.round(height / scale)];

// What each engine is tried at: its zoom steps from 100 % as its
// Ctrl+plus and Ctrl+minus go, in a laptop's window; the display scales
// of laptops (1366 x 768 at 150 %, full HD at 125 % and 175 %, 2560 x 1600
// at 200 %), where the engine has them (Chromium's and Firefox's any,
// WebKitGTK's whole ones).
const kLaptop = [1366, 768];
const kFullHd = [1920, 1080];
const kHiDpi = [2560, 1600];
const kEngines = {
  chromium: {
    steps: [['ctrl+plus', '110 %'], ['ctrl+plus', '125 %'], ['ctrl+plus', '150 %'],
            ['ctrl+plus', '175 %'], ['ctrl+0', '100 %'], ['ctrl+minus', '90 %'],
            ['ctrl+minus', '80 %']],
    scales: [[kLaptop, 1.5], [kFullHd, 1.25], [kFullHd, 1.75], [kHiDpi, 2]],
    launch: (display, screen, scale) => launch({display, args: [
      '--window-position=0,0', `--window-size=${windowSize(screen, scale)}`,
      `--force-device-scale-factor=${scale}`]}),
  },
  firefox: {
    steps: [['ctrl+plus', 'one step in'], ['ctrl+plus', 'two steps in'],
            ['ctrl+plus', 'three steps in'], ['ctrl+plus', 'four steps in'], ['ctrl+0', '100 %'],
            ['ctrl+minus', 'one step out'], ['ctrl+minus', 'two steps out']],
    scales: [[kLaptop, 1.5], [kFullHd, 1.25], [kFullHd, 1.75], [kHiDpi, 2]],
    launch: (display, screen, scale) => {
      const [width, height] = windowSize(screen, scale);
      return launch({engine: 'firefox', display, args: [`--width=${width}`, `--height=${height}`],
                     prefs: {'layout.css.devPixelsPerPx': String(scale)}});
    },
  },
  webkit: {
    steps: [['ctrl+plus', 'one step in'], ['ctrl+plus', 'two steps in'],
            ['ctrl+plus', 'three steps in'], ['ctrl+0', '100 %'],
            ['ctrl+minus', 'one step out'], ['ctrl+minus', 'two steps out']],
    scales: [[kHiDpi, 2]],
    launch: (display, screen, scale) => launch({engine: 'webkit', display,
                                                env: {GDK_SCALE: String(scale)}}),
  },
};

async function openIn(engine, browser, url, screen, scale) {
  let page;
  if (engine === 'webkit') {
    page = await browser.newPage();
    await page.setWindowSize(...windowSize(screen, scale));
  } else {
    page = (await browser.pages())[0] || await browser.newPage();
  }
  await page.goto(url);
  await eventually(page, () => window.kalendrix && window.kalendrix.idle, 'the first screen');
  // The cursor off, so that only the text's colours are on the screen, and
  // the buttons unseen (their blue is the screen's).
  await page.evaluate(() => {
    document.getElementById('cursor').hidden = true;
    for (const button of document.querySelectorAll('button')) button.style.visibility = 'hidden';
  });
  return page;
}

// One browser on an X server of its own: at 100 % and then each zoom step
// when `zooming`, else at the display scale alone. Gives the report's
// lines and the number of colours outside the palette.
async function tryOut(ctx, screen, scale, zooming) {
  const engine = kEngines[ctx.engine];
  const x = await startXvfb({width: screen[0], height: screen[1]});
  const lines = [];
  let blended = 0;
  const note = (where, state) => {
    const {line, blended: count} = report(where, state);
    lines.push(line);
    blended += count;
  };
  try {
    const {browser, close} = zooming ? await engine.launch(x.display, screen, 1) :
                                       await engine.launch(x.display, screen, scale);
    try {
      const page = await openIn(ctx.engine, browser, ctx.url, screen, zooming ? 1 : scale);
      // The pointer over the window: without a window manager the X focus
      // follows it, and the keys go there.
      await run('xdotool', ['mousemove', String(screen[0] >> 1), String(screen[1] - 60)],
                {DISPLAY: x.display});
      const where = `${screen.join('x')} at display scale ${scale * 100} %`;
      note(`${where}, zoom 100 %`, await settle(x, page));
      if (zooming) {
        for (const [keys, step] of engine.steps) note(`${where}, zoom ${step}`, await zoom(x, page, keys));
      }
      if (ctx.engine === 'webkit') await page.close();
    } finally {
      await close();
    }
  } finally {
    await x.close();
  }
  return {lines, blended};
}

async function sharpAtZoom(ctx) {
  const engine = kEngines[ctx.engine];
  // Side by side, each on its own X server.
  const runs = await Promise.all([
    tryOut(ctx, kLaptop, 1, true),
    ...engine.scales.map(([screen, scale]) => tryOut(ctx, screen, scale, false))]);
  const lines = runs.flatMap((one) => one.lines);
  const blended = runs.reduce((sum, one) => sum + one.blended, 0);
  if (process.env.KALENDRIX_ZOOM_REPORT) console.log(lines.map((l) => `      ${l}`).join('\n'));
  assert.strictEqual(blended, 0, `colours outside the palette:\n${lines.join('\n')}`);
}
sharpAtZoom.engines = ['chromium', 'firefox', 'webkit'];

module.exports = {zoomTests: {
  'glyphs are sharp at real zoom levels and display scales in a laptop\'s window': sharpAtZoom,
}};
