'use strict';
// An inner function's frame is named after its function, and a variable that it shares with
// that function shows, evaluates and changes as its value, not as the cell that holds it.
const test = require('node:test');
const assert = require('node:assert');
const t = require('./support/engine');

test.after(t.killAll);
const opts = { timeout: 120000 };

test('a shared variable reads and changes by value in the frame of the function around it', opts, async () => {
  const dc = await t.connect();
  await t.launch(dc, 'inner.vantra', { breakpoints: [{ file: 'inner.vantra', breakpoints: [{ line: 6 }] }] });
  const stop = await t.run(dc);
  assert.deepStrictEqual(t.stackOf(stop.frames), ['counter.step:6', 'counter:8', '<chunk>:12']);
  const outer = stop.frames[1].id;
  const locals = await t.scopeVariables(dc, outer, 'Locals');
  const count = locals.find((v) => v.name === 'count');
  assert.ok(count, JSON.stringify(locals));
  assert.strictEqual(count.value, '3');
  assert.strictEqual((await dc.evaluateRequest({ expression: 'count * 2', frameId: outer, context: 'watch' })).body.result, '6');
  const scopes = (await dc.scopesRequest({ frameId: outer })).body.scopes;
  const localsRef = scopes.find((s) => s.name === 'Locals').variablesReference;
  assert.strictEqual((await dc.setVariableRequest({ variablesReference: localsRef, name: 'count', value: '10' })).body.value, '10');
  let out = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') out += e.body.output; });
  const exited = t.event(dc, 'exited');
  await dc.continueRequest({ threadId: 1 });
  await exited;
  // The function around the inner one goes on with the value set in the debugger.
  assert.strictEqual(out.replace(/\r/g, ''), '10\n');
  await t.finish(dc);
});
