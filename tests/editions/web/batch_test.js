// The core under wasm: the batch edition run by node with both streams
// redirected writes the same bytes, and ends with the same status, as the
// native build for a set of generated inputs.
'use strict';

const assert = require('assert');
const {spawnSync} = require('child_process');

// A small seeded generator, so that every run tries the same inputs.
function generator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (state * 1103515245 + 12345) >>> 0;
    return (state >>> 8) % n;
  };
}

function inputs() {
  const cases = [
    ['a computation and E', '1,31,2000\r3,1,2000\rE', {}],
    ['the next computation with n', '2,29,1996\r3,1,1996\rn12,31,1\r1,1,9999\re', {}],
    ['reversed dates', '3,1,2000\r1,31,2000\rE', {}],
    ['refused lines', '1,2\r1,2,3,4\rx,1,2000\r\r1,1,1\r1,1,1\rE', {}],
    ['overflowing numbers', '99999999999,1,1\r1,1,1\r1,1,1\rE', {}],
    ['edge numbers', '-1,-1,-1\r2147483647,2147483647,2147483647\rE', {}],
    ['fractions and exponents', '1.5,2.5,1e3\r&H10,&O7,1D2\rE', {}],
    ['spaces and signs', ' 1 , +2 , -3 \r  4,5,6\rE', {}],
    ['editing bytes', '12\b3,4\t,5\x1b1,1,2000\r1,2,2000\rE', {}],
    ['the break byte', '1,2\x03', {}],
    ['the bell byte and 253', '1,2\xfe\xfd,3\r1,1,1\rE', {}],
    ['line feeds only', '1,31,2000\n3,1,2000\n', {}],
    ['other reply keys', '1,1,2000\r1,2,2000\rxq\rN1,1,1\r1,1,1\rE', {}],
    ['a long line', `${'9'.repeat(300)}\r1,1,1\r1,1,1\rE`, {}],
    ['NO87 echoed', '1,1,2000\r1,2,2000\rE', {NO87: '   off'}],
    ['NO87 of spaces', '1,1,2000\r1,2,2000\rE', {NO87: '   '}],
    ['no87 in lower case', '1,1,2000\r1,2,2000\rE', {no87: 'x'}],
  ];
  // Random dialogues of dates, refusals and reply keys.
  const random = generator(20240601);
  const number = () => {
    switch (random(6)) {
      case 0: return String(random(13));
      case 1: return String(random(32));
      case 2: return String(random(10000));
      case 3: return `-${random(100)}`;
      case 4: return String(2147483640 + random(20));
      default: return `${random(100)}.${random(1000)}`;
    }
  };
  for (let i = 0; i < 30; ++i) {
    let text = '';
    const computations = 1 + random(3);
    for (let c = 0; c < computations; ++c) {
      if (random(4) === 0) text += `${number()},${number()}\r`;
      text += `${number()},${number()},${number()}\r`;
      text += `${number()},${number()},${number()}\r`;
      text += c + 1 < computations ? 'xN'.slice(random(2)) : 'E';
    }
    cases.push([`random dialogue ${i}`, text, {}]);
  }
  // The end of input at every byte of a session.
  const session = '1,31,2000\r3,1,2000\rN5\b6,7,8\r1,2\r9,10,11\rx';
  for (let end = 0; end < session.length; ++end) {
    cases.push([`the input ending after ${end} bytes`, session.slice(0, end), {}]);
  }
  return cases;
}

function run(command, args, input, env) {
  const result = spawnSync(command, args, {
    input: Buffer.from(input, 'latin1'),
    env,
    maxBuffer: 64 * 1024 * 1024,
  });
  if (result.error) throw result.error;
  return {stdout: result.stdout, status: result.status};
}

// Streams that fail: a full disk as standard output and a directory as
// standard input. Both editions say so on standard error and end with the
// same status.
function streamFaults(args) {
  const fs = require('fs');
  const os = require('os');
  const path = require('path');
  const input = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'kalendrix-')),
                          'in');
  fs.writeFileSync(input, '1,31,2000\r3,1,2000\rE'.repeat(2000), 'latin1');
  const failures = [];
  for (const [name, stdin, stdout] of [
           ['output to a full disk', input, '/dev/full'],
           ['a directory as input', '/', '/dev/null']]) {
    const statuses = [];
    for (const [command, commandArgs] of [
             [args.native, []],
             [process.execPath, [args.batch]]]) {
      const inFd = fs.openSync(stdin, 'r');
      const outFd = fs.openSync(stdout, 'w');
      const result = spawnSync(command, commandArgs,
                               {stdio: [inFd, outFd, 'pipe']});
      fs.closeSync(inFd);
      fs.closeSync(outFd);
      if (!result.stderr.toString().startsWith('kalendrix: cannot ')) {
        failures.push(`${name}: ${command} said ${
            JSON.stringify(result.stderr.toString())}`);
      }
      statuses.push(result.status);
    }
    if (statuses[0] !== statuses[1] || statuses[0] === 0) {
      failures.push(`${name}: statuses ${statuses}`);
    }
  }
  return failures;
}

function main() {
  const args = {};
  for (let i = 2; i < process.argv.length; i += 2) {
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  }
  let failed = 0;
  let bytes = 0;
  const cases = inputs();
  for (const [name, input, env] of cases) {
    try {
      const native = run(args.native, [], input, env);
      const wasm = run(process.execPath, [args.batch], input, env);
      assert.ok(native.stdout.length > 0 || input === '', 'the native run wrote');
      assert.strictEqual(wasm.status, native.status, 'the exit status');
      if (!wasm.stdout.equals(native.stdout)) {
        let at = 0;
        while (wasm.stdout[at] === native.stdout[at]) ++at;
        assert.fail(`the output differs from byte ${at} (native ${
            native.stdout.length} bytes, wasm ${wasm.stdout.length})`);
      }
      bytes += native.stdout.length;
    } catch (error) {
      ++failed;
      console.log(`FAIL  ${name}\n      ${error.message}`);
    }
  }
  for (const failure of streamFaults(args)) {
    ++failed;
    console.log(`FAIL  ${failure}`);
  }
  console.log(failed ? `${failed} of ${cases.length} batch comparisons failed` :
                       `all ${cases.length} batch runs byte-identical (${bytes} bytes)`);
  process.exit(failed ? 1 : 0);
}

main();
