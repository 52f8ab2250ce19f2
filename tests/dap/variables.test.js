'use strict';
// What a stopped program shows: scopes, values of every kind (a structure that holds itself, a
// 100,000-element array read in pages, text beyond ASCII), watches by path, and changes.
const test = require('node:test');
const assert = require('node:assert');
const t = require('./support/engine');

test.after(t.killAll);
const opts = { timeout: 120000 };

// Stopped in show(item, times) of values.vantra, after `var local = item.value * times`.
async function stopInShow() {
  const dc = await t.connect();
  await t.launch(dc, 'values.vantra', { breakpoints: [{ file: 'values.vantra', breakpoints: [{ line: 15 }] }] });
  const stop = await t.run(dc);
  assert.deepStrictEqual(t.stackOf(stop.frames), ['show:15', '<chunk>:18']);
  return { dc, frameId: stop.frames[0].id };
}

function byName(vars) {
  const out = {};
  for (const v of vars) out[v.name] = v;
  return out;
}

test('scopes show arguments, locals and globals by name, with values of every kind', opts, async () => {
  const { dc, frameId } = await stopInShow();
  const args = byName(await t.scopeVariables(dc, frameId, 'Arguments'));
  assert.deepStrictEqual(Object.keys(args), ['item', 'times']);
  assert.strictEqual(args.times.value, '3');
  assert.strictEqual(args.item.type, 'CNode');
  assert.ok(args.item.variablesReference > 0);
  const locals = byName(await t.scopeVariables(dc, frameId, 'Locals'));
  assert.deepStrictEqual(Object.keys(locals), ['local']);
  assert.strictEqual(locals.local.value, '21');
  const globals = byName(await t.scopeVariables(dc, frameId, 'Globals'));
  assert.strictEqual(globals.greeting.value, '"Grüße, 世界 ✓"');
  assert.strictEqual(globals.big.indexedVariables, 100000);
  assert.strictEqual(globals.big.value, 'array[100000]');
  const data = byName((await dc.variablesRequest({ variablesReference: globals.data.variablesReference })).body.variables);
  const shown = {};
  for (const k of Object.keys(data)) shown[k] = [data[k].value, data[k].type];
  assert.deepStrictEqual(shown, {
    name: ['"Zoë"', 'string'], list: ['array[4]', 'array'], count: ['42', 'int'], money: ['12.50', 'money'],
    flag: ['true', 'bool'], none: ['null', 'null'],
  });
  const list = (await dc.variablesRequest({ variablesReference: data.list.variablesReference })).body.variables;
  assert.deepStrictEqual(list.map((v) => [v.name, v.value, v.evaluateName]), [
    ['[0]', '1', 'data.list[0]'], ['[1]', '2.5', 'data.list[1]'], ['[2]', '"three"', 'data.list[2]'], ['[3]', 'map[1]', 'data.list[3]'],
  ]);
  await t.finish(dc);
});

test('an object that holds itself expands to itself, as often as asked', opts, async () => {
  const { dc, frameId } = await stopInShow();
  const args = byName(await t.scopeVariables(dc, frameId, 'Arguments'));
  let ref = args.item.variablesReference;
  for (let depth = 0; depth < 5; depth++) {
    const fields = byName((await dc.variablesRequest({ variablesReference: ref })).body.variables);
    assert.strictEqual(fields.value.value, '7');
    assert.strictEqual(fields.next.variablesReference, args.item.variablesReference);
    ref = fields.next.variablesReference;
  }
  await t.finish(dc);
});

test('a 100,000-element array is read in pages', opts, async () => {
  const { dc, frameId } = await stopInShow();
  const globals = byName(await t.scopeVariables(dc, frameId, 'Globals'));
  const pages = [[0, 3], [50000, 2], [99998, 5]];
  const seen = [];
  for (const [start, count] of pages) {
    const r = await dc.variablesRequest({ variablesReference: globals.big.variablesReference, filter: 'indexed', start, count });
    seen.push(r.body.variables.map((v) => v.name + '=' + v.value));
  }
  assert.deepStrictEqual(seen, [['[0]=0', '[1]=2', '[2]=4'], ['[50000]=100000', '[50001]=100002'], ['[99998]=199996', '[99999]=199998']]);
  const named = await dc.variablesRequest({ variablesReference: globals.big.variablesReference, filter: 'named' });
  assert.deepStrictEqual(named.body.variables, []);
  await t.finish(dc);
});

const paths = [
  ['data.list[3].deep', '"yes"'],
  ['data["name"]', '"Zoë"'],
  ['item.next.next.value', '7'],
  ['big[12345]', '24690'],
  ['big.length', '100000'],
  ['greeting', '"Grüße, 世界 ✓"'],
  ['greeting[7]', '"世"'],
  ['item.value * times + 1', '22'],
  ['local == 21 && times != 2', 'true'],
  ['"a" + "b"', '"ab"'],
];
const failures = [
  ['data.missing', /no key/],
  ['nothere', /not a name/],
  ['big[100000]', /out of range/],
  ['times.value', /no member/],
  ['1 +', /missing/],
  ['local / 0', /division by zero/],
];

test('evaluate reads paths and small expressions in a frame, and says why one fails', opts, async () => {
  const { dc, frameId } = await stopInShow();
  const got = [];
  for (const [expression] of paths) got.push((await dc.evaluateRequest({ expression, frameId, context: 'watch' })).body.result);
  assert.deepStrictEqual(got, paths.map((p) => p[1]));
  for (const [expression, why] of failures) {
    await assert.rejects(dc.evaluateRequest({ expression, frameId, context: 'watch' }), why, expression);
  }
  // The caller's frame sees its own names, not the callee's.
  const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
  await assert.rejects(dc.evaluateRequest({ expression: 'local', frameId: frames[1].id }), /not a name/);
  assert.strictEqual((await dc.evaluateRequest({ expression: 'node.value', frameId: frames[1].id })).body.result, '7');
  await t.finish(dc);
});

test('setVariable changes locals, map entries and array elements, and the program sees it', opts, async () => {
  const { dc, frameId } = await stopInShow();
  const scopes = (await dc.scopesRequest({ frameId })).body.scopes;
  const localsRef = scopes.find((s) => s.name === 'Locals').variablesReference;
  const changed = await dc.setVariableRequest({ variablesReference: localsRef, name: 'local', value: '100' });
  assert.strictEqual(changed.body.value, '100');
  const globals = byName(await t.scopeVariables(dc, frameId, 'Globals'));
  const setCount = await dc.setVariableRequest({ variablesReference: globals.data.variablesReference, name: 'count', value: 'times * 14' });
  assert.strictEqual(setCount.body.value, '42');
  await dc.setVariableRequest({ variablesReference: globals.data.variablesReference, name: 'count', value: '43' });
  await dc.setVariableRequest({ variablesReference: globals.big.variablesReference, name: '[5]', value: '"five"' });
  assert.strictEqual((await dc.evaluateRequest({ expression: 'big[5]', frameId })).body.result, '"five"');
  await assert.rejects(dc.setVariableRequest({ variablesReference: localsRef, name: 'local', value: '1 +' }), /missing/);
  await assert.rejects(dc.setVariableRequest({ variablesReference: localsRef, name: 'nosuch', value: '1' }), /no variable/);
  let out = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') out += e.body.output; });
  const exited = t.event(dc, 'exited');
  await dc.continueRequest({ threadId: 1 });
  await exited;
  assert.strictEqual(out.replace(/\r/g, ''), '100\n43\n');
  await t.finish(dc);
});
