#!/usr/bin/env node
// Makes docs/browser.png, the README's picture of the browser edition:
// serves the built site, types one computation into the page in headless
// Chromium and saves the screen with the line below it.
//
//   make web && (cd tests/editions/web && npm ci) && node docs/browser-screenshot.js
//
// Takes the site from build-web/site, or from the directory given.
'use strict';

const path = require('path');
const {serve, launch, eventually} = require('../tests/editions/web/support');

async function main() {
  const site = process.argv[2] || path.join(__dirname, '..', 'build-web', 'site');
  const {server, url} = await serve(site);
  const {browser, close} = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 800, height: 520, deviceScaleFactor: 1});
    await page.goto(url);
    await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                     'the first screen');
    for (const key of [...'1,31,2000', 'Enter', ...'3,1,2000', 'Enter']) {
      await page.keyboard.press(key);
      await eventually(page, () => window.kalendrix.idle, 'the next wait');
    }
    const screen = await page.$('#screen');
    const out = path.join(__dirname, 'browser.png');
    await screen.screenshot({path: out});
    console.log(`wrote ${out}`);
  } finally {
    await close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
