'use strict';
// Starts the real engine under Wine with its debug adapter on a loopback port and connects the
// published protocol test client to it, as an editor would.
const cp = require('child_process');
const path = require('path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const build = process.env.VT_BUILD_DIR;
if (!build) throw new Error('VT_BUILD_DIR must name the build folder (run through run-tests.sh)');
const scripts = path.join(__dirname, '..', 'scripts');

// The path Wine gives a file of this machine (its root is drive Z).
function winPath(p) {
  return 'Z:' + path.resolve(p).replace(/\//g, '\\');
}
function script(name) {
  return winPath(path.join(scripts, name));
}

const running = new Set();

// Resolves once the engine (VRX.exe unless named) has said where it listens. A start that says
// nothing for 20 s is ended and made again (twice at most): under load, Wine now and then stalls
// a new process before it runs any of its code, which is no fault of the engine's.
function startEngine(args, exe, attempt) {
  const tries = attempt || 1;
  return new Promise((resolve, reject) => {
    const engineExe = path.join(build, 'bin', exe || 'VRX.exe');
    const proc = cp.spawn('wine', [engineExe, ...(args || ['--dap-port', '0'])], { stdio: ['pipe', 'pipe', 'pipe'] });
    running.add(proc);
    let stderr = '';
    const exited = new Promise((done) => proc.on('exit', (code) => { running.delete(proc); done(code); }));
    const timer = setTimeout(() => {
      if (stderr === '' && tries < 3) {
        proc.kill('SIGKILL');
        startEngine(args, exe, tries + 1).then(resolve, reject);
        return;
      }
      reject(new Error('the engine never said where it listens: ' + stderr));
    }, 20000);
    proc.stderr.on('data', (d) => {
      stderr += d.toString();
      const m = /dap listening on 127\.0\.0\.1:(\d+)/.exec(stderr);
      if (m && !proc.port) {
        proc.port = Number(m[1]);
        clearTimeout(timer);
        resolve({ proc, port: proc.port, exited, stderr: () => stderr });
      }
    });
    proc.on('error', reject);
  });
}

// Ends whatever a failed test left running.
function killAll() {
  for (const p of running) p.kill('SIGKILL');
}

async function connect(exe) {
  const engine = await startEngine(null, exe);
  const dc = new DebugClient('unused', 'unused', 'vantra');
  await dc.start(engine.port);
  dc.engine = engine;
  return dc;
}

// In server mode the client waits without limit: every wait of a test gets one here.
function within(ms, promise, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('timed out waiting for ' + what)), ms); }),
  ]).finally(() => clearTimeout(timer));
}

function event(dc, name, ms) {
  return within(ms || 30000, dc.waitForEvent(name), 'the ' + name + ' event');
}

// initialize, launch, then the breakpoints of each file: [{ file, breakpoints: [{ line, ... }] }].
// Answers the breakpoints each file got.
async function launch(dc, program, options) {
  const o = options || {};
  const initialized = event(dc, 'initialized');
  await dc.initializeRequest();
  await dc.launchRequest(Object.assign({ program: script(program) }, o.launch || {}));
  await initialized;
  const answers = [];
  for (const b of o.breakpoints || []) {
    const r = await dc.setBreakpointsRequest({ source: { path: script(b.file) }, breakpoints: b.breakpoints });
    answers.push(r.body.breakpoints);
  }
  if (o.exceptions) await dc.setExceptionBreakpointsRequest({ filters: o.exceptions });
  return answers;
}

// Sends a request that lets the program go, and answers the stop that follows with its frames.
async function stopAfter(dc, request) {
  const stopped = event(dc, 'stopped');
  await request();
  const ev = await stopped;
  const trace = await dc.stackTraceRequest({ threadId: ev.body.threadId });
  return { event: ev.body, frames: trace.body.stackFrames };
}

function run(dc) {
  return stopAfter(dc, () => dc.configurationDoneRequest());
}

// Starts the program and goes on after every stop until it ends. onStop(stoppedBody, frames)
// answers what to keep of each stop; resolves with what was kept and the exited event's body.
async function eachStop(dc, onStop) {
  const exited = event(dc, 'exited');
  const kept = [];
  let request = () => dc.configurationDoneRequest();
  for (;;) {
    const stopped = dc.waitForEvent('stopped').then((e) => ({ stopped: e }));
    await request();
    const what = await within(30000, Promise.race([stopped, exited.then((e) => ({ exited: e }))]), 'a stop or the end');
    if (what.exited) return { kept, exited: what.exited.body };
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    kept.push(await onStop(what.stopped.body, frames));
    request = () => dc.continueRequest({ threadId: 1 });
  }
}

// Launches spin.vantra, starts it and waits until its endless loop runs.
async function startSpinning(dc) {
  await launch(dc, 'spin.vantra');
  const spinning = event(dc, 'output');
  await dc.configurationDoneRequest();
  await spinning;
}

// Every frame as "name:line" (label frames as their name), for comparing whole stacks.
function stackOf(frames) {
  return frames.map((f) => (f.source ? f.name + ':' + f.line : f.name));
}

async function scopeVariables(dc, frameId, scopeName) {
  const scopes = (await dc.scopesRequest({ frameId })).body.scopes;
  const scope = scopes.find((s) => s.name === scopeName);
  if (!scope) throw new Error('no scope ' + scopeName);
  return (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
}

// Disconnects and waits for the engine to end by itself.
async function finish(dc) {
  await within(20000, dc.disconnectRequest({}), 'the disconnect answer');
  const code = await within(30000, dc.engine.exited, 'the engine to end');
  return code;
}

module.exports = {
  connect, startEngine, killAll, within, event, launch, run, stopAfter, eachStop, startSpinning, stackOf, scopeVariables, finish,
  script, winPath,
};
