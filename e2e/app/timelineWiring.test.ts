import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { blocksWhen, makeTestMovie, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The timeline's wiring in the real editor window, as a new user would use it: Ctrl+E sends the
// whole timeline to the render service and its card in 輸出 ends 完成; a media bin card dragged over
// V1 shows where it would land and, cancelled with Escape, places nothing; let go over the new-track
// zone it lands on the snapped frame; a colour chosen in a clip's menu shows on its block.

const app = editorTest('korvel-timeline-wiring-');

// A project with V1 and A1, a two-second movie as an asset, and (when asked) one clip of it on V1.
function writeProject(home: string, withClip: boolean): string {
  const movie = makeTestMovie(home, 'wiring', '160x90', 2);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', `wiring-${withClip ? 'clip' : 'empty'}.kvcut`);
  const asset = {
    id: 'asset_wiring',
    type: 'video',
    name: 'wiring',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 60,
    durationSeconds: 2,
    audioStreams: 1,
  };
  const tracks = [
    { id: 'v1', type: 'video', name: 'V1 Main Video' },
    { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
  ];
  const clips = withClip
    ? [{ id: 'clip_wiring', assetId: 'asset_wiring', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'wiring' }]
    : [];
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: `project_wiring_${withClip}`,
      name: '接線',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 640, height: 360 } },
      tracks,
      assets: [asset],
      clips,
      markers: [],
    }),
  );
  return projectPath;
}

it('Ctrl+E sends the whole timeline to export, and its card in 輸出 reaches 完成', { timeout: 300_000 }, async () => {
  const editor = await app.launch([writeProject(app.box.home, true)]);
  await waitInPage(editor, `return document.querySelector('.timeline-panel .timeline-clip[data-clip-id="clip_wiring"]') !== null;`);
  await realPointer(app, editor);
  const before = await inPage<string>(editor, `return document.querySelector('.app-status-line')?.textContent ?? '';`);
  app.xdotool('key', 'ctrl+e');
  // The first request may wait for the local service to finish starting.
  const said = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.app-status-line')?.textContent ?? ''; return text !== '' && text !== args[0] ? text : null;`,
    [before],
    120_000,
  );
  expect(said).toBe('已送出完整時間軸輸出。');
  const card = await waitInPage<{ status: string; label: string; path: string } | null>(
    editor,
    `const card = document.querySelector('[data-testid="export-panel"] .export-job');
     if (!card || card.dataset.status === 'queued' || card.dataset.status === 'running') return null;
     return { status: card.dataset.status, label: card.querySelector('.export-job-status')?.textContent ?? '', path: card.querySelector('.export-job-path')?.textContent ?? '' };`,
    [],
    240_000,
  );
  await screenshot(editor, 'timeline-ctrl-e-export.png');
  expect(card, card?.path).toMatchObject({ status: 'succeeded', label: '完成' });
  // The file is named after the project file.
  expect(card!.path).toMatch(/\/wiring-clip_完整時間軸\.mp4$/u);
});

it('a media bin card dragged over V1 shows where it would land, and Escape cancels it so the release places nothing', async () => {
  const editor = await app.launch([writeProject(app.box.home, false)]);
  await waitInPage(
    editor,
    `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_wiring"]') !== null && document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]') !== null;`,
  );
  const move = await realPointer(app, editor);
  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_wiring"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  const lane = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]').getBoundingClientRect(); return { x: box.left + box.width * 0.3, y: box.top + box.height / 2 };`,
  );
  const dragTo = () => {
    move(card.x, card.y);
    app.xdotool('mousedown', '1');
    for (let step = 1; step <= 10; step += 1) move(card.x + ((lane.x - card.x) * step) / 10, card.y + ((lane.y - card.y) * step) / 10);
  };

  dragTo();
  const preview = await waitInPage<string | null>(
    editor,
    `const shown = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"] .timeline-source-drop-preview'); return shown ? shown.textContent : null;`,
  );
  expect(preview).toMatch(/^覆蓋：蓋掉底下的片段 · /u);
  expect(await inPage<boolean>(editor, `return document.querySelector('.timeline-new-track-zone') !== null;`)).toBe(true);
  await screenshot(editor, 'timeline-media-bin-drag-preview.png');
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-source-drop-preview') === null;`)).toBe(true);
  app.xdotool('mouseup', '1');
  // Give a wrongly taken release time to land, then look.
  await new Promise((resolve) => setTimeout(resolve, 800));
  expect(await blocksWhen(editor, 'true')).toEqual([]);

  // The same drag without Escape still places the clip.
  dragTo();
  app.xdotool('mouseup', '1');
  const first = await blocksWhen(editor, 'list.length === 2');
  expect(first?.map((block) => block.track).sort()).toEqual(['a1', 'v1']);

  // Let go a few pixels past that clip's end: the new clip starts where it ends.
  const end = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"] .timeline-clip').getBoundingClientRect(); return { x: box.right + 4, y: box.top + box.height / 2 };`,
  );
  move(card.x, card.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(card.x + ((end.x - card.x) * step) / 10, card.y + ((end.y - card.y) * step) / 10);
  app.xdotool('mouseup', '1');
  const pictures = (await blocksWhen(editor, 'list.length === 4'))!.filter((block) => block.track === 'v1').sort((a, b) => a.start - b.start);
  expect(pictures[1]!.start).toBe(pictures[0]!.end);
});

it('a media bin card let go over the new-track zone just past a clip’s end starts the new track’s clip at that end', async () => {
  const editor = await app.launch([writeProject(app.box.home, true)]);
  await waitInPage(
    editor,
    `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_wiring"]') !== null && document.querySelector('.timeline-panel .timeline-clip[data-clip-id="clip_wiring"]') !== null;`,
  );
  const move = await realPointer(app, editor);
  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_wiring"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  const lane = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-panel .track-lane[data-track-id="v1"]').getBoundingClientRect(); return { x: box.left + box.width * 0.3, y: box.top + box.height / 2 };`,
  );
  move(card.x, card.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 10; step += 1) move(card.x + ((lane.x - card.x) * step) / 10, card.y + ((lane.y - card.y) * step) / 10);
  // The zone opens while the card is dragged; aim a little past the clip's end, within snapping reach
  // (8 px) but most of a frame beyond it, so an unsnapped drop would land a frame late.
  const zone = await waitInPage<{ y: number; clipEnd: number; framePx: number } | null>(
    editor,
    `const lane = document.querySelector('.timeline-new-track-zone .track-lane');
     const clip = document.querySelector('.timeline-panel .timeline-clip[data-clip-id="clip_wiring"]');
     if (!lane || !clip) return null;
     const box = lane.getBoundingClientRect();
     return { y: box.top + box.height / 2, clipEnd: clip.getBoundingClientRect().right, framePx: box.width / Number(lane.dataset.canvasDurationFrames) };`,
  );
  const offset = Math.min(7, zone!.framePx * 0.7);
  expect(offset / zone!.framePx, 'the aim must lie over half a frame past the end').toBeGreaterThan(0.5);
  move(zone!.clipEnd + offset, zone!.y);
  move(zone!.clipEnd + offset, zone!.y + 1);
  expect(await waitInPage<string | null>(editor, `return document.querySelector('.timeline-new-track-zone-line')?.dataset.frame ?? null;`)).toBe('60');
  await screenshot(editor, 'timeline-new-track-zone-snapped.png');
  app.xdotool('mouseup', '1');
  const blocks = await blocksWhen(editor, `list.some((block) => block.track !== 'v1' && block.track !== 'a1')`);
  const placed = blocks!.find((block) => block.track !== 'v1' && block.track !== 'a1');
  expect(placed?.start).toBe(60);
});

it('a colour chosen in a clip’s menu shows on its block', async () => {
  const editor = await app.launch([writeProject(app.box.home, true)]);
  await waitInPage(editor, `return document.querySelector('.timeline-panel .timeline-clip[data-clip-id="clip_wiring"]') !== null;`);
  const move = await realPointer(app, editor);
  const block = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-panel .timeline-clip[data-clip-id="clip_wiring"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  move(block.x, block.y);
  app.xdotool('click', '3');
  const dot = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const dot = document.querySelector('.timeline-context-menu .timeline-color-dot.is-green'); if (!dot) return null; const box = dot.getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  move(dot!.x, dot!.y);
  app.xdotool('click', '1');
  const band = await waitInPage<{ color: string; height: number } | null>(
    editor,
    `const band = document.querySelector('.timeline-clip[data-clip-id="clip_wiring"] .timeline-clip-color-label.is-green');
     if (!band) return null;
     return { color: getComputedStyle(band).backgroundColor, height: band.getBoundingClientRect().height };`,
  );
  await screenshot(editor, 'timeline-clip-colour-label.png');
  expect(band).toEqual({ color: 'rgb(94, 201, 122)', height: 5 });
});
