// One instance per user, end to end: real processes of build/larkmoor under
// X11 with openbox. Every test gives the app its own XDG_RUNTIME_DIR, so the
// instances of one test never meet those of another (or of other test files).

import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  appBinary,
  closeWindow,
  launch,
  waitForWindow,
  waitFor,
  waitForExit,
  processAlive,
  sleep,
} from './lib/driver.mjs';

const WINDOW_TITLE = 'larkmoor';
const IDENTIFIER = 'com.larkmoor.app';
const TAG = 1542;
const ACK = 0x06;

function requireBinary() {
  if (!existsSync(appBinary)) {
    throw new Error(`${appBinary} is missing: build it first (cmake --preset default && cmake --build --preset default)`);
  }
}

function run(cmd, args, { timeoutMs = 20000 } = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { timeout: timeoutMs, encoding: 'utf8' }, (err, stdout, stderr) => {
      if (err && err.code === 'ENOENT') return reject(new Error(`${cmd} is not installed`));
      resolve({ code: err ? (err.code ?? 1) : 0, stdout, stderr });
    });
  });
}

// A private runtime folder: what the app sees as XDG_RUNTIME_DIR.
function privateRuntime() {
  const dir = mkdtempSync(join(tmpdir(), 'larkmoor-si-'));
  return {
    dir,
    env: { XDG_RUNTIME_DIR: dir },
    lockFile: join(dir, IDENTIFIER, `${IDENTIFIER}-sim`),
    socketFile: join(dir, IDENTIFIER, `${IDENTIFIER}-siw`),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// Starts the app and waits for its window; returns the process and the id.
async function startApp(env) {
  const app = launch(appBinary, [], { env });
  try {
    const [id] = await waitForWindow(WINDOW_TITLE, { pid: app.pid, timeoutMs: 30000 });
    return { app, id };
  } catch (e) {
    await app.kill();
    e.message += `\napp output:\n${app.output()}`;
    throw e;
  }
}

async function activeWindow() {
  const r = await run('xdotool', ['getactivewindow']);
  return r.code === 0 ? Number(r.stdout.trim()) : null;
}

async function netWmState(id) {
  return (await run('xprop', ['-id', String(id), '_NET_WM_STATE'])).stdout;
}

// The top of the window manager's stacking order.
async function topWindow() {
  const out = (await run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'])).stdout;
  const ids = [...out.matchAll(/0x[0-9a-f]+/gi)].map((m) => Number(m[0]));
  return ids.at(-1) ?? null;
}

// Records the windows that the window manager starts to list while it runs:
// its first report is the list as it was, every id in a later one that was
// not in the first is a new window.
function spyOnClientList() {
  const proc = spawn('xprop', ['-root', '-spy', '_NET_CLIENT_LIST'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let initial = null;
  const created = new Set();
  let pending = '';
  proc.stdout.on('data', (chunk) => {
    pending += chunk;
    let end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const ids = [...pending.slice(0, end).matchAll(/0x[0-9a-f]+/gi)].map((m) => Number(m[0]));
      pending = pending.slice(end + 1);
      if (initial === null) initial = new Set(ids);
      else for (const id of ids) if (!initial.has(id)) created.add(id);
    }
  });
  return {
    ready: () => waitFor(() => initial !== null, { timeoutMs: 5000, what: 'xprop -spy to report' }),
    async stop() {
      proc.kill();
      return [...created];
    },
  };
}

// A second start: returns its exit and the windows that appeared meanwhile.
async function secondStart(env, args, t) {
  const spy = spyOnClientList();
  await spy.ready();
  const started = Date.now();
  const second = launch(appBinary, args, { env });
  let result;
  try {
    result = await second.waitExit(15000);
  } finally {
    await second.kill();
  }
  t.diagnostic(`the second start ended after ${Date.now() - started} ms`);
  // Let the window manager's last property changes arrive.
  await sleep(500);
  return { result, created: await spy.stop(), output: second.output() };
}

// The second-launch frame as the app writes it.
function frame(tag, text) {
  const payload = Buffer.from(`${text}\0`, 'utf8');
  const header = Buffer.alloc(8);
  header.writeUInt32LE(tag, 0);
  header.writeUInt32LE(payload.length, 4);
  return Buffer.concat([header, payload]);
}

// Sends a frame to the socket from a separate process, optionally under
// another user; reports the bytes that came back before the socket closed.
const CLIENT = `
const net = require('node:net');
const [path, hex] = process.argv.slice(1);
const answer = [];
let connected = false;
let error = null;
const socket = net.createConnection(path);
socket.on('connect', () => {
  connected = true;
  socket.end(Buffer.from(hex, 'hex'));
});
socket.on('data', (d) => answer.push(...d));
socket.on('error', (e) => { error = e.code; });
socket.on('close', () => { console.log(JSON.stringify({ connected, answer, error })); });
`;

// `asUser` is a command prefix that runs the client as another user.
async function sendAs(asUser, socketPath, bytes) {
  const command = [...asUser, process.execPath, '-e', CLIENT, socketPath, bytes.toString('hex')];
  const r = await run(command[0], command.slice(1));
  assert.equal(r.code, 0, `client failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim());
}

describe('a second start while the app runs', () => {
  const runtime = privateRuntime();
  let first;

  before(async () => {
    requireBinary();
    first = await startApp(runtime.env);
  });

  after(async () => {
    await first?.app.kill();
    runtime.remove();
  });

  // [how the window is hidden, a function that hides it and returns its undo]
  const cases = [
    [
      'minimised',
      async (id) => {
        await run('xdotool', ['windowminimize', '--sync', String(id)]);
        await waitFor(async () => (await netWmState(id)).includes('_NET_WM_STATE_HIDDEN'), {
          what: 'the window to be minimised',
        });
        return async () => {};
      },
    ],
    [
      'covered by another window',
      async (id) => {
        // An independent instance (another runtime folder) opens its window
        // on top, at the same place.
        const other = privateRuntime();
        let cover;
        const undo = async () => {
          await cover?.app.kill();
          other.remove();
        };
        try {
          cover = await startApp(other.env);
          assert.notEqual(cover.id, id);
          await run('xdotool', ['windowactivate', '--sync', String(cover.id)]);
          await waitFor(async () => (await activeWindow()) === cover.id && (await topWindow()) === cover.id, {
            what: 'the covering window to be active and on top',
          });
        } catch (e) {
          await undo();
          throw e;
        }
        return undo;
      },
    ],
  ];

  for (const [name, hide] of cases) {
    test(`exits 0 with no window and brings the first window to the front when it is ${name}`, async (t) => {
      const undo = await hide(first.id);
      try {
        assert.notEqual(await activeWindow(), first.id, 'the first window is not active before');
        const { result, created, output } = await secondStart(runtime.env, ['--open', 'a|b', 'ünïcödé', ''], t);

        assert.deepEqual(result, { code: 0, signal: null }, `second start output:\n${output}`);
        assert.deepEqual(created, [], 'the second start mapped no window');
        await waitFor(
          async () =>
            (await activeWindow()) === first.id &&
            (await topWindow()) === first.id &&
            !(await netWmState(first.id)).includes('_NET_WM_STATE_HIDDEN'),
          { what: 'the first window to be shown, active and on top' },
        );
        assert.ok(processAlive(first.app.pid), 'the first instance keeps running');
      } finally {
        await undo();
      }
    });
  }
});

describe('the running instance', () => {
  test('closing its window releases the lock and removes the socket', async () => {
    requireBinary();
    const runtime = privateRuntime();
    let first;
    try {
      first = await startApp(runtime.env);
      const held = await run('flock', ['--nonblock', runtime.lockFile, 'true']);
      assert.notEqual(held.code, 0, 'the lock is held while the app runs');
      assert.ok(existsSync(runtime.socketFile));

      await closeWindow(first.id);
      assert.deepEqual(await first.app.waitExit(15000), { code: 0, signal: null }, first.app.output());
      assert.equal(existsSync(runtime.socketFile), false, 'the socket is gone');
      const free = await run('flock', ['--nonblock', runtime.lockFile, 'true']);
      assert.equal(free.code, 0, 'the lock is free');
    } finally {
      await first?.app.kill();
      runtime.remove();
    }
  });

  test('a start after the first instance was killed starts normally and serves later starts', async (t) => {
    requireBinary();
    const runtime = privateRuntime();
    let killed;
    let next;
    try {
      killed = await startApp(runtime.env);
      killed.app.child.kill('SIGKILL');
      await waitForExit(killed.app.pid);
      assert.ok(existsSync(runtime.lockFile), 'the lock file stays behind');
      assert.ok(existsSync(runtime.socketFile), 'the socket file stays behind');

      next = await startApp(runtime.env);
      assert.ok(processAlive(next.app.pid));

      const { result, created, output } = await secondStart(runtime.env, [], t);
      assert.deepEqual(result, { code: 0, signal: null }, `output:\n${output}`);
      assert.deepEqual(created, [], 'the later start mapped no window');
      assert.ok(processAlive(next.app.pid), 'the restarted instance keeps running');
    } finally {
      await killed?.app.kill();
      await next?.app.kill();
      runtime.remove();
    }
  });

  const root = process.getuid?.() === 0;
  test(
    'takes messages from its own user only and acknowledges them once handled',
    { skip: !root && 'needs root to connect as another user' },
    async () => {
      requireBinary();
      const runtime = privateRuntime();
      let first;
      try {
        first = await startApp(runtime.env);
        await run('xdotool', ['windowminimize', '--sync', String(first.id)]);
        await waitFor(async () => (await netWmState(first.id)).includes('_NET_WM_STATE_HIDDEN'), {
          what: 'the window to be minimised',
        });
        const message = frame(TAG, `/tmp|${appBinary}|--from-test`);

        // User "nobody", keeping only the right to pass the private folder's
        // permissions, as a process of another user that could reach the
        // socket would.
        const other = await sendAs(
          [
            'setpriv',
            '--reuid=65534',
            '--regid=65534',
            '--clear-groups',
            '--inh-caps=+dac_override',
            '--ambient-caps=+dac_override',
          ],
          runtime.socketFile,
          message,
        );
        assert.ok(other.connected, `the other user reaches the socket: ${JSON.stringify(other)}`);
        assert.deepEqual(other.answer, [], `another user gets no answer: ${JSON.stringify(other)}`);
        assert.ok((await netWmState(first.id)).includes('_NET_WM_STATE_HIDDEN'), 'the window stays minimised');

        // A frame with another tag is read and acknowledged but not acted on.
        const otherTag = await sendAs([], runtime.socketFile, frame(TAG + 1, `/tmp|${appBinary}`));
        assert.deepEqual(otherTag.answer, [ACK], JSON.stringify(otherTag));
        assert.ok((await netWmState(first.id)).includes('_NET_WM_STATE_HIDDEN'), 'the window stays minimised');

        const same = await sendAs([], runtime.socketFile, message);
        assert.deepEqual(same.answer, [ACK], `the same user gets the acknowledgement: ${JSON.stringify(same)}`);
        await waitFor(async () => !(await netWmState(first.id)).includes('_NET_WM_STATE_HIDDEN'), {
          what: 'the window to be shown',
        });
        assert.ok(processAlive(first.app.pid));
      } finally {
        await first?.app.kill();
        runtime.remove();
      }
    },
  );
});
