import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { clickShown, realPointer, shownCentre } from './timelinePage';

// 人物去背 from the clip menu on a street video in a saved project: the effect is added, the hint bar
// follows the background matte job, and the finished matte lands in the project cache's mattes folder.

const app = editorTest('korvel-app-person-matte-');
const STREET = '/usr/share/doc/opencv-doc/examples/data/vtest.avi';
const HINT = `return document.querySelector('.timeline-hint-status')?.textContent ?? '';`;

it.runIf(existsSync(STREET))('computes a person matte in the background after 人物去背 in the clip menu', { timeout: 300_000 }, async () => {
  const folder = join(app.box.home, 'Projects', 'street');
  mkdirSync(folder, { recursive: true });
  const projectPath = join(folder, 'street.kvcut');
  const asset = {
    id: 'asset_street',
    type: 'video',
    name: 'street',
    path: STREET,
    sourcePath: STREET,
    storage: 'referenced',
    durationFrames: 795,
    durationSeconds: 79.5,
    fps: 10,
  };
  const clip = { id: 'clip_walk', assetId: 'asset_street', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 20, sourceOutFrame: 40, label: 'walk' };
  const tracks = [
    { id: 'v1', type: 'video', name: 'V1' },
    { id: 'a1', type: 'audio', name: 'A1' },
  ];
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_street',
      name: 'street',
      fps: 10,
      tracks,
      assets: [asset],
      clips: [clip],
      markers: [],
      projectRootPath: folder,
      cacheFolderPath: join(folder, 'cache'),
    }),
  );
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_walk"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const block = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_walk"]');
  move(block.x, block.y);
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.timeline-context-menu button', '人物去背');
  expect(await waitInPage<string>(editor, `const t = (() => { ${HINT} })(); return t.includes('人物去背計算中') ? t : null;`, [], 30_000)).toMatch(
    /^「walk」人物去背計算中…( \d+%)?（可以繼續剪，好了會自動套上）$/,
  );
  writeFileSync(join(SCREENSHOT_DIR, 'person-matte-working.png'), await editor.screenshot());
  expect(
    await waitInPage<string>(editor, `const t = (() => { ${HINT} })(); return t.endsWith('人物去背好了。') || t.startsWith('人物去背失敗') ? t : null;`, [], 240_000),
  ).toBe('「walk」人物去背好了。');
  expect(readdirSync(join(folder, 'cache', 'mattes'))).toEqual(['cutout_asset_street_20_40.mov']);
});
