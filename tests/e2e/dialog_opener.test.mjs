// The dialog and opener extensions in the real app: the GTK file dialog and
// message boxes driven with xdotool, and URLs handed to the system's default
// handler. The app runs with private XDG folders whose default handler for
// web, mail and phone links (and folders) is a small script that only
// records what it was given, so nothing real is ever opened.

import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appBinary, openSession, waitFor, waitForWindow, sleep } from './lib/driver.mjs';
import { xdotool, newWindowOf, waitGone, chooseInFileDialog } from './lib/desktop.mjs';

const ENTRY_TITLE = 'Larkmoor GUI';

// A private desktop: XDG_CONFIG_HOME/mimeapps.list names recorder.desktop
// (in XDG_DATA_HOME/applications) as the default handler; the handler
// appends each argument it gets to `log`.
function privateDesktop() {
  const root = mkdtempSync(join(tmpdir(), 'larkmoor-opener-'));
  const config = join(root, 'config');
  const data = join(root, 'data');
  const log = join(root, 'opened.txt');
  const handler = join(root, 'record-open');
  mkdirSync(config, { recursive: true });
  mkdirSync(join(data, 'applications'), { recursive: true });
  writeFileSync(handler, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${log}'; done\n`);
  chmodSync(handler, 0o755);
  const types = [
    'x-scheme-handler/http',
    'x-scheme-handler/https',
    'x-scheme-handler/mailto',
    'x-scheme-handler/tel',
    'inode/directory',
  ];
  writeFileSync(
    join(data, 'applications', 'recorder.desktop'),
    ['[Desktop Entry]', 'Type=Application', 'Name=Recorder', `Exec=${handler} %u`, 'NoDisplay=true',
      `MimeType=${types.join(';')};`, ''].join('\n'),
  );
  writeFileSync(
    join(config, 'mimeapps.list'),
    ['[Default Applications]', ...types.map((t) => `${t}=recorder.desktop`), ''].join('\n'),
  );
  const files = join(root, 'files');
  mkdirSync(files);
  return {
    root,
    files,
    env: { XDG_CONFIG_HOME: config, XDG_DATA_HOME: data, BROWSER: 'true' },
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

// Starts a call in the page and keeps its outcome in window.__calls[name],
// so that the test can drive a native dialog while the call waits. (A
// rejection is kept as `rejected`: an answer with an `error` member reads as
// a WebDriver error.)
function startCall(session, name, command, args) {
  return session.execute(
    `const [name, command, args] = arguments;
     window.__calls = window.__calls || {};
     window.__calls[name] = { settled: false };
     NativeBridge.invoke(command, args).then(
       (value) => { window.__calls[name] = { settled: true, value }; },
       (error) => { window.__calls[name] = { settled: true, rejected: String(error) }; });`,
    [name, command, args],
  );
}

function outcome(session, name) {
  return waitFor(
    async () => {
      const call = await session.execute('return (window.__calls || {})[arguments[0]] ?? null', [name]);
      return call?.settled ? call : null;
    },
    { timeoutMs: 15000, what: `the call "${name}" to settle` },
  );
}

describe('dialog and opener extensions', () => {
  let session;
  let pid;
  let desk;
  let mainWindows;

  before(async () => {
    if (!existsSync(appBinary)) throw new Error(`${appBinary} is missing: build it first`);
    desk = privateDesktop();
    session = await openSession({ env: desk.env });
    pid = session.appPid();
    await session.waitForTitle(ENTRY_TITLE);
    mainWindows = await waitForWindow('larkmoor', { pid });
  });

  after(async () => {
    await session?.close();
    if (desk) rmSync(desk.root, { recursive: true, force: true });
  });

  test('"plugin:dialog|open" answers the file chosen in the GTK dialog, and null on Escape', async () => {
    const chosen = join(desk.files, 'weights.gguf');
    writeFileSync(chosen, 'model');
    const options = { options: { multiple: false, directory: false } };

    await startCall(session, 'open', 'plugin:dialog|open', options);
    const [dialog] = await waitForWindow('Open File', { pid });
    await chooseInFileDialog(dialog, chosen);
    assert.deepEqual(await outcome(session, 'open'), { settled: true, value: chosen });
    await waitGone(pid, dialog);

    await startCall(session, 'cancel', 'plugin:dialog|open', options);
    const [again] = await waitForWindow('Open File', { pid });
    await xdotool('windowactivate', '--sync', again);
    await xdotool('key', '--clearmodifiers', 'Escape');
    assert.deepEqual(await outcome(session, 'cancel'), { settled: true, value: null });
    await waitGone(pid, again);
  });

  test('"plugin:dialog|open" rejects malformed options with the reason', async () => {
    await startCall(session, 'bad', 'plugin:dialog|open', { options: { multiple: 'yes' } });
    assert.deepEqual(await outcome(session, 'bad'), {
      settled: true,
      rejected: 'invalid args `options` for command `open`: `multiple` must be a boolean, found string',
    });
  });

  test('window.confirm returns a promise of the native box\'s answer; alert returns at once', async () => {
    const started = await session.execute(
      `const p = window.confirm('Proceed?');
       window.__confirm = { settled: false };
       p.then((value) => { window.__confirm = { settled: true, value }; });
       return p instanceof Promise;`,
    );
    assert.equal(started, true, 'confirm returns a promise');
    const box = await newWindowOf(pid, mainWindows);
    await xdotool('windowactivate', '--sync', box);
    await xdotool('key', '--clearmodifiers', 'Return');
    const confirmed = await waitFor(async () => {
      const c = await session.execute('return window.__confirm');
      return c.settled ? c : null;
    }, { what: 'confirm to settle' });
    assert.deepEqual(confirmed, { settled: true, value: true }, 'Return confirms');
    await waitGone(pid, box);

    await session.execute(
      `window.__confirm = { settled: false };
       window.confirm('Really?').then((value) => { window.__confirm = { settled: true, value }; });`,
    );
    const second = await newWindowOf(pid, mainWindows);
    await xdotool('windowactivate', '--sync', second);
    await xdotool('key', '--clearmodifiers', 'Escape');
    const declined = await waitFor(async () => {
      const c = await session.execute('return window.__confirm');
      return c.settled ? c : null;
    }, { what: 'confirm to settle' });
    assert.deepEqual(declined, { settled: true, value: false }, 'Escape declines');
    await waitGone(pid, second);

    assert.equal(await session.execute('return window.alert("Saved") === undefined'), true);
    const note = await newWindowOf(pid, mainWindows);
    await xdotool('windowactivate', '--sync', note);
    await xdotool('key', '--clearmodifiers', 'Return');
    await waitGone(pid, note);
  });

  test('"plugin:opener|open_url" refuses URLs outside the scope and hands allowed ones to the default handler', async () => {
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'ftp://example.com/', 'HTTPS://example.com/']) {
      await startCall(session, url, 'plugin:opener|open_url', { url });
      assert.deepEqual(await outcome(session, url), { settled: true, rejected: `Not allowed to open url ${url}` });
    }
    const allowed = 'https://example.com/a?b';
    await startCall(session, 'allowed', 'plugin:opener|open_url', { url: allowed });
    assert.deepEqual(await outcome(session, 'allowed'), { settled: true, value: null });
    await waitFor(() => desk.opened().includes(allowed), { what: 'the handler to record the URL' });
    assert.deepEqual(desk.opened(), [allowed], 'only the allowed URL reached the handler');
  });

  test('link clicks: only those leaving the app by a new window or Ctrl/Shift go to the system', async () => {
    const before = desk.opened().length;
    // [href, target, modifiers, handed to the system]
    const cases = [
      ['/model', '', { ctrlKey: true }, false],
      ['/model', '_blank', {}, false],
      ['https://example.org/plain', '', {}, false],
      ['https://example.org/meta', '_blank', { metaKey: true }, false],
      ['https://example.org/alt', '', { ctrlKey: true, altKey: true }, false],
      ['https://example.org/middle', '_blank', { button: 1 }, false],
      ['ftp://example.org/file', '_blank', {}, false],
      ['https://example.org/blank', '_blank', {}, true],
      ['https://example.org/ctrl', '', { ctrlKey: true }, true],
      ['http://example.org/shift', '', { shiftKey: true }, true],
      ['mailto:someone@example.org', '_blank', {}, true],
    ];
    const results = await session.execute(
      `const cases = arguments[0];
       const out = [];
       for (const [href, target, init] of cases) {
         const a = document.createElement('a');
         a.href = href;
         if (target) a.target = target;
         const inner = a.appendChild(document.createElement('span'));
         inner.textContent = 'link';
         document.body.appendChild(a);
         let prevented = null;
         // Runs after the shell's listener: records its decision and keeps
         // the web view from following the link either way.
         const probe = (event) => { prevented = event.defaultPrevented; event.preventDefault(); };
         window.addEventListener('click', probe);
         inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ...init }));
         window.removeEventListener('click', probe);
         a.remove();
         out.push(prevented);
       }
       return out;`,
      [cases.map(([href, target, init]) => [href, target, init])],
    );
    cases.forEach(([href, target, init, handed], i) => {
      assert.equal(results[i], handed, `${href} target=${target || '-'} ${JSON.stringify(init)}: intercepted`);
    });
    const expected = cases.filter((c) => c[3]).map(([href]) => new URL(href).href);
    await waitFor(() => desk.opened().length >= before + expected.length, {
      what: 'the handler to record the intercepted links',
    });
    await sleep(500);
    assert.deepEqual(desk.opened().slice(before).sort(), [...expected].sort());
  });

  test('"plugin:opener|reveal_item_in_dir" without a file manager on the bus opens the containing folder', async () => {
    const file = join(desk.files, 'weights.gguf');
    writeFileSync(file, 'model');
    const before = desk.opened().length;
    await startCall(session, 'reveal', 'plugin:opener|reveal_item_in_dir', { path: file });
    assert.deepEqual(await outcome(session, 'reveal'), { settled: true, value: null });
    await waitFor(() => desk.opened().length > before, { what: 'the folder to be opened' });
    // GIO hands a local folder to the handler as a path.
    assert.deepEqual(desk.opened().slice(before), [desk.files]);

    await startCall(session, 'missing', 'plugin:opener|reveal_item_in_dir', { path: join(desk.files, 'none') });
    assert.deepEqual(await outcome(session, 'missing'), {
      settled: true,
      rejected: `the path does not exist: ${join(desk.files, 'none')}`,
    });
  });
});
