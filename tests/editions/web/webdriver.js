// A small W3C WebDriver client over HTTP, for WebKitWebDriver driving
// MiniBrowser: sessions as pages with the few calls the browser tests use
// (evaluate, $eval, the keyboard, click, reload, screenshot, waiting for a
// condition), named as puppeteer names them so that one test runs in every
// engine.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');

const kMiniBrowser = [
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/libexec/webkit2gtk-4.1/MiniBrowser',
];

function findMiniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  const found = kMiniBrowser.find((file) => fs.existsSync(file));
  if (!found) throw new Error('no MiniBrowser (install libwebkit2gtk-4.1-0; or set MINIBROWSER)');
  return found;
}

// The key names of puppeteer's keyboard as WebDriver's key code points.
const kKeys = {
  Cancel: '\uE001', Help: '\uE002', Backspace: '\uE003', Tab: '\uE004',
  Clear: '\uE005', Enter: '\uE006', NumpadEnter: '\uE007', Shift: '\uE008',
  Control: '\uE009', Alt: '\uE00A', Pause: '\uE00B', Escape: '\uE00C',
  ' ': ' ', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010',
  Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017',
  NumpadMultiply: '\uE024', NumpadAdd: '\uE025', NumpadSubtract: '\uE027',
  NumpadDecimal: '\uE028', NumpadDivide: '\uE029', Meta: '\uE03D',
};
for (let i = 0; i <= 9; ++i) kKeys[`Numpad${i}`] = String.fromCharCode(0xE01A + i);
for (let i = 1; i <= 12; ++i) kKeys[`F${i}`] = String.fromCharCode(0xE030 + i);

function keyValue(key) {
  if (kKeys[key] !== undefined) return kKeys[key];
  if ([...key].length === 1) return key;
  throw new Error(`no WebDriver key for ${key}`);
}

function request(port, method, path, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const headers = data === undefined ? {} :
        {'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data)};
    const call = http.request({host: '127.0.0.1', port, method, path, headers}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        let reply = {};
        try {
          reply = JSON.parse(Buffer.concat(chunks).toString() || '{}');
        } catch (error) {
          reject(new Error(`${method} ${path}: no JSON in the reply`));
          return;
        }
        if (response.statusCode >= 400 || (reply.value && reply.value.error)) {
          const {error, message} = reply.value || {};
          reject(new Error(`${method} ${path}: ${error || response.statusCode}: ${message || ''}`));
        } else {
          resolve(reply.value);
        }
      });
    });
    call.on('error', reject);
    if (data !== undefined) call.write(data);
    call.end();
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Runs a function of the page with JSON arguments and gives its result (a
// promise's too); an exception in the page is thrown here with its message.
const kEvaluate = `
  const done = arguments[arguments.length - 1];
  const [source, args] = arguments;
  Promise.resolve().then(() => (0, eval)('(' + source + ')')(...args)).then(
      (value) => done({value: value === undefined ? null : value}),
      (error) => done({error: String(error) + ' ' + String(error && error.stack)}));`;

class Keyboard {
  constructor(page) {
    this.page = page;
  }
  down(key) {
    return this.page.actions([{type: 'keyDown', value: keyValue(key)}]);
  }
  up(key) {
    return this.page.actions([{type: 'keyUp', value: keyValue(key)}]);
  }
  press(key) {
    const value = keyValue(key);
    return this.page.actions([{type: 'keyDown', value}, {type: 'keyUp', value}]);
  }
  type(text) {
    return this.page.actions([...text].flatMap((c) => [{type: 'keyDown', value: c},
                                                      {type: 'keyUp', value: c}]));
  }
}

// One session: one MiniBrowser window with its own data.
class Page {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
    this.keyboard = new Keyboard(this);
    driver.pages.add(this);
  }
  call(method, path, body) {
    return request(this.driver.port, method, `/session/${this.id}${path}`, body);
  }
  actions(keyActions) {
    return this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions: keyActions}]});
  }
  goto(url) {
    return this.call('POST', '/url', {url});
  }
  reload() {
    return this.call('POST', '/refresh', {});
  }
  async evaluate(fn, ...args) {
    // A function, or the source of one.
    const source = fn.toString();
    const result = await this.call('POST', '/execute/async', {script: kEvaluate, args: [source, args]});
    if (result.error !== undefined) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }
  $eval(selector, fn, ...args) {
    return this.evaluate(`(selector, source, ...args) =>
        (0, eval)('(' + source + ')')(document.querySelector(selector), ...args)`,
                         selector, fn.toString(), ...args);
  }
  addScriptTag({path}) {
    return this.evaluate((text) => {
      const script = document.createElement('script');
      script.textContent = text;
      document.head.append(script);
    }, fs.readFileSync(path, 'utf8'));
  }
  async click(selector) {
    const element = await this.call('POST', '/element', {using: 'css selector', value: selector});
    await this.call('POST', `/element/${Object.values(element)[0]}/click`, {});
  }
  // The window's outer size; the page's viewport is smaller by the
  // browser's tool bar.
  setWindowSize(width, height) {
    return this.call('POST', '/window/rect', {x: 0, y: 0, width, height});
  }
  async screenshot() {
    return this.call('GET', '/screenshot');
  }
  async waitForFunction(fn, {timeout = 15000} = {}, ...args) {
    const end = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(fn, ...args)) return;
      if (Date.now() > end) throw new Error(`not within ${timeout} ms`);
      await new Promise((resolve) => setImmediate(resolve));
    }
  }
  async close() {
    this.driver.pages.delete(this);
    await this.call('DELETE', '');
  }
}

// WebKitWebDriver on a free port, its browsers on `display` with `env`.
async function startWebDriver(display, env = {}) {
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const process_ = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {...process.env, ...env, DISPLAY: display}, stdio: ['ignore', 'ignore', 'pipe']});
    let stderr = '';
    process_.stderr.on('data', (chunk) => {
      stderr += chunk;
    });
    let gone = false;
    const exited = new Promise((resolve) => process_.once('exit', () => {
      gone = true;
      resolve();
    }));
    // Ready once it answers; gone if another process was listening on that
    // number first.
    const ready = (async () => {
      const end = Date.now() + 15000;
      while (!gone && Date.now() < end) {
        try {
          return await request(port, 'GET', '/status');
        } catch (error) {
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      }
      throw new Error(`WebKitWebDriver gave no answer on port ${port}: ${stderr}`);
    })();
    const first = await Promise.race([ready.then(() => 'ready'), exited.then(() => 'exited')]);
    if (first === 'ready') {
      const binary = findMiniBrowser();
      return {
        port,
        pages: new Set(),
        // The driver keeps one session at a time: a test that failed may
        // have left its page open.
        async closePages() {
          for (const page of this.pages) await page.close().catch(() => {});
        },
        // A session whose end was just asked for may still hold the
        // driver's one place for a moment: asked again until it is free.
        async newPage() {
          const end = Date.now() + 15000;
          for (;;) {
            try {
              const {sessionId} = await request(port, 'POST', '/session', {capabilities: {
                alwaysMatch: {'webkitgtk:browserOptions': {binary, args: ['--automation']}}}});
              return new Page(this, sessionId);
            } catch (error) {
              if (!/Maximum number of active sessions/.test(error.message) || Date.now() > end) throw error;
              await new Promise((resolve) => setTimeout(resolve, 20));
            }
          }
        },
        close: async () => {
          process_.kill();
          await exited;
        },
      };
    }
    if (attempt === 4) throw new Error(`WebKitWebDriver did not start: ${stderr}`);
  }
}

module.exports = {startWebDriver};
