// A small WebDriver client for WebKitWebDriver, plus the X11 and process
// helpers the end-to-end tests need for what WebDriver cannot see (window
// manager state, window properties, exit codes).
//
// Plain Node 20: node:child_process, node:net, global fetch. Every wait has a
// timeout, and every WebDriver error carries the driver's own message.

import { spawn, execFile } from 'node:child_process';
import { createServer } from 'node:net';
import { readFileSync, readdirSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../..');
export const appBinary = resolve(repoRoot, 'build/larkmoor');
export const artifactsDir = resolve(repoRoot, 'build/artifacts/e2e');

// The W3C key under which an element reference travels.
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(method, path, status, error, message) {
    super(`${method} ${path}: ${error ?? `HTTP ${status}`}: ${message ?? ''}`.trimEnd());
    this.name = 'WebDriverError';
    this.status = status;
    this.error = error;
    this.driverMessage = message;
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `probe` until it returns a value other than undefined/null/false, or
// throws once `timeoutMs` has passed. The last probe error (if any) is kept in
// the timeout message.
export async function waitFor(probe, { timeoutMs = 10000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value;
      lastError = undefined;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() >= deadline) {
      const why = lastError ? ` (last error: ${lastError.message})` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${why}`);
    }
    await sleep(intervalMs);
  }
}

export function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

// ---------------------------------------------------------------------------
// Processes

function readProcStat(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name is in parentheses and may contain spaces: split after it.
    const close = stat.lastIndexOf(')');
    const comm = stat.slice(stat.indexOf('(') + 1, close);
    const rest = stat.slice(close + 2).split(' ');
    return { pid, comm, state: rest[0], ppid: Number(rest[1]) };
  } catch {
    return null;
  }
}

export function processAlive(pid) {
  const st = readProcStat(pid);
  return st !== null && st.state !== 'Z' && st.state !== 'X';
}

export function childProcesses(ppid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const st = readProcStat(Number(name));
    if (st && st.ppid === ppid) out.push(st);
  }
  return out;
}

export function processExe(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  } catch {
    return null;
  }
}

// Ends a process that is not our child, if it still runs `binary`.
async function stopProcess(pid, binary) {
  if (!processAlive(pid) || processExe(pid) !== binary) return;
  process.kill(pid, 'SIGTERM');
  await waitForExit(pid, { timeoutMs: 5000 }).catch(() => {
    if (processAlive(pid)) process.kill(pid, 'SIGKILL');
  });
}

export async function waitForExit(pid, { timeoutMs = 10000 } = {}) {
  await waitFor(() => !processAlive(pid), { timeoutMs, what: `process ${pid} to exit` });
}

// Starts a program ourselves (not through the driver) so that its exit code
// can be observed. Returns the child and a promise of { code, signal }.
export function launch(binary, args = [], { env = {} } = {}) {
  const child = spawn(binary, args, {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((res) => {
    child.on('exit', (code, signal) => res({ code, signal }));
  });
  return {
    child,
    pid: child.pid,
    exited,
    output: () => output,
    async waitExit(timeoutMs = 10000) {
      let timer;
      const timeout = new Promise((_, rej) => {
        timer = setTimeout(
          () => rej(new Error(`timed out after ${timeoutMs} ms waiting for pid ${child.pid} to exit`)),
          timeoutMs,
        );
      });
      try {
        return await Promise.race([exited, timeout]);
      } finally {
        clearTimeout(timer);
      }
    },
    async kill() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        try {
          await this.waitExit(5000);
        } catch {
          child.kill('SIGKILL');
          await exited;
        }
      }
    },
  };
}

// ---------------------------------------------------------------------------
// X11 helpers (xdotool, xprop, wmctrl)

function run(cmd, args, { timeoutMs = 10000 } = {}) {
  return new Promise((res, rej) => {
    execFile(cmd, args, { timeout: timeoutMs, encoding: 'utf8' }, (err, stdout, stderr) => {
      if (err && err.code === 'ENOENT') return rej(new Error(`${cmd} is not installed`));
      res({ code: err ? (err.code ?? 1) : 0, stdout, stderr, killed: err?.killed ?? false });
    });
  });
}

async function runOk(cmd, args, opts) {
  const r = await run(cmd, args, opts);
  if (r.code !== 0) {
    throw new Error(`${cmd} ${args.join(' ')} failed (${r.code}): ${r.stderr.trim() || r.stdout.trim()}`);
  }
  return r.stdout;
}

// Visible top-level windows whose name matches exactly; optionally only those
// of one process (via _NET_WM_PID).
export async function findWindows(name, { pid } = {}) {
  const esc = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const args = ['search', '--onlyvisible', '--name', `^${esc}$`];
  // xdotool search exits 1 when nothing matches.
  const r = await run('xdotool', args);
  let ids = r.stdout.split('\n').filter(Boolean).map(Number);
  if (pid !== undefined) {
    const owned = [];
    for (const id of ids) if ((await windowPid(id)) === pid) owned.push(id);
    ids = owned;
  }
  return ids;
}

// Every visible top-level window of a process.
export async function visibleWindowsOf(pid) {
  const r = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
  return r.stdout.split('\n').filter(Boolean).map(Number);
}

export async function waitForWindow(name, { pid, timeoutMs = 15000 } = {}) {
  const ids = await waitFor(
    async () => {
      const found = await findWindows(name, { pid });
      return found.length ? found : null;
    },
    { timeoutMs, what: `a visible window named "${name}"${pid ? ` of pid ${pid}` : ''}` },
  );
  return ids;
}

export async function windowPid(id) {
  const r = await run('xdotool', ['getwindowpid', String(id)]);
  return r.code === 0 ? Number(r.stdout.trim()) : null;
}

// Position on screen and size of the client area of a window.
export async function windowGeometry(id) {
  const out = await runOk('xwininfo', ['-id', String(id)]);
  const num = (label) => {
    const m = out.match(new RegExp(`${label}:\\s+(-?\\d+)`));
    if (!m) throw new Error(`xwininfo gave no "${label}" for window ${id}:\n${out}`);
    return Number(m[1]);
  };
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
  };
}

// Raw value of one X property as xprop prints it, or null when unset.
export async function windowProperty(id, prop) {
  const out = await runOk('xprop', ['-id', String(id), prop]);
  const line = out.trim();
  if (/not found|no such atom/i.test(line)) return null;
  const eq = line.indexOf('=');
  return eq < 0 ? null : line.slice(eq + 1).trim();
}

// _MOTIF_WM_HINTS as { flags, functions, decorations, inputMode, status },
// or null when the window does not set it.
export async function motifHints(id) {
  const raw = await windowProperty(id, '_MOTIF_WM_HINTS');
  if (raw === null) return null;
  const v = raw.split(',').map((s) => Number(s.trim()));
  return { flags: v[0], functions: v[1], decorations: v[2], inputMode: v[3], status: v[4] };
}

// True when the window asks the window manager for no decorations: the
// decorations field is marked valid (flag bit 1) and is 0.
export async function isUndecorated(id) {
  const h = await motifHints(id);
  return h !== null && (h.flags & 2) !== 0 && h.decorations === 0;
}

// Asks the window manager to close the window, the same path as the user
// closing it: openbox answers with WM_DELETE_WINDOW. wmctrl sends
// _NET_CLOSE_WINDOW; without wmctrl, the window is activated and gets Alt+F4,
// which openbox binds to Close.
export async function closeWindow(id) {
  try {
    await runOk('wmctrl', ['-i', '-c', `0x${id.toString(16)}`]);
  } catch (e) {
    if (!/not installed/.test(e.message)) throw e;
    await runOk('xdotool', ['windowactivate', '--sync', String(id), 'key', '--clearmodifiers', 'alt+F4']);
  }
}

// True when an EWMH window manager runs on the display.
export async function windowManagerRunning() {
  const r = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']);
  return r.code === 0 && /window id #/.test(r.stdout);
}

// ---------------------------------------------------------------------------
// WebDriver

// Runs one WebKitWebDriver on a free port. One driver per session.
export class WebKitDriver {
  static async start({ env = {}, timeoutMs = 15000 } = {}) {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, LARKMOOR_AUTOMATION: '1', ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const driver = new WebKitDriver(proc, port);
    const failed = new Promise((_, rej) => {
      proc.on('error', (e) => rej(new Error(`WebKitWebDriver failed to start: ${e.message}`)));
      proc.on('exit', (code, sig) =>
        rej(new Error(`WebKitWebDriver exited early (${code ?? sig}): ${driver.output.trim()}`)),
      );
    });
    failed.catch(() => {});
    try {
      await Promise.race([
        failed,
        waitFor(
          async () => {
            const r = await fetch(`${driver.url}/status`, { signal: AbortSignal.timeout(2000) });
            const body = await r.json();
            return body?.value?.ready === true;
          },
          { timeoutMs, what: `WebKitWebDriver /status on port ${port}` },
        ),
      ]);
    } catch (e) {
      await driver.stop();
      throw e;
    }
    return driver;
  }

  constructor(proc, port) {
    this.proc = proc;
    this.port = port;
    this.url = `http://127.0.0.1:${port}`;
    this.output = '';
    proc.stdout.on('data', (d) => (this.output += d));
    proc.stderr.on('data', (d) => (this.output += d));
    this.exited = new Promise((res) => proc.on('exit', (code, signal) => res({ code, signal })));
  }

  async request(method, path, body, { timeoutMs = 30000 } = {}) {
    const init = { method, signal: AbortSignal.timeout(timeoutMs), headers: {} };
    if (body !== undefined) {
      init.headers['content-type'] = 'application/json; charset=utf-8';
      init.body = JSON.stringify(body);
    }
    let res;
    try {
      res = await fetch(`${this.url}${path}`, init);
    } catch (e) {
      const why = e.name === 'TimeoutError' ? `no answer within ${timeoutMs} ms` : e.message;
      throw new WebDriverError(method, path, 0, 'request failed', why);
    }
    const text = await res.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      throw new WebDriverError(method, path, res.status, 'bad response', text.slice(0, 500));
    }
    const value = json?.value;
    if (!res.ok || (value && typeof value === 'object' && 'error' in value)) {
      throw new WebDriverError(method, path, res.status, value?.error, value?.message);
    }
    return value;
  }

  // Creates a session that starts `binary` (absolute path) with `args`.
  async newSession({ binary = appBinary, args = [], timeoutMs = 60000 } = {}) {
    const value = await this.request(
      'POST',
      '/session',
      { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } } },
      { timeoutMs },
    );
    return new Session(this, value.sessionId, value.capabilities);
  }

  // The processes the driver started (the browser or app it launched).
  children() {
    return childProcesses(this.proc.pid);
  }

  async stop() {
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) return;
    this.proc.kill('SIGTERM');
    const timeout = sleep(5000).then(() => 'timeout');
    if ((await Promise.race([this.exited, timeout])) === 'timeout') {
      this.proc.kill('SIGKILL');
      await this.exited;
    }
  }
}

export class Session {
  constructor(driver, id, capabilities) {
    this.driver = driver;
    this.id = id;
    this.capabilities = capabilities;
    this.deleted = false;
  }

  cmd(method, path, body, opts) {
    return this.driver.request(method, `/session/${this.id}${path}`, body, opts);
  }

  // The app's process: the driver's child whose executable is `binary`.
  appPid(binary = appBinary) {
    const kids = this.driver.children();
    const match = kids.find((k) => processExe(k.pid) === binary) ?? (kids.length === 1 ? kids[0] : null);
    if (!match) {
      throw new Error(`no child of WebKitWebDriver runs ${binary}: ${JSON.stringify(kids)}`);
    }
    return match.pid;
  }

  // Navigation
  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }
  url() {
    return this.cmd('GET', '/url');
  }
  title() {
    return this.cmd('GET', '/title');
  }
  refresh() {
    return this.cmd('POST', '/refresh', {});
  }
  back() {
    return this.cmd('POST', '/back', {});
  }
  forward() {
    return this.cmd('POST', '/forward', {});
  }

  // Windows
  windowHandles() {
    return this.cmd('GET', '/window/handles');
  }
  windowRect() {
    return this.cmd('GET', '/window/rect');
  }

  // Elements (CSS selectors)
  async findElement(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return v[ELEMENT_KEY];
  }
  async findElements(css) {
    const v = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return v.map((e) => e[ELEMENT_KEY]);
  }
  async waitForElement(css, { timeoutMs = 10000 } = {}) {
    return waitFor(async () => (await this.findElements(css))[0], {
      timeoutMs,
      what: `element "${css}"`,
    });
  }
  click(el) {
    return this.cmd('POST', `/element/${el}/click`, {});
  }
  text(el) {
    return this.cmd('GET', `/element/${el}/text`);
  }
  attribute(el, name) {
    return this.cmd('GET', `/element/${el}/attribute/${encodeURIComponent(name)}`);
  }

  // Scripts. Elements returned from scripts come back as references; pass
  // `{ [ELEMENT_KEY]: id }` to hand one in.
  execute(script, args = [], opts) {
    return this.cmd('POST', '/execute/sync', { script, args }, opts);
  }
  // The script's last argument is the callback that finishes it.
  executeAsync(script, args = [], opts) {
    return this.cmd('POST', '/execute/async', { script, args }, opts);
  }
  setTimeouts({ script, pageLoad, implicit }) {
    return this.cmd('POST', '/timeouts', { script, pageLoad, implicit });
  }

  // Waits for a page to be loaded and its title to be `title`.
  async waitForTitle(title, { timeoutMs = 15000 } = {}) {
    return waitFor(
      async () => {
        const ready = await this.execute('return document.readyState');
        return ready === 'complete' && (await this.title()) === title;
      },
      { timeoutMs, what: `document title "${title}"` },
    );
  }

  // Screenshot of the web view as PNG; written to `file` when given.
  async screenshot(file) {
    const b64 = await this.cmd('GET', '/screenshot');
    const png = Buffer.from(b64, 'base64');
    if (file) {
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, png);
    }
    return png;
  }

  async delete() {
    if (this.deleted) return;
    this.deleted = true;
    await this.cmd('DELETE', '', undefined, { timeoutMs: 15000 });
  }
}

export const element = (id) => ({ [ELEMENT_KEY]: id });

// Starts a driver and a session on `binary`; `close()` ends both, and makes
// sure the app the driver started is gone.
export async function openSession({ binary = appBinary, args = [], env = {} } = {}) {
  const driver = await WebKitDriver.start({ env });
  let session;
  try {
    session = await driver.newSession({ binary, args });
  } catch (e) {
    const out = driver.output.trim();
    const started = driver.children().filter((k) => processExe(k.pid) === binary);
    await driver.stop();
    // A failed session can leave the started program behind.
    for (const { pid } of started) await stopProcess(pid, binary);
    if (out) e.message += `\nWebKitWebDriver output:\n${out}`;
    throw e;
  }
  let pid = null;
  try {
    pid = session.appPid(binary);
  } catch {
    // Reported by callers that need it.
  }
  session.close = async () => {
    try {
      await session.delete();
    } catch {
      // The app may already be gone; the driver is stopped below either way.
    }
    await driver.stop();
    if (pid !== null) await stopProcess(pid, binary);
  };
  return session;
}
