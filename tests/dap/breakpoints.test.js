'use strict';
// Breakpoints as a peer sets them: in the main file and an included one, moved to the next line
// with code, with conditions and hit counts, and set while the program runs.
const test = require('node:test');
const assert = require('node:assert');
const t = require('./support/engine');

test.after(t.killAll);
const opts = { timeout: 120000 };

test('a breakpoint in the main file stops there, with the calls that led to it', opts, async () => {
  const dc = await t.connect();
  const [answers] = await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'main.vantra', breakpoints: [{ line: 6 }] }] });
  assert.deepStrictEqual(answers.map((b) => [b.verified, b.line]), [[true, 6]]);
  const stop = await t.run(dc);
  assert.strictEqual(stop.event.reason, 'breakpoint');
  assert.deepStrictEqual(stop.event.hitBreakpointIds, [answers[0].id]);
  assert.deepStrictEqual(t.stackOf(stop.frames), ['add:6', 'main:25']);
  assert.strictEqual(stop.frames[0].source.path.toLowerCase(), t.script('main.vantra').toLowerCase());
  assert.strictEqual(await t.finish(dc), 0);
});

test('a breakpoint in an included file stops in that file', opts, async () => {
  const dc = await t.connect();
  const [answers] = await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'lib/helper.vantra', breakpoints: [{ line: 3 }] }] });
  assert.deepStrictEqual(answers.map((b) => [b.verified, b.line]), [[true, 3]]);
  const stop = await t.run(dc);
  assert.strictEqual(stop.event.reason, 'breakpoint');
  assert.deepStrictEqual(t.stackOf(stop.frames), ['helperTwice:3', 'main:27']);
  assert.strictEqual(stop.frames[0].source.path.toLowerCase(), t.script('lib/helper.vantra').toLowerCase());
  assert.strictEqual(stop.frames[1].source.path.toLowerCase(), t.script('main.vantra').toLowerCase());
  await t.finish(dc);
});

test('breakpoints on lines without code move to the next line with code, or stay unverified', opts, async () => {
  const dc = await t.connect();
  const cases = [
    { asked: 4, verified: true, line: 6 },     // blank line and a declaration line before the body
    { asked: 9, verified: true, line: 11 },
    { asked: 1, verified: true, line: 3 },     // comment and include before the first statement
    { asked: 500, verified: false, line: 500 }, // past the end of the file
  ];
  const [answers] = await t.launch(dc, 'main.vantra', {
    breakpoints: [{ file: 'main.vantra', breakpoints: cases.map((c) => ({ line: c.asked })) }],
  });
  assert.deepStrictEqual(answers.map((b) => [b.verified, b.line]), cases.map((c) => [c.verified, c.line]));
  // The moved breakpoint stops where it was reported to be.
  const stop = await t.run(dc);
  assert.deepStrictEqual(t.stackOf(stop.frames)[0], '<chunk>:3');
  const next = await t.stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.deepStrictEqual(t.stackOf(next.frames)[0], 'add:6');
  await t.finish(dc);
});

test('a file that is not part of the program gets unverified breakpoints', opts, async () => {
  const dc = await t.connect();
  await t.launch(dc, 'main.vantra');
  const r = await dc.setBreakpointsRequest({ source: { path: t.script('values.vantra') }, breakpoints: [{ line: 3 }] });
  assert.strictEqual(r.body.breakpoints[0].verified, false);
  assert.match(r.body.breakpoints[0].message, /not a file of this program/);
  await t.finish(dc);
});

// add(a, b) is called with b = 0, 1, 2, 3, 4: each case lists b at every stop.
const conditions = [
  { condition: 'b == 3', stops: [3] },
  { condition: 'a > 2 && b != 4', stops: [3] },
  { hitCondition: '2', stops: [1] },
  { hitCondition: '>= 4', stops: [3, 4] },
  { hitCondition: '% 2', stops: [1, 3] },
  { condition: 'b > 0', hitCondition: '2', stops: [2] },
  { condition: 'nosuchname == 1', stops: [] },
];
for (const c of conditions) {
  test(`condition ${c.condition || '-'} with hit count ${c.hitCondition || '-'} stops at b = ${c.stops}`, opts, async () => {
    const dc = await t.connect();
    const bp = { line: 6 };
    if (c.condition) bp.condition = c.condition;
    if (c.hitCondition) bp.hitCondition = c.hitCondition;
    const [answers] = await t.launch(dc, 'main.vantra', { breakpoints: [{ file: 'main.vantra', breakpoints: [bp] }] });
    assert.strictEqual(answers[0].verified, true);
    const { kept } = await t.eachStop(dc, async (stop, frames) =>
      Number((await dc.evaluateRequest({ expression: 'b', frameId: frames[0].id })).body.result));
    assert.deepStrictEqual(kept, c.stops);
    await t.finish(dc);
  });
}

test('a condition that does not compile leaves the breakpoint unverified with the reason', opts, async () => {
  const dc = await t.connect();
  const [answers] = await t.launch(dc, 'main.vantra', {
    breakpoints: [{ file: 'main.vantra', breakpoints: [{ line: 6, condition: 'b ==' }, { line: 7, hitCondition: 'often' }] }],
  });
  assert.deepStrictEqual(answers.map((b) => b.verified), [false, false]);
  assert.match(answers[0].message, /condition/);
  assert.match(answers[1].message, /hit count/);
  await t.finish(dc);
});

test('a breakpoint set while the program runs takes effect, and clearing it lets the program go on', opts, async () => {
  const dc = await t.connect();
  await t.startSpinning(dc);
  const stop = await t.stopAfter(dc, () => dc.setBreakpointsRequest({ source: { path: t.script('spin.vantra') }, breakpoints: [{ line: 5 }] }));
  assert.strictEqual(stop.event.reason, 'breakpoint');
  assert.deepStrictEqual(t.stackOf(stop.frames), ['<chunk>:5']);
  await dc.setBreakpointsRequest({ source: { path: t.script('spin.vantra') }, breakpoints: [] });
  const first = Number((await dc.evaluateRequest({ expression: 'turns', frameId: stop.frames[0].id })).body.result);
  await dc.continueRequest({ threadId: 1 });
  await new Promise((r) => setTimeout(r, 300));  // let the loop run a while
  const paused = await t.stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }));
  assert.strictEqual(paused.event.reason, 'pause');
  const later = Number((await dc.evaluateRequest({ expression: 'turns', frameId: paused.frames[0].id })).body.result);
  assert.ok(later > first, `the loop went on after the breakpoint was cleared (${first} -> ${later})`);
  await t.finish(dc);
});
