'use strict';
// Every kind of step, across calls, returns and exceptions: each case stops on a breakpoint,
// takes its steps and lists where each one ended.
const test = require('node:test');
const assert = require('node:assert');
const t = require('./support/engine');

test.after(t.killAll);

const cases = [
  { name: 'step over a call stays in the caller', at: 25, steps: ['next', 'next', 'next'], expect: [['main:24'], ['main:25'], ['main:24']] },
  { name: 'step into a call enters it', at: 25, steps: ['stepIn', 'next'], expect: [['add:6', 'main:25'], ['add:7', 'main:25']] },
  { name: 'step out returns to the caller', at: 6, steps: ['stepOut'], expect: [['main:25']] },
  { name: 'step over a return lands in the caller', at: 7, steps: ['next'], expect: [['main:25']] },
  { name: 'step into an included function', at: 27, steps: ['stepIn'], expect: [['helperTwice:3', 'main:27']] },
  { name: 'step over a throw lands in the handler of a caller', at: 11, steps: ['next'], expect: [['guarded:19', 'main:28']] },
  { name: 'step out of a throwing function lands in the handler', at: 11, steps: ['stepOut'], expect: [['guarded:19', 'main:28']] },
  { name: 'step into a call that throws, through the handler and back', at: 28, steps: ['stepIn', 'stepIn', 'stepIn', 'next'],
    expect: [['guarded:17', 'main:28'], ['risky:11', 'guarded:17', 'main:28'], ['guarded:19', 'main:28'], ['main:29']] },
];

for (const c of cases) {
  test(c.name, { timeout: 120000 }, async () => {
    const dc = await t.connect();
    await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'main.vantra', breakpoints: [{ line: c.at }] }] });
    const first = await t.run(dc);
    assert.strictEqual(first.event.reason, 'breakpoint');
    // Without the breakpoint, so that a step that passes its line again still ends as a step.
    await dc.setBreakpointsRequest({ source: { path: t.script('main.vantra') }, breakpoints: [] });
    const seen = [];
    for (const step of c.steps) {
      const stop = await t.stopAfter(dc, () => dc.send(step, { threadId: 1 }));
      assert.strictEqual(stop.event.reason, 'step');
      seen.push(t.stackOf(stop.frames));
    }
    assert.deepStrictEqual(seen, c.expect);
    await t.finish(dc);
  });
}

test('stepping to the end of the program ends it with its exit code', { timeout: 120000 }, async () => {
  const dc = await t.connect();
  await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'main.vantra', breakpoints: [{ line: 30 }] }] });
  await t.run(dc);
  const exited = t.event(dc, 'exited');
  await dc.nextRequest({ threadId: 1 });
  assert.strictEqual((await exited).body.exitCode, 7);
  await t.finish(dc);
});

test('a step in a loop whose body is one line ends at its next pass', { timeout: 120000 }, async () => {
  const dc = await t.connect();
  await t.startSpinning(dc);
  const paused = await t.stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }));
  const turns = async (frames) => Number((await dc.evaluateRequest({ expression: 'turns', frameId: frames[0].id })).body.result);
  const seen = [await turns(paused.frames)];
  for (const step of ['next', 'next', 'stepIn']) {
    const stop = await t.stopAfter(dc, () => dc.send(step, { threadId: 1 }));
    assert.strictEqual(stop.event.reason, 'step');
    assert.deepStrictEqual(t.stackOf(stop.frames), ['<chunk>:5']);
    seen.push(await turns(stop.frames));
  }
  // Each step is one pass (the first may end the pass the pause interrupted).
  assert.ok(seen[1] - seen[0] <= 1 && seen[2] - seen[1] === 1 && seen[3] - seen[2] === 1, `turns ${seen}`);
  await t.finish(dc);
});
