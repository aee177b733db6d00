import { expect, it } from 'vitest';
import { editorTest, waitInPage } from './editorTest';
import { blocksWhen, realPointer, writeHarbourProject } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A key the page leaves goes back to the window once, for the menu accelerators, and stops there:
// a bare modifier pressed and released in the real window reaches the page a bounded number of
// times, and after Ctrl+S (a menu accelerator) the page does not believe Ctrl is still held, so a
// media-bin drop follows the toolbar's overwrite mode.

const app = editorTest('korvel-key-loop-');

const COUNT_KEYS = `
  window.__keyDowns = { Control: 0, Shift: 0, Alt: 0 };
  window.addEventListener('keydown', (event) => { if (event.key in window.__keyDowns) window.__keyDowns[event.key] += 1; }, true);
  return true;`;

it('hands a bare modifier to the page once, and a drop after Ctrl+S follows the toolbar mode', async () => {
  const projectPath = writeHarbourProject(app.box.home, 'loop', 'project_key_loop');
  const editor = await app.launch([projectPath]);
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null;`)).toBe(true);
  const move = await realPointer(app, editor);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  expect(await inPage<boolean>(editor, COUNT_KEYS)).toBe(true);

  for (const key of ['ctrl', 'shift', 'alt']) app.xdotool('key', key);
  await new Promise((r) => setTimeout(r, 1000));
  const first = await inPage<Record<string, number>>(editor, `return { ...window.__keyDowns };`);
  expect(first).toEqual({ Control: 1, Shift: 1, Alt: 1 });
  // Nothing keeps arriving after the release.
  await new Promise((r) => setTimeout(r, 500));
  expect(await inPage<Record<string, number>>(editor, `return { ...window.__keyDowns };`)).toEqual(first);

  // Ctrl+S saves through the menu accelerator; Ctrl is released afterwards.
  app.xdotool('key', 'ctrl+s');
  await new Promise((r) => setTimeout(r, 500));
  expect(await inPage<number>(editor, `return window.__keyDowns.Control;`)).toBe(2);

  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  const target = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]').getBoundingClientRect(); return { x: box.left + box.width / 4, y: box.top + box.height / 2 };`,
  );
  move(card.x, card.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(card.x + ((target.x - card.x) * step) / 10, card.y + ((target.y - card.y) * step) / 10);
  app.xdotool('mouseup', '1');
  expect(await blocksWhen(editor, 'list.length === 2')).not.toBeNull();
  expect(
    await waitInPage<string | null>(
      editor,
      `const text = document.querySelector('.app-status-line').textContent; return text.startsWith('已 ') && text.endsWith('到時間軸：harbour') ? text : null;`,
    ),
  ).toBe('已 overwrite 到時間軸：harbour');
});
