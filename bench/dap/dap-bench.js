'use strict';
// Figures for the engines' debug adapter (see bench/README.md): run speed under the debugger,
// pause and step latency, a conditional breakpoint in a 100,000-pass loop.
// usage: node dap-bench.js <build-dir> [rounds] [speed|latency|loop]   (run-bench.sh sets up Wine and the display)
const cp = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { DebugClient } = require(path.join(__dirname, '../../tests/dap/node_modules/@vscode/debugadapter-testsupport'));

const build = path.resolve(process.argv[2] || path.join(__dirname, '../../build'));
const rounds = Number(process.argv[3] || 3);
const only = process.argv[4];  // speed, latency or loop: one part
const vrx = path.join(build, 'bin', 'VRX.exe');
const programs = ['fib', 'loop', 'strings', 'maps', 'sort', 'methods'];
const runtimeBench = path.join(__dirname, '../runtime');
const winPath = (p) => 'Z:' + path.resolve(p).replace(/\//g, '\\');

// A plain run: the CPU seconds bash's `time` reports for the whole process.
function plainCpu(script) {
  const out = cp.execFileSync('bash', ['-c', 'TIMEFORMAT="%U %S"; { time wine "$0" "$1" >/dev/null 2>&1; } 2>&1', vrx, winPath(script)]).toString();
  const [u, s] = out.trim().split(/\s+/).map(Number);
  return u + s;
}

function startEngine() {
  return new Promise((resolve, reject) => {
    const proc = cp.spawn('wine', [vrx, '--dap-port', '0']);
    let err = '';
    proc.stderr.on('data', (d) => {
      err += d;
      const m = /dap listening on 127\.0\.0\.1:(\d+)/.exec(err);
      if (m && !proc.port) { proc.port = Number(m[1]); resolve(proc); }
    });
    proc.on('error', reject);
  });
}

async function session(script, breakpoints, onStop) {
  const proc = await startEngine();
  const dc = new DebugClient('unused', 'unused', 'vantra');
  await dc.start(proc.port);
  const initialized = dc.waitForEvent('initialized');
  await dc.initializeRequest();
  await dc.launchRequest({ program: winPath(script) });
  await initialized;
  for (const b of breakpoints) await dc.setBreakpointsRequest({ source: { path: winPath(b.file) }, breakpoints: b.breakpoints });
  return { proc, dc };
}

// A run under the debugger to its end: CPU seconds of the engine process, and its output.
async function debugRun(script, breakpoints) {
  const { proc, dc } = await session(script, breakpoints);
  let output = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') output += e.body.output; });
  dc.on('stopped', () => dc.continueRequest({ threadId: 1 }));
  const exited = dc.waitForEvent('exited');
  await dc.configurationDoneRequest();
  await exited;
  const f = fs.readFileSync(`/proc/${proc.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const cpu = (Number(f[11]) + Number(f[12])) / 100;
  const ended = new Promise((r) => proc.on('exit', r));
  await dc.disconnectRequest({});
  await ended;
  return { cpu, output };
}

const best = (xs) => Math.min(...xs);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// Each program with a function it never calls, for breakpoints that are never reached.
function withUncalledFunction(name, dir) {
  const text = fs.readFileSync(path.join(runtimeBench, name + '.vantra'), 'utf8');
  const lines = text.split('\n').length;
  const file = path.join(dir, name + '.vantra');
  fs.writeFileSync(file, text + '\nfunction neverCalled(x) {\n  var y = x * 2;\n  y = y + 1;\n  return y;\n}\n');
  return { file, lines: [lines + 2, lines + 3, lines + 4] };
}

async function runSpeed(dir) {
  console.log('run speed: CPU seconds, best of ' + rounds + ', less an empty program run the same way');
  const empty = path.join(runtimeBench, 'empty.vantra');
  const plainEmpty = best(Array.from({ length: rounds }, () => plainCpu(empty)));
  const debugEmpty = [];
  for (let i = 0; i < rounds; i++) debugEmpty.push((await debugRun(empty, [])).cpu);
  const dEmpty = best(debugEmpty);
  const ratios = { none: [], uncalled: [] };
  for (const name of programs) {
    const p = withUncalledFunction(name, dir);
    const plain = [], none = [], uncalled = [];
    for (let i = 0; i < rounds; i++) {
      plain.push(plainCpu(p.file) - plainEmpty);
      none.push((await debugRun(p.file, [])).cpu - dEmpty);
      uncalled.push((await debugRun(p.file, [{ file: p.file, breakpoints: p.lines.map((line) => ({ line })) }])).cpu - dEmpty);
    }
    const [a, b, c] = [best(plain), best(none), best(uncalled)];
    ratios.none.push(a / b);
    ratios.uncalled.push(a / c);
    console.log(`  ${name.padEnd(8)} plain ${a.toFixed(3)}  debugger ${b.toFixed(3)} (${(a / b).toFixed(2)}x)  ` +
                `3 breakpoints in an uncalled function ${c.toFixed(3)} (${(a / c).toFixed(2)}x)`);
  }
  const geo = (xs) => Math.exp(xs.reduce((s, x) => s + Math.log(x), 0) / xs.length);
  console.log(`  speed against the plain run, geometric mean: no breakpoints ${geo(ratios.none).toFixed(2)}x (bar 0.95), ` +
              `breakpoints in uncalled functions ${geo(ratios.uncalled).toFixed(2)}x (bar 0.90)`);
}

// Time from a request to the stopped event it brings, at the client (an upper bound of the
// engine's own time: it adds two trips over the loopback).
async function latencies() {
  const spin = path.join(__dirname, '../../tests/dap/scripts/spin.vantra');
  const { proc, dc } = await session(spin, []);
  const running = dc.waitForEvent('output');
  await dc.configurationDoneRequest();
  await running;
  const pauses = [];
  for (let i = 0; i < 20; i++) {
    await new Promise((r) => setTimeout(r, 50));
    const stopped = dc.waitForEvent('stopped');
    const t0 = process.hrtime.bigint();
    await Promise.all([dc.pauseRequest({ threadId: 1 }), stopped]);
    pauses.push(Number(process.hrtime.bigint() - t0) / 1e6);
    if (i < 19) await dc.continueRequest({ threadId: 1 });
  }
  const steps = [];
  for (let i = 0; i < 40; i++) {
    const stopped = dc.waitForEvent('stopped');
    const t0 = process.hrtime.bigint();
    await Promise.all([dc.nextRequest({ threadId: 1 }), stopped]);
    steps.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  const ended = new Promise((r) => proc.on('exit', r));
  await dc.disconnectRequest({});
  await ended;
  console.log(`pause in a tight loop, request to stopped event: median ${median(pauses).toFixed(1)} ms, worst ${Math.max(...pauses).toFixed(1)} ms (bar 50)`);
  console.log(`step over one line, request to stopped event: median ${median(steps).toFixed(1)} ms, worst ${Math.max(...steps).toFixed(1)} ms (bar 5)`);
}

async function conditionalLoop() {
  const loop = path.join(__dirname, 'loop100k.vantra');
  const bp = (condition) => [{ file: loop, breakpoints: [{ line: 9, condition }] }];
  const cases = [['no breakpoint', []], ['condition never true', bp('i == -1')], ['condition true once', bp('i == 99999')]];
  const times = {};
  for (const [label, bps] of cases) {
    const seen = [];
    for (let i = 0; i < rounds + 2; i++) seen.push(Number((await debugRun(loop, bps)).output.trim()) * 1000);
    times[label] = best(seen);
  }
  const base = times['no breakpoint'];
  console.log('a breakpoint in a 100,000-pass loop (the loop timing itself, best of ' + (rounds + 2) + '):');
  for (const [label] of cases) console.log(`  ${label.padEnd(22)} ${times[label].toFixed(2)} ms (${(times[label] / base).toFixed(2)}x)`);
  console.log('  bar: true once at most 2x the loop without the breakpoint; "true once" includes the stop and the client\'s continue');
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dap-bench-'));
  try {
    if (!only || only === 'speed') await runSpeed(dir);
    if (!only || only === 'latency') await latencies();
    if (!only || only === 'loop') await conditionalLoop();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
