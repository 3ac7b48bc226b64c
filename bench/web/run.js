// Figures of the browser edition: the size of the site, the time from
// navigation to the first screen in headless Chromium on a local server,
// the time per key (from its keydown until the program waits again, until
// the screen's DOM is updated, and until the frame that paints it: the
// first task after the next animation frame) and per drawn frame. Needs `make web` and the test packages
// (cd tests/editions/web && npm ci).
// With --compare DIR, the time from keydown to the first change of the
// screen's DOM, seen by a MutationObserver (so from outside the page's
// code), for the site and for the one in DIR (another build), in turns.
//   node bench/web/run.js [--site build-web/site] [--loads 21] [--rounds 10]
//                         [--compare DIR]
'use strict';

const fs = require('fs');
const path = require('path');
const {serve, launch, eventually} = require('../../tests/editions/web/support');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

async function main() {
  const args = {site: 'build-web/site', loads: '21', rounds: '10'};
  for (let i = 2; i < process.argv.length; i += 2) {
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  }
  // The site's files, those in its folders too (the page's scripts).
  const files = fs.readdirSync(args.site, {recursive: true}).sort()
      .filter((file) => fs.statSync(path.join(args.site, file)).isFile());
  let total = 0;
  console.log('site files:');
  for (const file of files) {
    const size = fs.statSync(path.join(args.site, file)).size;
    total += size;
    console.log(`  ${file.padEnd(20)} ${String(size).padStart(7)} bytes`);
  }
  const licence = fs.statSync(path.join(args.site, 'font-licence.txt')).size;
  console.log(`site size: ${total} bytes (${(total / 1024).toFixed(1)} KiB), ` +
              `${total - licence} bytes without the font's licence text`);

  const {server, url} = await serve(args.site);
  const {browser, close} = await launch();
  try {
    // Load to first screen: a fresh page each time, the browser's cache off,
    // so that every load fetches the whole site from the server.
    const loads = [];
    for (let i = 0; i < Number(args.loads); ++i) {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);
      await page.goto(url);
      await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                       'the first screen');
      loads.push(await page.evaluate(() => window.kalendrix.timings().firstScreen));
      await page.close();
    }
    console.log(`load to first screen: median ${median(loads).toFixed(1)} ms, ` +
                `min ${Math.min(...loads).toFixed(1)} ms, max ${
                    Math.max(...loads).toFixed(1)} ms (${loads.length} loads)`);

    // Time per key: whole computations typed key by key.
    const page = await browser.newPage();
    await page.goto(url);
    await eventually(page, () => window.kalendrix.idle, 'the first screen');
    const keys = [];
    for (let round = 0; round < Number(args.rounds); ++round) {
      for (const key of [...'12,31,1999', 'Enter', ...'3,1,2000', 'Enter', 'n']) {
        keys.push(key);
      }
    }
    for (const [i, key] of keys.entries()) {
      await page.keyboard.press(key);
      await eventually(page, (n) => window.kalendrix.idle &&
                       window.kalendrix.timings().paint.length > n, 'the next paint', 15000, i);
    }
    const timings = await page.evaluate(() => window.kalendrix.timings());
    const k = timings.keys;
    const f = timings.frames.slice(1);
    console.log(`time per key (keydown until the program waits again): median ${
        median(k).toFixed(3)} ms, 95th percentile ${
        percentile(k, 0.95).toFixed(3)} ms, max ${Math.max(...k).toFixed(3)} ms (${
        k.length} keys)`);
    const d = timings.dom;
    const p = timings.paint;
    console.log(`keydown to the screen's DOM updated: median ${
        median(d).toFixed(3)} ms, 95th percentile ${
        percentile(d, 0.95).toFixed(3)} ms (${d.length} keys)`);
    console.log(`keydown to paint (first task after the next frame): median ${
        median(p).toFixed(3)} ms, 95th percentile ${
        percentile(p, 0.95).toFixed(3)} ms (${p.length} keys)`);
    console.log(`time per drawn frame (changed rows only): median ${
        median(f).toFixed(3)} ms, 95th percentile ${
        percentile(f, 0.95).toFixed(3)} ms, max ${Math.max(...f).toFixed(3)} ms (${
        f.length} frames)`);
    await page.close();
    if (args.compare) await compare(browser, [url, (await serve(args.compare)).url],
                                    [args.site, args.compare]);
  } finally {
    await close();
    server.close();
  }
}

async function compare(browser, urls, names) {
  const times = urls.map(() => []);
  for (let round = 0; round < 4; ++round) {
    for (const [i, url] of urls.entries()) {
      const page = await browser.newPage();
      await page.goto(url);
      await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                       'the first screen');
      await page.evaluate(() => {
        window.benchTimes = [];
        let start = null;
        document.addEventListener('keydown', () => {
          start = performance.now();
        }, true);
        new MutationObserver(() => {
          if (start === null) return;
          window.benchTimes.push(performance.now() - start);
          start = null;
        }).observe(document.getElementById('screen'),
                   {subtree: true, childList: true, characterData: true});
      });
      for (const key of [...'12,31,1999', 'Enter', ...'3,1,2000', 'Enter', 'n']) {
        await page.keyboard.press(key);
        await eventually(page, () => window.kalendrix.idle, 'the next wait');
      }
      times[i].push(...await page.evaluate(() => window.benchTimes));
      await page.close();
    }
  }
  names.forEach((name, i) => console.log(
      `${name}: keydown to the screen's DOM changed (MutationObserver): median ${
          median(times[i]).toFixed(3)} ms (${times[i].length} keys)`));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
