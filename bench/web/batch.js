// Figures of the batch edition under node against the native build, on a
// redirected input of N computations (bench/batch/make_input.py, or a file
// of your own), standard output to /dev/null unless another file is named:
// - the time of a whole run of each, side by side A B A B, as the median of
//   the pairs' ratios and the ratio of the medians;
// - node's own start (`node -e 0`) against the same native run, for scale;
// - where a run of the node edition spends its time, seen from inside the
//   process by a preload (node -r) in runs of its own: node's start until
//   the script, the script's start-up until its first read of standard
//   input, the run until node's exit event, and node's exit and the rest
//   (from the outside, the whole time less the other three).
// On a shared machine only the paired ratios mean much. Needs node and
// python3 (for the input), `make all` and `make web`.
//   node bench/web/batch.js [--native build/kalendrix]
//       [--batch build-web/kalendrix-batch.js]
//       [--computations 100000] [--input FILE] [--output /dev/null]
//       [--pairs 15] [--node PATH]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const root = path.join(__dirname, '..', '..');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle]
                           : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Runs argv[0] with the input and output files as its streams: the
// milliseconds from the start until it has been reaped, its status and
// what it said on standard error.
function timed(argv, input, output) {
  const inFd = fs.openSync(input, 'r');
  const outFd = fs.openSync(output, 'w');
  const start = process.hrtime.bigint();
  const result = spawnSync(argv[0], argv.slice(1),
                           {stdio: [inFd, outFd, 'pipe']});
  const end = process.hrtime.bigint();
  fs.closeSync(inFd);
  fs.closeSync(outFd);
  if (result.error) throw result.error;
  return {
    ms: Number(end - start) / 1e6,
    status: result.status,
    stderr: result.stderr.toString(),
  };
}

// The preload of the phase runs: it notes the time it runs at (node's own
// start done), the first read of standard input and node's exit event, on
// node's clock (from performance.timeOrigin, about the process's start), and
// prints them on standard error.
const preload = `
const {performance} = require('perf_hooks');
const fs = require('fs');
const marks = {preload: performance.now()};
const readSync = fs.readSync;
fs.readSync = function(fd, ...rest) {
  if (fd === 0 && marks.read === undefined) marks.read = performance.now();
  return readSync.call(this, fd, ...rest);
};
process.on('exit', () => {
  marks.exit = performance.now();
  process._rawDebug('kalendrix-phases ' + JSON.stringify(marks));
});
`;

function pairs(label, a, b, count, input, output) {
  timed(a, input, output);  // warm-up
  timed(b, input, output);
  const ratios = [];
  const aTimes = [];
  const bTimes = [];
  for (let i = 0; i < count; ++i) {
    const first = timed(a, input, output);
    const second = timed(b, input, output);
    if (first.status !== 0 || second.status !== 0) {
      throw new Error(`${label}: exit status ${first.status} and ${
          second.status}: ${first.stderr}${second.stderr}`);
    }
    aTimes.push(first.ms);
    bTimes.push(second.ms);
    ratios.push(first.ms / second.ms);
  }
  const sorted = [...ratios].sort((x, y) => x - y);
  console.log(`${label}: ${median(ratios).toFixed(2)}x, median of ${
      count} pairs (${sorted[0].toFixed(2)}x to ${
      sorted[sorted.length - 1].toFixed(2)}x); medians ${
      median(aTimes).toFixed(1)} ms and ${median(bTimes).toFixed(1)} ms (${
      (median(aTimes) / median(bTimes)).toFixed(2)}x)`);
}

function phases(nodePath, batch, count, input, output, preloadFile) {
  const rows = {start: [], startup: [], run: [], exit: [], whole: []};
  for (let i = 0; i < count; ++i) {
    const result = timed([nodePath, '-r', preloadFile, batch], input, output);
    const line = result.stderr.split('\n').find(
        (text) => text.startsWith('kalendrix-phases '));
    if (!line) throw new Error(`no phases: ${result.stderr}`);
    const marks = JSON.parse(line.slice('kalendrix-phases '.length));
    const read = marks.read === undefined ? marks.exit : marks.read;
    rows.start.push(marks.preload);
    rows.startup.push(read - marks.preload);
    rows.run.push(marks.exit - read);
    rows.whole.push(result.ms);
    rows.exit.push(result.ms - marks.exit);
  }
  const ms = (values) => `${median(values).toFixed(1)} ms`;
  console.log(`the node edition's run, medians of ${count} (with the preload):`);
  console.log(`  node's start until the script   ${ms(rows.start)}`);
  console.log(`  the script until its first read ${ms(rows.startup)}`);
  console.log(`  the run until node's exit event ${ms(rows.run)}`);
  console.log(`  the rest: exec, exit and wait   ${ms(rows.exit)}`);
  console.log(`  the whole run                   ${ms(rows.whole)}`);
}

function main() {
  const args = {
    native: path.join(root, 'build', 'kalendrix'),
    batch: path.join(root, 'build-web', 'kalendrix-batch.js'),
    computations: '100000',
    output: '/dev/null',
    pairs: '15',
    node: process.execPath,
  };
  for (let i = 2; i < process.argv.length; i += 2) {
    const name = process.argv[i].replace(/^--/, '');
    if (!(name in args) && name !== 'input') {
      throw new Error(`unknown option ${process.argv[i]}`);
    }
    args[name] = process.argv[i + 1];
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kalendrix-bench-'));
  let input = args.input;
  if (!input) {
    input = path.join(work, 'input');
    const made = spawnSync(
        'python3',
        [path.join(root, 'bench', 'batch', 'make_input.py'), args.computations],
        {stdio: ['ignore', fs.openSync(input, 'w'), 'inherit']});
    if (made.status !== 0) throw new Error('make_input.py failed');
  }
  const preloadFile = path.join(work, 'phases.js');
  fs.writeFileSync(preloadFile, preload);
  const count = Number(args.pairs);
  console.log(`input ${input} (${fs.statSync(input).size} bytes), output ${
      args.output}, node ${spawnSync(args.node, ['--version']).stdout
                               .toString().trim()}`);
  const native = [args.native];
  pairs('node batch edition / native', [args.node, args.batch], native, count,
        input, args.output);
  pairs('node -e 0 / the native run', [args.node, '-e', '0'], native, count,
        input, args.output);
  phases(args.node, args.batch, count, input, args.output, preloadFile);
  fs.rmSync(work, {recursive: true, force: true});
}

main();
