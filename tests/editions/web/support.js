// What the browser tests, the benchmark and the screenshot share: a static
// server for the site, and Debian's Chromium in headless mode, driven by
// puppeteer-core.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of `root` on 127.0.0.1 at a free port, as any static
// server would: no special headers.
function serve(root) {
  root = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      });
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({server, url: `http://127.0.0.1:${server.address().port}/`});
    });
  });
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (error) {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

// Headless Chromium with a fresh profile and nothing that reaches out to
// the network; the sandbox is left out only where it cannot run, as root.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kalendrix-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    ignoreDefaultArgs: ['--user-data-dir'],
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// Polls `predicate` (called with `args`) in the page until it holds,
// against a generous deadline.
async function eventually(page, predicate, what, timeoutMs = 15000, ...args) {
  try {
    await page.waitForFunction(predicate, {timeout: timeoutMs, polling: 5}, ...args);
  } catch (error) {
    throw new Error(`timed out waiting for ${what} (${error.message})`);
  }
}

// The page's screen, as the tests compare it.
function snapshot(page) {
  return page.evaluate(() => {
    const k = window.kalendrix;
    const attributes = [];
    for (let row = 1; row <= 25; ++row) {
      const line = [];
      for (let col = 1; col <= 80; ++col) line.push(k.attribute(row, col));
      attributes.push(line);
    }
    return {rows: k.text(), attributes, cursor: k.cursor};
  });
}

module.exports = {serve, launch, eventually, snapshot};
