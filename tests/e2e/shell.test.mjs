// The shell foundation, end to end: the real build/larkmoor under X11, driven
// through WebKitWebDriver, with xdotool/xprop/wmctrl for the window itself.

import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import {
  appBinary,
  artifactsDir,
  openSession,
  launch,
  visibleWindowsOf,
  waitForWindow,
  windowGeometry,
  motifHints,
  isUndecorated,
  closeWindow,
  waitFor,
  processAlive,
} from './lib/driver.mjs';

const ORIGIN = 'larkmoor://localhost';
const ENTRY_TITLE = 'Larkmoor GUI';
const WINDOW_TITLE = 'larkmoor';

function requireBinary() {
  if (!existsSync(appBinary)) {
    throw new Error(`${appBinary} is missing: build it first (cmake --preset default && cmake --build --preset default)`);
  }
}

describe('the app under WebDriver', () => {
  let session;
  let pid;

  before(async () => {
    requireBinary();
    session = await openSession();
    pid = session.appPid();
    await session.waitForTitle(ENTRY_TITLE);
  });

  after(async () => {
    await session?.close();
  });

  test('opens exactly one undecorated 900x600 window titled "larkmoor"', async () => {
    assert.equal((await session.windowHandles()).length, 1, 'WebDriver sees one window');

    const named = await waitForWindow(WINDOW_TITLE, { pid });
    assert.equal(named.length, 1, 'one visible window named "larkmoor"');
    assert.deepEqual(await visibleWindowsOf(pid), named, 'no other visible window');
    const id = named[0];

    const g = await windowGeometry(id);
    assert.deepEqual({ width: g.width, height: g.height }, { width: 900, height: 600 });
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [900, 600], 'the web view fills the window');

    const hints = await motifHints(id);
    assert.ok(hints, '_MOTIF_WM_HINTS is set');
    assert.ok(await isUndecorated(id), `decorations off in _MOTIF_WM_HINTS: ${JSON.stringify(hints)}`);
  });

  test('shows the entry page at the app origin root', async () => {
    assert.equal(await session.url(), `${ORIGIN}/`);
    assert.equal(await session.title(), ENTRY_TITLE);
    const page = await session.execute(
      'return { origin: location.origin, path: location.pathname, root: !!document.getElementById("root") }',
    );
    assert.deepEqual(page, { origin: ORIGIN, path: '/', root: true });

    // Give the interface a moment to mount before the picture; the picture
    // is evidence, the assertions above are the test.
    await waitFor(() => session.execute('return document.getElementById("root").childElementCount > 0'), {
      timeoutMs: 5000,
      what: 'the interface to mount',
    }).catch(() => {});
    const png = await session.screenshot(join(artifactsDir, 'start-page.png'));
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
  });

  test('a reload on a deep path shows the entry page again at that path', async () => {
    await session.execute(`window.__beforeReload = true; history.pushState({}, '', '/model')`);
    assert.equal(await session.execute('return location.pathname'), '/model');
    await session.refresh();
    await session.waitForTitle(ENTRY_TITLE);
    const page = await session.execute(
      `return { marker: window.__beforeReload === true, path: location.pathname,
                root: !!document.getElementById("root"),
                label: window.NativeBridge?.metadata?.currentWindow?.label ?? null }`,
    );
    assert.deepEqual(page, { marker: false, path: '/model', root: true, label: 'main' },
      'a fresh document at /model, with the shell\'s page scripts in place again');
    assert.equal(await session.url(), `${ORIGIN}/model`);

    await session.execute(`history.pushState({}, '', '/')`);
  });

  test('serves each kind of file with its media type and the origin allowed', async () => {
    const refs = await session.execute(`return {
      script: document.querySelector('script[type="module"]')?.getAttribute('src') ?? null,
      style: document.querySelector('link[rel="stylesheet"]')?.getAttribute('href') ?? null,
    }`);
    assert.ok(refs.script, 'the entry page has a module script');
    assert.ok(refs.style, 'the entry page has a stylesheet');

    // [path, Content-Type, the path whose body it must equal (or null)]
    const cases = [
      ['/', 'text/html', null],
      ['/index.html', 'text/html', '/'],
      [refs.script, 'text/javascript', null],
      [refs.style, 'text/css', null],
      ['/vite.svg', 'image/svg+xml', null],
      ['/Larkmoor-Logo-No-BG.png', 'image/png', null],
      ['/vite%2Esvg', 'image/svg+xml', '/vite.svg'],
      ['/VITE.SVG', 'text/html', '/'],
      ['/assets/', 'text/html', '/'],
    ];

    const results = await session.executeAsync(
      `const [paths, done] = arguments;
      Promise.all(paths.map(async (p) => {
        const r = await fetch(p, { cache: 'no-store' });
        const body = new Uint8Array(await r.arrayBuffer());
        let hash = 0;
        for (const b of body) hash = (Math.imul(hash, 31) + b) | 0;
        return {
          path: p,
          status: r.status,
          type: r.headers.get('Content-Type'),
          allow: r.headers.get('Access-Control-Allow-Origin'),
          size: body.length,
          hash,
          head: String.fromCharCode(...body.subarray(0, 16)),
        };
      })).then(done, (e) => done({ error: String(e) }));`,
      [cases.map((c) => c[0])],
    );
    assert.ok(Array.isArray(results), `fetch failed: ${JSON.stringify(results)}`);
    const byPath = new Map(results.map((r) => [r.path, r]));

    for (const [path, type, sameAs] of cases) {
      const r = byPath.get(path);
      assert.equal(r.status, 200, `${path}: status`);
      assert.equal(r.type, type, `${path}: Content-Type`);
      assert.equal(r.allow, ORIGIN, `${path}: Access-Control-Allow-Origin`);
      assert.ok(r.size > 0, `${path}: body`);
      if (sameAs) {
        const other = byPath.get(sameAs);
        assert.deepEqual([r.size, r.hash], [other.size, other.hash], `${path}: same bytes as ${sameAs}`);
      }
    }
    assert.match(byPath.get('/').head, /^<!doctype html>/i);
    assert.match(byPath.get('/Larkmoor-Logo-No-BG.png').head, /^\x89PNG/);
    assert.match(byPath.get('/vite.svg').head, /<svg/);
  });
});

describe('the app on its own', () => {
  test('without a display it fails with one line on standard error and exit code 101', async () => {
    const app = launch(appBinary, [], { env: { DISPLAY: '', WAYLAND_DISPLAY: '' } });
    const { code } = await app.waitExit(15000);
    assert.equal(code, 101);
    const lines = app.output().trim().split('\n');
    assert.equal(lines.length, 1, app.output());
    assert.match(lines[0], /^error while running application: failed to open display/);
  });

  test('closing the window ends the process with exit code 0', async () => {
    requireBinary();
    const app = launch(appBinary);
    try {
      const [id] = await waitForWindow(WINDOW_TITLE, { pid: app.pid, timeoutMs: 20000 });
      await closeWindow(id);
      const result = await app.waitExit(15000);
      assert.deepEqual(result, { code: 0, signal: null }, `output:\n${app.output()}`);
      assert.equal(processAlive(app.pid), false);
    } finally {
      await app.kill();
    }
  });
});
