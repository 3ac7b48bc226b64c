// The page's parts under node, each loaded as the page loads it, with a
// clock and the few elements they touch given by the test: what they do
// is then the same on any machine, at any speed.
//   node --test tests/editions/web/page_parts_test.js
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const vm = require('vm');

const kParts = path.join(__dirname, '../../../platform/web/site/page');

// Runs the page's part `file` in a fresh global of `globals`; gives the
// parts it made.
function loadPart(file, globals) {
  const context = vm.createContext({...globals});
  context.window = context;
  vm.runInContext(fs.readFileSync(path.join(kParts, file), 'utf8'), context,
                  {filename: file});
  return context.kalendrixPage;
}

// A clock that moves only when told; a timer fires `late` ms after its
// time, as on a loaded machine.
function testClock({late = 0} = {}) {
  const clock = {time: 0, timers: []};
  clock.now = () => clock.time;
  clock.after = (ms, then) => clock.timers.push({at: clock.time + ms + late, then});
  clock.advance = (to) => {
    for (;;) {
      clock.timers.sort((a, b) => a.at - b.at);
      if (!clock.timers.length || clock.timers[0].at > to) break;
      const timer = clock.timers.shift();
      clock.time = timer.at;
      timer.then();
    }
    clock.time = to;
  };
  return clock;
}

// An element with the classList, attributes and listeners that the parts
// use; `changes` records each class change with the clock's time.
function testElement(clock) {
  const classes = new Set();
  const listeners = {};
  const attributes = {};
  return {
    changes: [],
    classList: {
      add(name) {
        if (!classes.has(name)) this.owner.changes.push({on: name, at: clock.now()});
        classes.add(name);
      },
      remove(name) {
        if (classes.has(name)) this.owner.changes.push({off: name, at: clock.now()});
        classes.delete(name);
      },
      contains: (name) => classes.has(name),
    },
    setAttribute: (name, value) => {
      attributes[name] = value;
    },
    getAttribute: (name) => attributes[name],
    addEventListener: (type, listener) => {
      listeners[type] = listener;
    },
    dispatch: (type) => listeners[type]({type}),
    init() {
      this.classList.owner = this;
      return this;
    },
  }.init();
}

function testStorage(items = {}) {
  return {
    items,
    getItem: (key) => (key in items ? items[key] : null),
    setItem: (key, value) => {
      items[key] = String(value);
    },
  };
}

// The flashes the screen showed, as [start, end] pairs.
function flashesOf(screen) {
  const flashes = [];
  for (const change of screen.changes) {
    if (change.on === 'flash') flashes.push([change.at]);
    if (change.off === 'flash') flashes[flashes.length - 1].push(change.at);
  }
  return flashes;
}

function bellAt(times, {late = 0, storage = testStorage()} = {}) {
  const clock = testClock({late});
  let tones = 0;
  const audio = {
    currentTime: 0,
    destination: {},
    createOscillator: () => ({
      frequency: {},
      connect: (node) => node,
      start: () => ++tones,
      stop: () => {},
    }),
    createGain: () => ({gain: {}, connect: (node) => node}),
  };
  const {Bell} = loadPart('bell.js', {localStorage: storage, performance: {now: clock.now},
                                      setTimeout: () => assert.fail('the real timer')});
  const screen = testElement(clock);
  const mute = testElement(clock);
  const bell = new Bell(screen, mute, clock);
  bell.audio = audio;
  for (const time of times) {
    clock.advance(time);
    bell.ring();
  }
  clock.advance(Infinity);
  return {flashes: flashesOf(screen), tones: () => tones, bell, mute, storage};
}

const every = (step, until) => Array.from({length: Math.floor(until / step) + 1},
                                          (_, i) => i * step);

test('the bell counts the flashes the user sees', async (t) => {
  const cases = [
    {name: 'one bell', times: [0], starts: [0]},
    {name: 'bells while a flash shows make no new flash, nor a longer one',
     times: [0, 50, 99], starts: [0]},
    {name: 'a bell just after a flash is too close to be seen apart',
     times: [0, 150, 199, 200], starts: [0, 200]},
    {name: 'a held key (a bell each 33 ms): 3 flashes a second',
     times: every(33, 2000), starts: [0, 231, 462, 1056, 1287, 1518]},
    {name: 'a bell each 250 ms: no 4th flash in a second',
     times: every(250, 2000), starts: [0, 250, 500, 1250, 1500, 1750]},
    {name: 'a late timer: the flash ends late, and the border stays dark after it',
     times: [0, 250, 350, 400], late: 200, starts: [0, 400], ends: [300, 700]},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const {flashes, tones} = bellAt(c.times, {late: c.late});
      assert.deepStrictEqual(flashes.map(([start]) => start), c.starts);
      const ends = c.ends || c.starts.map((start) => start + 100);
      assert.deepStrictEqual(flashes.map(([, end]) => end), ends);
      for (let i = 3; i < flashes.length; ++i) {
        assert.ok(flashes[i][0] - flashes[i - 3][0] >= 1000, `4 flashes in a second: ${c.starts}`);
      }
      assert.strictEqual(tones(), flashes.length, 'a tone with each flash');
    });
  }
});

test('the mute is remembered and silences the tone, not the flash', () => {
  const storage = testStorage({'kalendrix-mute': '1'});
  const muted = bellAt([0, 500], {storage});
  assert.strictEqual(muted.mute.getAttribute('aria-pressed'), 'true');
  assert.strictEqual(muted.flashes.length, 2);
  assert.strictEqual(muted.tones(), 0);
  muted.mute.dispatch('click');
  assert.strictEqual(muted.mute.getAttribute('aria-pressed'), 'false');
  assert.strictEqual(storage.items['kalendrix-mute'], '0');
  assert.strictEqual(bellAt([0], {storage}).tones(), 1);
  // Without storage (a private window that refuses it) the bell still works.
  const refusing = {getItem: () => { throw new Error('no'); },
                    setItem: () => { throw new Error('no'); }};
  const unstored = bellAt([0], {storage: refusing});
  assert.strictEqual(unstored.mute.getAttribute('aria-pressed'), 'false');
  unstored.mute.dispatch('click');
  assert.strictEqual(unstored.mute.getAttribute('aria-pressed'), 'true');
});

// The input's field, with what it sends to a program that edits one line
// in insert mode: the line as the program then has it, and its cursor.
function fieldEdit(line, caret, value) {
  const clock = testClock();
  const field = {...testElement(clock), value: '', selectionStart: 0, selectionEnd: 0,
                 focus: () => {}};
  field.setSelectionRange = (start, end) => {
    field.selectionStart = start;
    field.selectionEnd = end;
  };
  const program = {text: [...line], cursor: caret};
  const run = {
    ready: true,
    exited: false,
    key(key) {
      if (key === 'ArrowLeft') --program.cursor;
      if (key === 'ArrowRight') ++program.cursor;
      if (key === 'Backspace') program.text.splice(--program.cursor, 1);
      return true;
    },
    type(text) {
      program.text.splice(program.cursor, 0, ...text);
      program.cursor += [...text].length;
    },
  };
  const {Input} = loadPart('input.js', {});
  const input = new Input({field, frame: testElement(clock), touchKeys: testElement(clock),
                           run: () => run, keyDown: () => {}});
  input.showLine(line, caret);
  assert.deepStrictEqual([field.value, field.selectionStart], [line, caret]);
  field.value = value;
  input.takeField();
  return {text: program.text.join(''), cursor: program.cursor};
}

test('what an input method changes in the field reaches the program at its caret', async (t) => {
  const line = '? 1,3,2000';
  const cases = [
    {name: 'text added at the end', caret: 10, value: '? 1,3,20001', cursor: 11},
    {name: 'text added at a caret inside', caret: 5, value: '? 1,31,2000', cursor: 6},
    {name: 'the same character added beside its twin', caret: 4, value: '? 1,,3,2000', cursor: 5},
    {name: 'a character deleted before the caret', caret: 5, value: '? 1,,2000', cursor: 4},
    {name: 'a word replaced before the caret (autocorrect)', caret: 10, value: '? 1,3,1999',
     cursor: 10},
    {name: 'text changed away from the caret', caret: 10, value: '? 7,3,2000', cursor: 3},
    {name: 'the whole line taken away', caret: 10, value: '', cursor: 0},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.deepStrictEqual(fieldEdit(line, c.caret, c.value),
                             {text: c.value, cursor: c.cursor});
    });
  }
});
