// The interface in the real app: start page, navigation through every entry,
// and the typical request (the browse button and the native file dialog).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifactsDir, openSession, waitForWindow, waitFor, sleep } from './lib/driver.mjs';
import { xdotool, waitForFileDialog, waitGone, chooseInFileDialog, cancelDialog } from './lib/desktop.mjs';

const ENTRIES = [
  { label: 'Home', path: '/', shot: 'home', first: 'Larkmoor Ironwood' },
  { label: 'Model Configuration', path: '/model', shot: 'model', first: 'File Location' },
  { label: 'File Monitoring', path: '/watcher', shot: 'watcher', first: 'Enable File Monitoring' },
  { label: 'Commit Preferences', path: '/commits', shot: 'commits', first: 'Ideal Commit Size' },
  { label: 'CLI Options', path: '/cli', shot: 'cli', first: 'Response Length' },
];

const state = `return {
  path: location.pathname,
  active: [...document.querySelectorAll('nav a[aria-current="page"]')].map((a) => a.textContent),
  first: document.querySelector('main h1, main h3')?.textContent ?? null,
};`;

describe('the interface in the app', () => {
  let session;
  let pid;
  let mainWindow;
  let files;

  before(async () => {
    files = mkdtempSync(join(tmpdir(), 'larkmoor-model-'));
    session = await openSession();
    pid = session.appPid();
    await session.waitForTitle('Larkmoor GUI');
    [mainWindow] = await waitForWindow('larkmoor', { pid });
  });
  after(async () => {
    await session?.close();
    rmSync(files, { recursive: true, force: true });
  });

  test('starts on Home with only Home active', async () => {
    await waitFor(async () => (await session.execute(state)).first !== null, { what: 'the first render' });
    assert.deepEqual(await session.execute(state), { path: '/', active: ['Home'], first: 'Larkmoor Ironwood' });
  });

  test('every entry shows its page and is the only active one', async () => {
    for (const entry of [...ENTRIES.slice(1), ENTRIES[0]]) {
      const link = await session.findElement(`nav a[href="${entry.path}"]`);
      await session.click(link);
      await waitFor(async () => (await session.execute(state)).path === entry.path, { what: entry.path });
      assert.deepEqual(await session.execute(state), { path: entry.path, active: [entry.label], first: entry.first });
      await session.screenshot(join(artifactsDir, `page-${entry.shot}.png`));
    }
  });

  test('the browse button puts the file chosen in the native dialog into the box; cancel keeps typed text', async () => {
    const chosen = join(files, 'Tiny-Model.gguf');
    writeFileSync(chosen, 'GGUF');
    await session.click(await session.findElement('nav a[href="/model"]'));
    const box = await session.waitForElement('main input[type="text"]');
    const value = () => session.execute('return document.querySelector("main input[type=text]").value');
    assert.equal(await value(), 'C://Users/Default/Documents/Larkmoor-Model.gguf');

    // Type into the box with the real keyboard first: the chosen file replaces it.
    await session.click(box);
    await xdotool('windowactivate', '--sync', mainWindow);
    await xdotool('key', '--clearmodifiers', 'ctrl+a');
    await xdotool('type', '--delay', 10, 'typed by hand');
    await waitFor(async () => (await value()) === 'typed by hand', { what: 'the typed text' });

    await session.click(await session.findElement('main button:has(svg)'));
    const dialog = await waitForFileDialog(pid);
    await chooseInFileDialog(dialog, chosen);
    await waitGone(pid, dialog);
    await waitFor(async () => (await value()) === chosen, { what: 'the chosen path in the box' });
    await session.screenshot(join(artifactsDir, 'model-chosen-file.png'));

    // Cancel keeps what the user typed.
    await session.click(box);
    await xdotool('windowactivate', '--sync', mainWindow);
    await xdotool('key', '--clearmodifiers', 'ctrl+a');
    await xdotool('type', '--delay', 10, 'my own path');
    await waitFor(async () => (await value()) === 'my own path', { what: 'the typed text' });
    await session.click(await session.findElement('main button:has(svg)'));
    const again = await waitForFileDialog(pid);
    await cancelDialog(again);
    await waitGone(pid, again);
    await sleep(300);
    assert.equal(await value(), 'my own path');
  });
});
