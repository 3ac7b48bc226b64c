// What the browser tests, the benchmark and the screenshot share: a static
// server for the site; Debian's Chromium and Firefox driven by
// puppeteer-core (CDP and WebDriver BiDi), and its WebKit through
// WebKitWebDriver (./webdriver.js); X servers of their own for the
// browsers that need a display.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {startWebDriver} = require('./webdriver');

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
// server would: no special headers. For the tests: `hook`, a script put
// first into each HTML page; `hold`, the files held back until release()
// is called; `broken`, the files served as a few bytes of nonsense.
// `failures` lists the requests answered with an error, and stop() ends
// the server and its open connections, as a network that has gone.
function serve(root, {hook, hold, broken} = {}) {
  root = path.resolve(root);
  const failures = [];
  const held = [];
  let holding = true;
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    const fail = (status) => {
      failures.push(`${status}: ${request.url}`);
      response.writeHead(status).end();
    };
    if (!file.startsWith(root + path.sep)) {
      fail(403);
      return;
    }
    const answer = () => fs.readFile(file, (error, data) => {
      if (error) {
        fail(404);
        return;
      }
      const type = kTypes[path.extname(file)] || 'application/octet-stream';
      if (broken && broken.test(name)) data = Buffer.from('broken');
      if (hook && type.startsWith('text/html')) {
        data = Buffer.from(data.toString().replace(
            '<head>', () => `<head><script>${hook}</script>`));
      }
      response.writeHead(200, {'Content-Type': type});
      response.end(data);
    });
    if (hold && holding && hold.test(name)) {
      held.push(answer);
    } else {
      answer();
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
  });
  const release = () => {
    holding = false;
    for (const answer of held.splice(0)) answer();
  };
  const stop = () => new Promise((resolve) => {
    server.close(resolve);
    for (const socket of sockets) socket.destroy();
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({server, url: `http://127.0.0.1:${server.address().port}/`, failures,
               release, stop, held: () => held.length});
    });
  });
}

// An X server of its own on a free display, for the browsers that run
// with a window.
async function startXvfb({width = 1366, height = 768} = {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`,
                              '-nolisten', 'tcp', '-noreset'],
                     {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
  let stderr = '';
  xvfb.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => xvfb.once('exit', resolve));
  const display = await Promise.race([
    new Promise((resolve) => {
      let text = '';
      xvfb.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(`:${text.trim()}`);
      });
    }),
    exited.then(() => {
      throw new Error(`Xvfb did not start: ${stderr}`);
    }),
  ]);
  return {
    display,
    close: async () => {
      xvfb.kill();
      await exited;
    },
  };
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

function findFirefox() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const file of ['/usr/bin/firefox-esr', '/usr/bin/firefox']) {
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no firefox-esr (set FIREFOX to its path)');
}

// A browser with a fresh profile and nothing that reaches out to the
// network: Chromium (the default) or Firefox through puppeteer, headless
// unless a `display` is given; WebKit always on a display, its own X server
// unless one is given. Chromium's sandbox is left out only where it cannot
// run, as root. `prefs` are Firefox's preferences, `args` more arguments,
// `env` more of WebKit's environment.
async function launch({engine = 'chromium', display, prefs = {}, args: more = [], env: moreEnv = {}} = {}) {
  if (engine === 'webkit') {
    const x = display ? null : await startXvfb();
    const driver = await startWebDriver(display || x.display, moreEnv);
    return {browser: driver, close: async () => {
      await driver.close();
      if (x) await x.close();
    }};
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `kalendrix-${engine}-`));
  const env = display ? {...process.env, DISPLAY: display} : process.env;
  let browser;
  if (engine === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: findFirefox(), headless: !display, env,
      userDataDir: profile, args: more, defaultViewport: display ? null : undefined,
      extraPrefsFirefox: {
        'browser.shell.checkDefaultBrowser': false, 'app.update.enabled': false,
        'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
        'extensions.getAddons.cache.enabled': false, 'datareporting.policy.dataSubmissionEnabled': false,
        ...prefs,
      },
    });
  } else {
    const args = [
      '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update',
      '--disable-sync', `--user-data-dir=${profile}`, ...more,
    ];
    if (!display) args.unshift('--headless');
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: findChromium(), headless: !display, args, env,
      ignoreDefaultArgs: ['--user-data-dir'], defaultViewport: display ? null : undefined,
    });
  }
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

module.exports = {serve, startXvfb, launch, eventually, snapshot};
