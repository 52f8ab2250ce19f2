'use strict';
// A session from start to end: stopping on entry, exception stops with their message, pausing a
// tight loop, output in order, exit codes, and the engine ending on disconnect or terminate.
const test = require('node:test');
const assert = require('node:assert');
const t = require('./support/engine');

test.after(t.killAll);
const opts = { timeout: 120000 };

test('stopOnEntry stops before the first statement', opts, async () => {
  const dc = await t.connect();
  await t.launch(dc, 'main.vantra', { launch: { stopOnEntry: true } });
  const stop = await t.run(dc);
  assert.strictEqual(stop.event.reason, 'entry');
  assert.deepStrictEqual(t.stackOf(stop.frames), ['<chunk>:3']);
  await t.finish(dc);
});

const exceptionCases = [
  { filters: undefined, stops: [['exception', 'failed: outside', ['fail:3', '<chunk>:13']]] },
  { filters: ['uncaught'], stops: [['exception', 'failed: outside', ['fail:3', '<chunk>:13']]] },
  { filters: ['thrown'], stops: [['exception', 'failed: inside', ['fail:3', 'careful:7', '<chunk>:12']], ['exception', 'failed: outside', ['fail:3', '<chunk>:13']]] },
  { filters: [], stops: [] },
];
for (const c of exceptionCases) {
  test(`exception filters ${JSON.stringify(c.filters)} stop with the message where it was thrown`, opts, async () => {
    const dc = await t.connect();
    const launchOptions = c.filters ? { exceptions: c.filters } : {};
    await t.launch(dc, 'throws.vantra', launchOptions);
    let stderr = '';
    dc.on('output', (e) => { if (e.body.category === 'stderr') stderr += e.body.output; });
    const { kept, exited } = await t.eachStop(dc, (stop, frames) => [stop.reason, stop.text, t.stackOf(frames)]);
    assert.deepStrictEqual(kept, c.stops);
    assert.strictEqual(exited.exitCode, 1);
    assert.match(stderr, /Uncaught exception: failed: outside/);
    await t.finish(dc);
  });
}

test('pause stops a tight loop inside it, and the loop goes on after continue', opts, async () => {
  const dc = await t.connect();
  await t.startSpinning(dc);
  const counts = [];
  for (let round = 0; round < 3; round++) {
    await new Promise((r) => setTimeout(r, 300));  // let the loop run a while
    const started = Date.now();
    const stop = await t.stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }));
    const took = Date.now() - started;
    assert.strictEqual(stop.event.reason, 'pause');
    assert.ok(['<chunk>:4', '<chunk>:5'].includes(t.stackOf(stop.frames)[0]), t.stackOf(stop.frames)[0]);
    counts.push(Number((await dc.evaluateRequest({ expression: 'turns', frameId: stop.frames[0].id })).body.result));
    console.log(`pause answered in ${took} ms (with the test client's round trip)`);
    await dc.continueRequest({ threadId: 1 });
  }
  assert.ok(counts[0] < counts[1] && counts[1] < counts[2], `the loop ran between the pauses: ${counts}`);
  await t.finish(dc);
});

test('output events carry the program output in order, then its exit code', opts, async () => {
  const dc = await t.connect();
  await t.launch(dc, 'output.vantra');
  const events = [];
  dc.on('output', (e) => events.push(['output', e.body.category, e.body.output]));
  const exited = t.event(dc, 'exited');
  const terminated = t.event(dc, 'terminated');
  await dc.configurationDoneRequest();
  const code = (await exited).body.exitCode;
  await terminated;
  let expected = '';
  for (let i = 1; i <= 50; i++) expected += `line ${i}\n`;
  expected += 'no line end';
  assert.strictEqual(events.filter((e) => e[1] === 'stdout').map((e) => e[2]).join('').replace(/\r/g, ''), expected);
  assert.strictEqual(code, 3);
  await t.finish(dc);
});

test('disconnect while the program runs ends the engine', opts, async () => {
  const dc = await t.connect();
  await t.startSpinning(dc);
  await t.finish(dc);
});

test('disconnect while the program is stopped ends the engine', opts, async () => {
  const dc = await t.connect();
  await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'main.vantra', breakpoints: [{ line: 6 }] }] });
  await t.run(dc);
  await t.finish(dc);
});

test('terminate ends the program with a terminated event, then disconnect ends the engine', opts, async () => {
  const dc = await t.connect();
  await t.startSpinning(dc);
  const terminated = t.event(dc, 'terminated');
  await dc.terminateRequest({});
  await terminated;
  await assert.rejects(dc.pauseRequest({ threadId: 1 }), /ended|not/);
  await t.finish(dc);
});

test('a script with compile errors fails the launch with the error and its line', opts, async () => {
  const dc = await t.connect();
  await dc.initializeRequest();
  await assert.rejects(dc.launchRequest({ program: t.script('lib/broken.vantra') }), /broken\.vantra\(2\)/);
  await assert.rejects(dc.launchRequest({ program: t.script('no-such-file.vantra') }), /cannot open/);
  await t.finish(dc);
});

test('the windowed engine serves the same protocol', opts, async () => {
  const dc = await t.connect('WVRX.exe');
  await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'lib/helper.vantra', breakpoints: [{ line: 4 }] }] });
  const stop = await t.run(dc);
  assert.deepStrictEqual(t.stackOf(stop.frames), ['helperTwice:4', 'main:27']);
  let out = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') out += e.body.output; });
  const exited = t.event(dc, 'exited');
  await dc.continueRequest({ threadId: 1 });
  assert.strictEqual((await exited).body.exitCode, 7);
  assert.strictEqual(out.replace(/\r/g, ''), 'total 10 h 20 g -1\n');
  await t.finish(dc);
});
