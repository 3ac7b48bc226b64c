// The page as a screen reader meets it, through the desktop's accessibility
// bus (AT-SPI): a real Chromium and a real Firefox under Xvfb, on a session
// bus of the test's own, and python3-pyatspi's listener (atspi_listen.py) reading what the
// live regions announce and what the field "Type to Kalendrix" tells (text
// typed and deleted, the caret, the focus), step by step. Each step waits
// for its events against a deadline.
//   node tests/editions/web/atspi_test.js --site build-web/site [--engines chromium,firefox]
'use strict';

const assert = require('assert');
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const {serve, startXvfb, launch, eventually} = require('./support');

const kField = 'Type to Kalendrix';
const kDeadlineMs = 15000;

// The listener's events as they come; `waitFor` resolves when one after
// `from` that was not yet matched fits `test`.
class Events {
  constructor(stream) {
    this.list = [];
    this.used = new Set();
    this.waiting = [];
    readline.createInterface({input: stream}).on('line', (line) => {
      this.list.push(JSON.parse(line));
      this.check();
    });
  }

  check() {
    for (const wait of [...this.waiting]) {
      const at = this.list.findIndex((event, i) => i >= wait.from && !this.used.has(i) &&
                                                   wait.test(event));
      if (at < 0) continue;
      this.used.add(at);
      this.waiting.splice(this.waiting.indexOf(wait), 1);
      clearTimeout(wait.timer);
      wait.resolve(this.list[at]);
    }
  }

  waitFor(from, test, what) {
    return new Promise((resolve, reject) => {
      const wait = {from, test, resolve};
      wait.timer = setTimeout(() => {
        this.waiting.splice(this.waiting.indexOf(wait), 1);
        const seen = this.list.slice(from).map((e) =>
          `${e.type} ${e.role} "${e.name}" ${e.live || ''} ${JSON.stringify(e.data)}`);
        reject(new Error(`no event of ${what} (seen: ${seen.join('; ') || 'none'})`));
      }, kDeadlineMs);
      this.waiting.push(wait);
      this.check();
    });
  }
}

// What a step is to make a screen reader hear.
const live = (pattern, politeness) => ({
  what: `the ${politeness} announcement ${pattern}`,
  test: (e) => /^object:text-changed:insert\b/.test(e.type) && e.live === politeness &&
               pattern.test(e.data || ''),
});
const inField = (kind, data) => ({
  what: `the field's ${kind} of ${JSON.stringify(data)}`,
  test: (e) => e.type === `object:text-changed:${kind}` && e.role === 'entry' &&
               e.name === kField && e.data === data,
});
const caret = (offset) => ({
  what: `the field's caret at ${offset}`,
  test: (e) => e.type === 'object:text-caret-moved' && e.role === 'entry' &&
               e.name === kField && e.detail1 === offset,
});
const focused = (role, name) => ({
  what: `the focus on the ${role} "${name}"`,
  test: (e) => e.type === 'object:state-changed:focused' && e.detail1 === 1 &&
               e.role === role && e.name === name,
});
// The field's text and caret as the last event from it left them.
const fieldAt = (text, offset) => ({
  what: `the field holding ${JSON.stringify(text)} with its caret at ${offset}`,
  test: (e) => e.role === 'entry' && e.name === kField && e.text === text &&
               e.caret === offset,
});

const kIndent = ' '.repeat(14);
const kStart = `${kIndent}Starting Date :  ? `;
const kEnd = `${kIndent}Ending Date :    ? `;
const typed = (text) => [...text].map((c) => ({keys: [c], hear: [inField('insert', c)]}));

// Each step: the keys pressed, and what is heard after them.
const kSteps = [
  {what: 'the load', hear: [live(/^\*\*\* KALENDRIX[^]*\nStarting Date : \?$/, 'polite'),
                            focused('entry', kField), fieldAt(kStart, kStart.length)]},
  ...typed('1,2'),
  {what: 'a short line refused', keys: ['Enter'],
   hear: [live(/^Starting Date : \? 1,2\nRedo from start\n\?$/, 'assertive')]},
  ...typed('5'),
  {what: 'refused again', keys: ['Enter'],
   hear: [live(/^\? 5\nRedo from start\n\?$/, 'assertive')]},
  {what: 'the start date', keys: [...'1,31,2000', 'Enter'],
   hear: [live(/^\? 1,31,2000\nEnding Date : \?$/, 'polite'), fieldAt(kEnd, kEnd.length)]},
  {what: 'the result', keys: [...'3,1,2000', 'Enter'],
   hear: [live(/^Ending Date : \? 3,1,2000\n1 \/ 31 \/ 2000 ---> 3 \/ 1 \/ 2000 :\nTotal Time = 30 Days = \.082 Years = 720 Hours\n[^]*\n\(N\)ext or \(E\)xit \?$/, 'polite')]},
  {what: 'a wrong key', keys: ['x'],
   hear: [live(/^N OR E ONLY ! Select again \.\.\.\n\(N\)ext or \(E\)xit \?$/, 'assertive')]},
  {what: 'the same wrong key again', keys: ['x'],
   hear: [live(/^N OR E ONLY ! Select again \.\.\.\n\(N\)ext or \(E\)xit \?$/, 'assertive')]},
  {what: 'N', keys: ['n'], hear: [live(/^Starting Date : \?$/, 'polite'),
                                  fieldAt(kStart, kStart.length)]},
  ...typed('1,3'),
  {what: 'Left', keys: ['ArrowLeft'], hear: [caret(kStart.length + 2)]},
  {what: 'Backspace', keys: ['Backspace'], hear: [inField('delete', ','),
                                                  fieldAt(`${kStart}13`, kStart.length + 1)]},
  {what: 'the break', keys: ['Control+c'],
   hear: [live(/^Starting Date : \? 13\*Break\*\nHit any key to return to system$/, 'polite')]},
  {what: 'the end', keys: ['x'], hear: [live(/Kalendrix has ended\.$/, 'polite'),
                                        focused('push button', 'Run again')]},
  {what: 'run again', keys: ['Enter'], hear: [focused('entry', kField),
                                              live(/^\*\*\* KALENDRIX[^]*Starting Date : \?$/, 'polite')]},
  ...typed('7'),
];

async function press(page, key) {
  const keys = key.split('+');
  const last = keys.pop();
  for (const mod of keys) await page.keyboard.down(mod);
  await page.keyboard.press(last);
  for (const mod of keys.reverse()) await page.keyboard.up(mod);
}

// What is to be stopped if the test itself is stopped: each stop runs once,
// the latest first.
const stops = [];
function stopping(stop) {
  const once = async () => {
    const at = stops.indexOf(once);
    if (at < 0) return;
    stops.splice(at, 1);
    await stop();
  };
  stops.push(once);
  return once;
}
async function stopAll() {
  while (stops.length) await stops[stops.length - 1]().catch(() => {});
}

async function main() {
  const args = {};
  for (let i = 2; i < process.argv.length; i += 2) {
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  }
  const x = await startXvfb();
  const closeX = stopping(() => x.close());
  // What a desktop with a screen reader tells its programs: accessibility
  // is on.
  process.env.ACCESSIBILITY_ENABLED = '1';
  process.env.GNOME_ACCESSIBILITY = '1';
  // The accessibility bus, started by the session bus, and told that a
  // screen reader listens.
  execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                             'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status',
                             'string:IsEnabled', 'variant:boolean:true'], {stdio: 'ignore'});
  const listener = spawn('/usr/bin/python3', [path.join(__dirname, 'atspi_listen.py')],
                         {stdio: ['ignore', 'pipe', 'inherit'], env: {...process.env, DISPLAY: x.display}});
  const stopListener = stopping(() => listener.kill());
  const events = new Events(listener.stdout);
  await events.waitFor(0, (e) => e.type === 'ready', 'the listener');
  const server = await serve(args.site);
  const stopServer = stopping(() => server.stop());
  // Each browser in turn, so that the events are the one browser's.
  let failed = 0;
  let count = 0;
  try {
    for (const engine of (args.engines || 'chromium,firefox').split(',')) {
      const results = await runEngine(engine, x.display, server.url, events);
      count += results.length;
      failed += results.filter((ok) => !ok).length;
    }
  } finally {
    await stopServer();
    await stopListener();
    await closeX();
  }
  console.log(`${count - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// The steps in one browser, which opens the page as its first tab (the
// page then has the focus, not the address bar); gives each step's result.
async function runEngine(engine, display, address, events) {
  let from = events.list.length;
  // Chromium tells the accessibility bus all that a screen reader uses
  // only when asked to.
  const {browser, close: closeBrowser} = await launch({
    engine, display,
    args: engine === 'chromium' ? ['--force-renderer-accessibility', address] : [address],
  });
  const close = stopping(closeBrowser);
  const results = [];
  try {
    const page = (await browser.pages())[0];
    // The browser's window gets the X input focus, as a window manager
    // would give it: a browser tells focus changes only in its active
    // window.
    const env = {...process.env, DISPLAY: display};
    const windows = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--class', engine],
                                 {env, encoding: 'utf8'});
    execFileSync('xdotool', ['windowfocus', '--sync', windows.trim().split('\n').pop()], {env});
    for (const step of kSteps) {
      const what = `${engine.padEnd(8)} ${step.what || `typing ${JSON.stringify(step.keys.join(''))}`}`;
      try {
        if (step.keys) {
          from = events.list.length;
          for (const key of step.keys) {
            await press(page, key);
            await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                             `the program to wait after ${key}`);
          }
        } else {
          await eventually(page, () => window.kalendrix && window.kalendrix.idle,
                           'the first screen');
        }
        await Promise.all(step.hear.map((one) => events.waitFor(from, one.test, one.what)));
        console.log(`ok    ${what}`);
        results.push(true);
      } catch (error) {
        console.log(`FAIL  ${what}\n      ${error.message}`);
        results.push(false);
      }
    }
  } finally {
    await close();
  }
  return results;
}

if (process.env.KALENDRIX_ATSPI_BUS) {
  // Stopped (its standard input closed by the test that started it, or a
  // signal), it stops what it started, and the bus then ends as usual.
  const stop = async () => {
    await stopAll();
    process.exit(1);
  };
  process.stdin.on('end', stop);
  process.stdin.resume();
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, stop);
  main().catch(async (error) => {
    console.error(error);
    await stopAll();
    process.exit(1);
  });
} else {
  // On a session bus of its own, which ends with the test: its
  // accessibility bus and listeners meet no other run's.
  // The accessibility bus's socket goes in the runtime folder: one of the
  // run's own. The buses' own notes on standard error (as root, an fd
  // limit they cannot raise; each service they start) are left out.
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), 'kalendrix-atspi-'));
  const child = spawn('dbus-run-session', ['--', process.execPath, __filename,
                                           ...process.argv.slice(2)],
                      {stdio: ['pipe', 'pipe', 'pipe'],
                       env: {...process.env, KALENDRIX_ATSPI_BUS: '1',
                             XDG_RUNTIME_DIR: runtime}});
  const kBusNote = /^(dbus-daemon\[\d+\]|SpiRegistry daemon is running)/;
  readline.createInterface({input: child.stdout}).on('line', (line) => {
    if (!kBusNote.test(line)) console.log(line);
  });
  readline.createInterface({input: child.stderr}).on('line', (line) => {
    if (!kBusNote.test(line)) console.error(line);
  });
  // A stop of the test (a time limit, Ctrl-C) stops the run on the bus
  // through its standard input; the bus itself ends when that run ends.
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(signal, () => child.stdin.end());
  }
  child.on('close', (code) => {
    fs.rmSync(runtime, {recursive: true, force: true});
    process.exit(code === null ? 1 : code);
  });
}
