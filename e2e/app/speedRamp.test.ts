import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { blocksWhen, clickShown, realPointer, shownCentre, writeHarbourProject } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A ready speed ramp from the clip's right-click menu: "越來越快" cuts a 3 s clip into faster pieces,
// reports how much shorter it got, and one Ctrl+Z gives the single clip back.

const app = editorTest('korvel-app-speed-ramp-');

it('ramps a clip faster from its context menu and undoes it in one step', { timeout: 180_000 }, async () => {
  const projectPath = writeHarbourProject(app.box.home, 'ramp', 'project_ramp');
  const project = JSON.parse(readFileSync(projectPath, 'utf8')) as { clips: unknown[] };
  project.clips = [{ id: 'clip_run', assetId: 'asset_harbour', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'run' }];
  writeFileSync(projectPath, JSON.stringify(project));
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_run"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);

  const block = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_run"]');
  move(block.x, block.y);
  app.xdotool('click', '3');
  expect(
    await waitInPage<string[]>(
      editor,
      `const row = document.querySelector('.timeline-context-menu [aria-label="速度漸變"]'); return row ? [...row.querySelectorAll('button')].map((b) => b.textContent) : null;`,
    ),
  ).toEqual(['中段慢動作', '越來越慢', '越來越快', '快進慢出', '自己畫曲線…']);
  writeFileSync(join(SCREENSHOT_DIR, 'speed-ramp-menu.png'), await editor.screenshot());
  await clickShown(app, editor, move, '.timeline-context-menu [aria-label="速度漸變"] button', '越來越快');

  const message = await waitInPage<string>(
    editor,
    `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('越來越快') ? t : null;`,
  );
  expect(message).toMatch(/^越來越快：切成 \d+ 段，變短 \d+\.\d\d秒，後面的片段已經一起移動；不滿意按 Ctrl\+Z。$/);
  const pieces = await blocksWhen(editor, 'list.length > 2');
  expect(pieces?.[0]?.id).toBe('clip_run');
  writeFileSync(join(SCREENSHOT_DIR, 'speed-ramp-pieces.png'), await editor.screenshot());

  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  const restored = await blocksWhen(editor, 'list.length === 1');
  expect(restored?.map((piece) => piece.id)).toEqual(['clip_run']);

  // The drawn curve: "自己畫曲線…" opens the dialog, a preset shows what it would do, 套用 commits it.
  const again = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_run"]');
  move(again.x, again.y);
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.timeline-context-menu [aria-label="速度漸變"] button', '自己畫曲線…');
  expect(await waitInPage<string>(editor, `return document.querySelector('.speed-curve-result')?.textContent ?? null;`)).toBe('還沒有變速（全部 1x）。');
  expect(
    await inPage<boolean>(editor, `return [...document.querySelectorAll('.speed-curve-dialog footer button')].find((b) => b.textContent === '套用').disabled;`),
  ).toBe(true);
  await clickShown(app, editor, move, '.speed-curve-presets button', '越來越慢');
  const line = await waitInPage<string>(editor, `const t = document.querySelector('.speed-curve-result')?.textContent ?? ''; return t.startsWith('原本') ? t : null;`);
  expect(line).toMatch(/^原本 3\.00秒 → 變成 \d+\.\d\d秒（切成 \d+ 段），後面的片段會一起移動。$/);
  writeFileSync(join(SCREENSHOT_DIR, 'speed-curve-dialog.png'), await editor.screenshot());
  await clickShown(app, editor, move, '.speed-curve-dialog footer button', '套用');
  const applied = await waitInPage<string>(
    editor,
    `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('變速曲線') ? t : null;`,
  );
  expect(applied).toMatch(/^變速曲線：切成 \d+ 段，變長 \d+\.\d\d秒，後面的片段已經一起移動；不滿意按 Ctrl\+Z。$/);
  expect(await inPage<boolean>(editor, `return document.querySelector('.speed-curve-dialog') === null;`)).toBe(true);
  const slowed = await blocksWhen(editor, 'list.length > 2');
  expect(slowed?.at(-1)?.end).toBeGreaterThan(90);
});
