// Driving the desktop around the app: real keyboard and pointer input
// (xdotool, XTEST) and the app's extra windows (native dialogs).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { sleep, visibleWindowsOf, waitFor, waitForWindow } from './driver.mjs';

const exec = promisify(execFile);

export async function xdotool(...args) {
  const { stdout } = await exec('xdotool', args.map(String), { timeout: 15000 });
  return stdout;
}

// The app's one visible window besides those in `known`, once it shows.
export async function newWindowOf(pid, known) {
  return waitFor(
    async () => (await visibleWindowsOf(pid)).find((id) => !known.includes(id)) ?? null,
    { timeoutMs: 15000, what: 'a new window of the app' },
  );
}

export async function waitGone(pid, id) {
  await waitFor(async () => !(await visibleWindowsOf(pid)).includes(id), {
    timeoutMs: 15000,
    what: `window ${id} to close`,
  });
}

// The app's GTK file-open dialog, once it shows.
export async function waitForFileDialog(pid) {
  const [dialog] = await waitForWindow('Open File', { pid });
  return dialog;
}

// Chooses `path` in a GTK file chooser window: the location entry, then Return.
export async function chooseInFileDialog(dialog, path) {
  await xdotool('windowactivate', '--sync', dialog);
  await xdotool('key', '--clearmodifiers', 'ctrl+l');
  await xdotool('type', '--delay', 20, path);
  // Let the location entry take the whole text before accepting it.
  await waitFor(async () => Number((await xdotool('getactivewindow')).trim()) === dialog, {
    what: 'the dialog to keep the focus',
  });
  await sleep(300);
  await xdotool('key', '--clearmodifiers', 'Return');
}

export async function cancelDialog(dialog) {
  await xdotool('windowactivate', '--sync', dialog);
  await xdotool('key', '--clearmodifiers', 'Escape');
}
