import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage, type Area } from './editorTest';
import { writeMovingPatch } from './movingPatch';
import { grabScreenArea } from './screenGrab';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A mosaic that follows a patch moving through a clip, set up as a user would in the real editor:
// the clip is selected, 外掛 › 開啟外掛區 adds 馬賽克, its region box is dragged onto the patch on the
// program monitor, and "追蹤" makes the region follow the patch; on a long clip "停止" keeps what was
// tracked so far.

const app = editorTest('korvel-app-effect-region-');

// 90 s at 30 fps, 320 × 180: a gray noise patch of 60 × 45 on dark gray, its centre at 25 % across
// and half way down at the start, swinging right and back (150 px at 3 s is 44.7 % across).
function writeRegionProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(home, 'swinging-patch.mp4');
  writeMovingPatch(movie, { size: '320x180', patch: '60x45', seconds: 90, x: '50+75*sin(t/3)', y: '67' });
  const projectPath = join(home, 'Projects', 'region.kvcut');
  const asset = {
    id: 'asset_patch',
    type: 'video',
    name: 'patch',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    fps: 30,
    durationFrames: 2700,
    width: 320,
    height: 180,
  };
  const project = {
    id: 'project_region',
    name: 'region',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [asset],
    clips: [
      { id: 'clip_short', assetId: 'asset_patch', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 120, label: 'short' },
      { id: 'clip_long', assetId: 'asset_patch', trackId: 'v1', timelineStartFrame: 120, sourceInFrame: 0, sourceOutFrame: 2700, label: 'long' },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

/** The region box's centre in percent of the clip's picture, as the monitor draws it. */
const BOX_CENTRE = `const box = document.querySelector('.effect-region-box'); if (!box) return null;
  const n = (v) => Number.parseFloat(v);
  return { x: n(box.style.left) + n(box.style.width) / 2, y: n(box.style.top) + n(box.style.height) / 2 };`;

/** How much neighbouring pixels of a grab differ along its rows: a mosaic's flat cells differ little. */
function rowDetail(rgb: Buffer, width: number): number {
  let sum = 0;
  let count = 0;
  for (let i = 0; i + 3 < rgb.length; i += 3) {
    if ((i / 3) % width === width - 1) continue;
    sum += Math.abs(rgb[i] - rgb[i + 3]) + Math.abs(rgb[i + 1] - rgb[i + 4]) + Math.abs(rgb[i + 2] - rgb[i + 5]);
    count += 3;
  }
  return sum / Math.max(1, count);
}

const REGION_TEXT = `return document.querySelector('.effect-region-tracking')?.textContent ?? null;`;

it('a mosaic region dragged on the monitor follows a moving patch, and a long run stops on request keeping what it found', { timeout: 300_000 }, async () => {
  const editor = await app.launch([writeRegionProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_short"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text, 60_000);

  // The short clip, then 外掛 › 開啟外掛區 and 馬賽克 added to it.
  await click('.timeline-clip[data-clip-id="clip_short"]');
  await chooseMenuItem(app, editor, 'plugins_menu', 'plugins_open');
  await click('.native-effects-add button', '加入「馬賽克」');
  await waitInPage(editor, `return document.querySelector('.applied-effect-title') !== null;`);
  if (!(await inPage<boolean>(editor, `return document.querySelector('.applied-effect-title').getAttribute('aria-expanded') === 'true';`))) {
    await click('.applied-effect-title');
  }
  await waitInPage(editor, REGION_TEXT);
  expect(await inPage<string>(editor, REGION_TEXT)).toContain('範圍不會動');
  expect(await inPage<string>(editor, `return document.querySelector('.effect-region-panel').textContent;`)).toContain(
    '在預覽畫面上拖範圍框：拖中間移動，拖邊或角改大小',
  );

  // The region box sits in the middle of the picture; dragged with the real pointer onto the patch.
  const start = await waitInPage<{ x: number; y: number } | null>(editor, BOX_CENTRE, [], 30_000);
  expect(start).toEqual({ x: 50, y: 50 });
  const picture = await inPage<{ width: number }>(
    editor,
    `const r = document.querySelector('.effect-region-picture').getBoundingClientRect(); return { width: r.width };`,
  );
  const grip = await shownCentre(editor, '.effect-region-box');
  move(grip.x, grip.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(grip.x - (picture.width * 0.25 * step) / 10, grip.y);
  app.xdotool('mouseup', '1');
  // The window takes the moves in its own time: wait for the release's place, not the first move that shows.
  const dragged = await waitInPage<{ x: number; y: number } | null>(editor, `const c = (() => { ${BOX_CENTRE} })(); return c && Math.abs(c.x - 25) < 1.5 ? c : null;`);
  expect(Math.abs((dragged ?? (await inPage<{ x: number }>(editor, BOX_CENTRE))).x - 25)).toBeLessThan(1.5);
  writeFileSync(join(SCREENSHOT_DIR, 'effect-region-dragged.png'), await editor.screenshot());

  // "追蹤" from the playhead at the start: the run ends with the region following the patch.
  await click('.effect-region-tracking button', '追蹤');
  const done = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.effect-region-tracking')?.textContent ?? ''; return t.includes('追蹤完成。') ? t : null;`,
    [],
    120_000,
  );
  expect(done).toMatch(/跟著畫面走 · 可信度 \d+%/);

  // At frame 90 (3 s) the box on the monitor has moved with the patch to 44.7 % across.
  await click('.timeline-ruler-tick[data-frame="90"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.playhead === '90';`);
  const later = await waitInPage<{ x: number; y: number } | null>(editor, `const c = (() => { ${BOX_CENTRE} })(); return c && c.x > 35 ? c : null;`);
  writeFileSync(join(SCREENSHOT_DIR, 'effect-region-frame-90.png'), await editor.screenshot());
  expect(Math.abs(later!.x - 44.7)).toBeLessThan(2);
  expect(Math.abs(later!.y - 50)).toBeLessThan(2);

  // The picture itself: the patch under the region is a mosaic of flat cells, which the switch turns off.
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 30_000)).toBe(true);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const canvas = await inPage<{ left: number; top: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height };`,
  );
  const patch: Area = {
    x: Math.round(offset.x + canvas.left + canvas.width * 0.4),
    y: Math.round(offset.y + canvas.top + canvas.height * 0.42),
    width: Math.round(canvas.width * 0.09),
    height: Math.round(canvas.height * 0.16),
  };
  // The region box is hidden while the picture under it is grabbed.
  await inPage(editor, `document.querySelector('.effect-region-overlay').style.visibility = 'hidden'; return true;`);
  await new Promise((done) => setTimeout(done, 1500));
  const covered = rowDetail(grabScreenArea(app.box.env, patch, 'effect-region-mosaic-on.png'), patch.width);
  await click('.applied-effect-switch');
  await waitInPage(editor, `return document.querySelector('.applied-effect-switch').getAttribute('aria-checked') === 'false';`);
  let plain = covered;
  for (let attempt = 0; attempt < 20 && plain < covered * 2; attempt += 1) {
    await new Promise((done) => setTimeout(done, 500));
    plain = rowDetail(grabScreenArea(app.box.env, patch, 'effect-region-mosaic-off.png'), patch.width);
  }
  expect(covered, `detail with the mosaic ${covered}, without ${plain}`).toBeLessThan(plain / 2);
  await click('.applied-effect-switch');

  // The 90 s clip: 馬賽克 added, "追蹤" started and stopped while it analyses.
  const long = await inPage<{ x: number; y: number }>(
    editor,
    `const b = document.querySelector('.timeline-clip[data-clip-id="clip_long"]').getBoundingClientRect(); return { x: b.left + 60, y: b.top + b.height / 2 };`,
  );
  move(long.x, long.y);
  app.xdotool('click', '1');
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_long"]').dataset.selected === 'true';`);
  await click('.native-effects-add button', '加入「馬賽克」');
  await waitInPage(editor, `return [...document.querySelectorAll('.applied-effect-title')].length > 0;`);
  if (!(await inPage<boolean>(editor, `return document.querySelector('.applied-effect-title').getAttribute('aria-expanded') === 'true';`))) {
    await click('.applied-effect-title');
  }
  await click('.effect-region-tracking button', '追蹤');
  await waitInPage(editor, `const bar = document.querySelector('.effect-region-tracking progress'); return bar !== null && bar.value > 0;`, [], 60_000);
  await click('.effect-region-tracking button', '停止');
  const stopped = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.effect-region-tracking')?.textContent ?? ''; return t.includes('已停止') ? t : null;`,
    [],
    60_000,
  );
  writeFileSync(join(SCREENSHOT_DIR, 'effect-region-stopped.png'), await editor.screenshot());
  expect(stopped).toContain('已停止，保留追到的部分。');
  expect(stopped).toMatch(/跟著畫面走 · 可信度 \d+%/);
});
