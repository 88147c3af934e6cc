// The page's NativeBridge against the real shell: the program's command,
// rejection texts, the built-in families, events and the origin rule.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSession } from './lib/driver.mjs';

// Runs NativeBridge.invoke in the page; gives {ok: value} or {err: text}.
// `args` is evaluated in the page, so it may build typed arrays.
async function invoke(session, command, argsExpression = 'undefined') {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = ${argsExpression};
     const call = args === undefined ? NativeBridge.invoke(arguments[0])
                                     : NativeBridge.invoke(arguments[0], args);
     call.then((ok) => done({ ok: ok instanceof ArrayBuffer ? { bytes: [...new Uint8Array(ok)] } : ok }),
               (err) => done({ err: err instanceof Error ? 'Error: ' + err.message : err }));`,
    [command],
  );
}

describe('the page bridge', () => {
  let session;
  before(async () => {
    session = await openSession();
    await session.waitForTitle('Larkmoor GUI');
  });
  after(async () => session?.close());

  test('greet answers or rejects with its texts', async () => {
    const invalid = 'invalid args `name` for command `greet`: ';
    const cases = [
      ['{ name: "World" }', { ok: "Hello, World! You've been greeted from C++!" }],
      ['{ name: "" }', { ok: "Hello, ! You've been greeted from C++!" }],
      ['{ name: 5 }', { err: invalid + 'invalid type: integer `5`, expected a borrowed string' }],
      ['{}', { err: invalid + 'command greet missing required key name' }],
      ['undefined', { err: invalid + 'command greet missing required key name' }],
      [
        'new Uint8Array([104, 105])',
        { err: invalid + 'command greet expected a value for key name but the IPC call used a bytes payload' },
      ],
      [
        'new Uint8Array([0, 104, 105, 0]).subarray(1, 3).buffer',
        { err: invalid + 'command greet expected a value for key name but the IPC call used a bytes payload' },
      ],
    ];
    for (const [args, expected] of cases) {
      assert.deepEqual(await invoke(session, 'greet', args), expected, args);
    }
  });

  test('unknown and ungranted commands are refused with their texts', async () => {
    const cases = [
      ['hello', 'Command hello not found'],
      ['plugin:window|close', 'Command plugin:window|close not allowed by ACL'],
      ['plugin:window|set_title', 'Command plugin:window|set_title not allowed by ACL'],
      ['plugin:webview|create_webview_window', 'Command plugin:webview|create_webview_window not allowed by ACL'],
      ['plugin:opener|open_path', 'Command plugin:opener|open_path not allowed by ACL'],
      ['plugin:nothing|here', 'Command plugin:nothing|here not allowed by ACL'],
      ['plugin:menu|new', 'Command plugin:menu|new not found'],
    ];
    for (const [command, text] of cases) {
      assert.deepEqual(await invoke(session, command, '{}'), { err: text }, command);
    }
    // The window is untouched by the refused calls.
    assert.equal(await session.title(), 'Larkmoor GUI');
    assert.deepEqual(await invoke(session, 'plugin:window|title'), { ok: 'larkmoor' });
  });

  test('the page sees its identity, a read-only flag and JSON answers', async () => {
    const seen = await session.execute(`
      const before = window.isLarkmoorShell;
      try { window.isLarkmoorShell = false; } catch {}
      try { window.NativeBridge = null; } catch {}
      return {
        before, after: window.isLarkmoorShell, bridge: typeof window.NativeBridge.invoke,
        window: NativeBridge.metadata.currentWindow.label,
        webview: NativeBridge.metadata.currentWebview.label,
      };`);
    assert.deepEqual(seen, { before: true, after: true, bridge: 'function', window: 'main', webview: 'main' });
    assert.deepEqual(await invoke(session, 'plugin:app|version'), { ok: '0.1.0' });
    const size = await invoke(session, 'plugin:window|inner_size');
    const scale = (await invoke(session, 'plugin:window|scale_factor')).ok;
    assert.deepEqual(size, { ok: { width: 900 * scale, height: 600 * scale } });
    assert.deepEqual(await invoke(session, 'plugin:window|is_decorated'), { ok: false });
    const monitors = (await invoke(session, 'plugin:window|available_monitors')).ok;
    assert.ok(monitors.length >= 1);
    assert.equal(typeof monitors[0].scaleFactor, 'number');
  });

  test('events reach a page listener', async () => {
    const received = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      NativeBridge.listen('larkmoor-test', (e) => done(e))
        .then(() => NativeBridge.invoke('plugin:event|emit', { event: 'larkmoor-test', payload: { n: 1 } }));`);
    assert.equal(received.event, 'larkmoor-test');
    assert.deepEqual(received.payload, { n: 1 });
  });

  test('a page in window main from another origin can call nothing', async () => {
    await session.navigate('larkmoor://elsewhere/');
    const origin = await session.execute('return location.origin');
    assert.equal(origin, 'larkmoor://elsewhere');
    for (const command of ['plugin:window|title', 'plugin:dialog|open', 'greet']) {
      const answer = await invoke(session, command, '{ name: "x" }');
      assert.ok(answer.err, `${command} was answered ${JSON.stringify(answer)}`);
    }
    await session.navigate('larkmoor://localhost/');
    assert.deepEqual(await invoke(session, 'plugin:window|title'), { ok: 'larkmoor' });
  });
});
