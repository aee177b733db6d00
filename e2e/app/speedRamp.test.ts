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
  ).toEqual(['中段慢動作', '越來越慢', '越來越快', '快進慢出']);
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
});
