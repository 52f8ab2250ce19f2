'use strict';
// Whatever a peer sends, the engine answers with an error or ends the session cleanly: never a
// crash, never a hang. Each case writes raw bytes to the loopback port.
const test = require('node:test');
const assert = require('node:assert');
const net = require('net');
const t = require('./support/engine');

test.after(t.killAll);

function frame(body) {
  const bytes = Buffer.from(typeof body === 'string' ? body : JSON.stringify(body), 'utf8');
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`, 'ascii'), bytes]);
}
function request(seq, command, args) {
  return frame({ seq, type: 'request', command, arguments: args || {} });
}

// Sends the inputs one after another and collects the messages that come back until the
// engine closes the connection or `settle` ms pass without news.
function exchange(port, inputs, settle) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(port, '127.0.0.1');
    let data = Buffer.alloc(0);
    let closed = false;
    let timer;
    const done = () => { socket.destroy(); resolve({ messages: parse(data), closed }); };
    const arm = () => { clearTimeout(timer); timer = setTimeout(done, settle); };
    socket.on('connect', () => { for (const i of inputs) socket.write(i); arm(); });
    socket.on('data', (d) => { data = Buffer.concat([data, d]); arm(); });
    socket.on('close', () => { closed = true; clearTimeout(timer); done(); });
    socket.on('error', (e) => { if (e.code !== 'ECONNRESET') reject(e); });
  });
}
function parse(data) {
  const out = [];
  let text = data.toString('utf8');
  for (;;) {
    const m = /^Content-Length: (\d+)\r\n\r\n/.exec(text);
    if (!m) break;
    const start = m[0].length;
    const body = Buffer.from(text.slice(start), 'utf8').subarray(0, Number(m[1])).toString('utf8');
    out.push(JSON.parse(body));
    text = text.slice(start + body.length);
  }
  return out;
}

const initialize = request(1, 'initialize', { adapterID: 'vantra' });
// answers: the responses expected, as [success, message pattern]; end: whether the engine ends.
const cases = [
  { name: 'invalid JSON', inputs: [frame('{bad json'), initialize], answers: [[false, /not valid JSON/], [true]], end: false },
  { name: 'a JSON value that is not an object', inputs: [frame('[1,2]'), initialize], answers: [[false, /JSON object/], [true]], end: false },
  { name: 'an event instead of a request', inputs: [frame({ seq: 1, type: 'event', event: 'x' })], answers: [[false, /only requests/]], end: false },
  { name: 'an unknown command', inputs: [initialize, request(2, 'frobnicate')], answers: [[true], [false, /unknown request "frobnicate"/]], end: false },
  { name: 'a request before initialize', inputs: [request(1, 'stackTrace', { threadId: 1 })], answers: [[false, /initialize must come first/]], end: false },
  { name: 'a request before launch', inputs: [initialize, request(2, 'setBreakpoints', { source: { path: 'x' } })], answers: [[true], [false, /launch must come first/]], end: false },
  { name: 'initialize twice', inputs: [initialize, request(2, 'initialize')], answers: [[true], [false, /already initialized/]], end: false },
  { name: 'launch without a program', inputs: [initialize, request(2, 'launch', {})], answers: [[true], [false, /needs "program"/]], end: false },
  { name: 'arguments of the wrong kinds', inputs: [initialize, request(2, 'launch', { program: 42, stopOnEntry: 'yes' })], answers: [[true], [false, /needs "program"/]], end: false },
  { name: 'continue with nothing stopped', inputs: [initialize, request(2, 'launch', { program: t.script('main.vantra') }), request(3, 'continue', { threadId: 1 })],
    answers: [[true], [true], [false, /not stopped/]], end: false },
  { name: 'a huge Content-Length', inputs: [Buffer.from('Content-Length: 99999999999\r\n\r\n{}')], answers: [], end: true },
  { name: 'a Content-Length that is no number', inputs: [Buffer.from('Content-Length: 12ab\r\n\r\n{}')], answers: [], end: true },
  { name: 'a header line without a colon', inputs: [Buffer.from('Content-Length 2\r\n\r\n{}')], answers: [], end: true },
  { name: 'no Content-Length at all', inputs: [Buffer.from('Content-Type: text/plain\r\n\r\n{}')], answers: [], end: true },
  { name: 'a header that never ends', inputs: [Buffer.alloc(20000, 'x')], answers: [], end: true },
  { name: 'a valid request, then a frame cut short', inputs: [initialize, Buffer.from('Content-Length: 100\r\n\r\n{"seq":')], answers: [[true]], end: 'close' },
  { name: 'nested too deeply', inputs: [frame('['.repeat(5000) + ']'.repeat(5000)), initialize], answers: [[false, /not valid JSON/], [true]], end: false },
];

for (const c of cases) {
  test(c.name, { timeout: 90000 }, async () => {
    const engine = await t.startEngine();
    const inputs = c.end === 'close' ? c.inputs : c.inputs;
    const got = await exchange(engine.port, inputs, 3000);
    const responses = got.messages.filter((m) => m.type === 'response');
    assert.deepStrictEqual(responses.map((r) => r.success), c.answers.map((a) => a[0]));
    c.answers.forEach((a, i) => { if (a[1]) assert.match(responses[i].message, a[1]); });
    if (c.end === true) assert.ok(got.closed, 'the engine ends the session');
    // Whether it ended the session or we close the connection, the engine then ends cleanly.
    const code = await t.within(30000, engine.exited, 'the engine to end');
    assert.strictEqual(code, 0);
    if (c.end === true) assert.match(engine.stderr(), /dap: .*ending the session/);
  });
}
