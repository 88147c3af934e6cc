// The drag region: real pointer presses (xdotool, XTEST) on the frameless
// window, moved and maximised by the window manager.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSession, waitForWindow, windowGeometry, sleep, waitFor } from './lib/driver.mjs';
import { xdotool } from './lib/desktop.mjs';

async function invoke(session, command) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     NativeBridge.invoke(arguments[0]).then((ok) => done({ ok }), (err) => done({ err }));`,
    [command],
  );
}

// Presses at (x, y), moves the pointer by (dx, dy) in steps while the button
// is held, and releases.
async function pressAndDrag(x, y, dx, dy, button = 1) {
  await xdotool('mousemove', '--sync', x, y);
  await xdotool('mousedown', button);
  await sleep(150);
  for (let i = 1; i <= 10; i++) {
    await xdotool('mousemove', '--sync', x + Math.round((dx * i) / 10), y + Math.round((dy * i) / 10));
    await sleep(30);
  }
  await sleep(150);
  await xdotool('mouseup', button);
  await sleep(300);
}

describe('the drag region', () => {
  let session;
  let win;

  before(async () => {
    session = await openSession();
    await session.waitForTitle('Larkmoor GUI');
    [win] = await waitForWindow('larkmoor', { pid: session.appPid() });
    await session.execute(`
      window.seen = [];
      document.addEventListener('mousedown', (e) => window.seen.push(e.target.id || e.target.tagName), true);
      const box = document.createElement('div');
      box.id = 'marked';
      box.setAttribute('data-drag-region', '');
      box.style.cssText = 'position:fixed;left:300px;top:300px;width:200px;height:60px;background:#ccc';
      const child = document.createElement('span');
      child.id = 'child';
      child.style.cssText = 'display:block;width:80px;height:60px;background:#999';
      box.append(child);
      const off = document.createElement('div');
      off.id = 'off';
      off.setAttribute('data-drag-region', 'false');
      off.style.cssText = 'position:fixed;left:300px;top:400px;width:200px;height:60px;background:#ddd';
      document.body.append(box, off);`);
    // Leave room around the window for moves in every test.
    await xdotool('windowmove', '--sync', win, 200, 150);
    await sleep(300);
  });
  after(async () => session?.close());

  test('a press and drag on the strip moves the window with the pointer', async () => {
    const start = await windowGeometry(win);
    await pressAndDrag(start.x + 450, start.y + 10, 120, 80);
    const end = await windowGeometry(win);
    assert.ok(Math.abs(end.x - start.x - 120) <= 4, `moved x by ${end.x - start.x}`);
    assert.ok(Math.abs(end.y - start.y - 80) <= 4, `moved y by ${end.y - start.y}`);
    // The strip's press never reached the page's own listeners.
    assert.deepEqual(await session.execute('return window.seen.splice(0)'), []);
  });

  test('a quick click leaves no move running', async () => {
    const start = await windowGeometry(win);
    await xdotool('mousemove', '--sync', start.x + 300, start.y + 12);
    await xdotool('click', 1);
    await sleep(400);
    await xdotool('mousemove', '--sync', start.x + 420, start.y + 140);
    await sleep(400);
    assert.deepEqual(await windowGeometry(win), start);
  });

  test('a press on a child, on a "false" marker or with another button does nothing special', async () => {
    const start = await windowGeometry(win);
    await pressAndDrag(start.x + 320, start.y + 320, 60, 40); // the child of the marked box
    await pressAndDrag(start.x + 320, start.y + 420, 60, 40); // data-drag-region="false"
    await pressAndDrag(start.x + 450, start.y + 10, 60, 40, 3); // right button on the strip
    await xdotool('key', 'Escape'); // closes the web view's context menu
    await sleep(300);
    assert.deepEqual(await windowGeometry(win), start);
    const seen = await session.execute('return window.seen.splice(0)');
    assert.deepEqual(seen.slice(0, 2), ['child', 'off']);
    // A press on the marked element itself does move it.
    await pressAndDrag(start.x + 450, start.y + 330, 30, 20);
    const moved = await windowGeometry(win);
    assert.ok(moved.x - start.x >= 26 && moved.y - start.y >= 16, JSON.stringify({ start, moved }));
  });

  test('a double press maximises the window and a second one restores it', async () => {
    const start = await windowGeometry(win);
    await sleep(800);
    await xdotool('mousemove', '--sync', start.x + 450, start.y + 10);
    await xdotool('click', '--repeat', 2, '--delay', 80, 1);
    await waitFor(async () => (await invoke(session, 'plugin:window|is_maximized')).ok === true, {
      what: 'the window to be maximised',
    });
    const max = await windowGeometry(win);
    assert.ok(max.width > start.width && max.height > start.height, JSON.stringify(max));
    await sleep(800); // past the double-click time, or these presses count 3 and 4
    await xdotool('mousemove', '--sync', max.x + 450, max.y + 10);
    await xdotool('click', '--repeat', 2, '--delay', 80, 1);
    await waitFor(async () => (await invoke(session, 'plugin:window|is_maximized')).ok === false, {
      what: 'the window to be restored',
    });
    const restored = await windowGeometry(win);
    assert.equal(restored.width, start.width);
    assert.equal(restored.height, start.height);
  });
});
