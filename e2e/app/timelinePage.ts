// What the timeline app tests share: the clip blocks as the page draws them, a generated movie with
// sound, the real pointer placed in page coordinates, and a file-manager drag over a track lane.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from 'vitest';
import type { EditorTest } from './editorTest';
import { waitInPage } from './editorTest';
import { inPage, type EditorSession } from './webdriver.mjs';

// One clip block on the timeline: its clip, its track and its frames.
export interface Block {
  id: string;
  track: string;
  start: number;
  end: number;
}

// A page script body that answers the drawn clip blocks as Block records.
export const READ_BLOCKS = `
  return [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')].map((block) => ({
    id: block.dataset.clipId,
    track: block.closest('.track-lane').dataset.trackId,
    start: Number(block.dataset.timelineStartFrame),
    end: Number(block.dataset.timelineEndFrame),
  }));`;

/** The page point of a frame on a track's lane, in the middle of its height (the lane scrolled into view). */
export async function lanePoint(editor: EditorSession, trackId: string, frame: number): Promise<{ x: number; y: number }> {
  return inPage(
    editor,
    `const lane = document.querySelector('.timeline-panel .track-lane[data-track-id="' + args[0] + '"]');
     lane.scrollIntoView({ block: 'center' });
     const box = lane.getBoundingClientRect();
     const duration = Number(lane.dataset.canvasDurationFrames);
     return { x: box.left + (box.width * args[1]) / duration, y: box.top + box.height / 2 };`,
    [trackId, frame],
  );
}

// Waits until the drawn blocks pass a page-side test of `list`, and answers them.
export const blocksWhen = (editor: EditorSession, test: string, timeoutMs?: number) =>
  waitInPage<Block[] | null>(editor, `const list = (() => { ${READ_BLOCKS} })(); return ${test} ? list : null;`, [], timeoutMs);

// A generated movie with a tone at <home>/Videos/<name>.mp4: `size` pixels, `seconds` long, 30 fps.
export function makeTestMovie(home: string, name: string, size: string, seconds: number): string {
  const media = join(home, 'Videos');
  mkdirSync(media, { recursive: true });
  const movie = join(media, `${name}.mp4`);
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    `testsrc2=size=${size}:rate=30:duration=${seconds}`,
    '-f',
    'lavfi',
    '-i',
    `sine=frequency=330:duration=${seconds}`,
    '-pix_fmt',
    'yuv420p',
    '-shortest',
    '-y',
    movie,
  ]);
  expect(made.status).toBe(0);
  return movie;
}

// A three-second 160×90 movie with a tone, at <home>/Videos/harbour.mp4.
export function makeHarbourMovie(home: string): string {
  return makeTestMovie(home, 'harbour', '160x90', 3);
}

// A project at <home>/Projects/<name>.kvcut with V1 and A1, holding the harbour movie as a referenced
// asset (or no asset); answers its path.
export function writeHarbourProject(home: string, name: string, id: string, withAsset = true): string {
  const movie = makeHarbourMovie(home);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', `${name}.kvcut`);
  const asset = {
    id: 'asset_harbour',
    type: 'video',
    name: 'harbour',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 90,
    durationSeconds: 3,
    audioStreams: 1,
  };
  const tracks = [
    { id: 'v1', type: 'video', name: 'V1 Main Video' },
    { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
  ];
  writeFileSync(projectPath, JSON.stringify({ id, name, fps: 30, tracks, assets: withAsset ? [asset] : [], clips: [], markers: [] }));
  return projectPath;
}

// Focuses the editor's window and answers a mover of the real pointer to page coordinates: a real
// pointer move reports both the screen and the page position, which gives where the page sits.
export async function realPointer(app: EditorTest, editor: EditorSession): Promise<(x: number, y: number) => void> {
  const window = app.xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0];
  app.xdotool('windowfocus', '--sync', window);
  await inPage(
    editor,
    `window.__pageOffset = null; window.addEventListener('mousemove', (e) => { window.__pageOffset = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; }); return true;`,
  );
  // A busy window may not hand the page the first moves (it is still being placed or drawn): move
  // again, a little further each time, until the page has seen one.
  let offset: { x: number; y: number } | null = null;
  for (let step = 0; step < 5 && !offset; step += 1) {
    app.xdotool('mousemove', '--sync', String(400 + 20 * step), String(300 + 10 * step));
    app.xdotool('mousemove', '--sync', String(410 + 20 * step), String(305 + 10 * step));
    offset = await waitInPage<{ x: number; y: number } | null>(editor, `return window.__pageOffset;`, [], 8_000);
  }
  expect(offset, 'the page saw no pointer move').not.toBeNull();
  const { x: dx, y: dy } = offset!;
  return (x, y) => app.xdotool('mousemove', '--sync', String(Math.round(x + dx)), String(Math.round(y + dy)));
}

/**
 * Opens Text Studio on a title by a real double click on its timeline block once the block is shown,
 * and waits until the studio's outline lists the title's font row. Answers the real pointer's mover.
 */
export async function openStudioFromTimeline(app: EditorTest, editor: EditorSession, clipId: string): Promise<(x: number, y: number) => void> {
  const block = `.timeline-clip[data-clip-id="${clipId}"]`;
  await waitInPage(editor, `return document.querySelector(args[0]) !== null || null;`, [block], 60_000);
  const move = await realPointer(app, editor);
  const clip = await shownCentre(editor, block);
  move(clip.x, clip.y);
  app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
  await waitInPage(editor, `return document.querySelector('.text-studio .studio-outline [data-section="main/font"]') !== null || null;`, [], 60_000);
  return move;
}

/**
 * The page point at the centre of the first element of `selector` (holding `text` when given) once it
 * is shown and enabled, scrolled into view, on top at that point and where it stood at the previous
 * look (a panel still laying out after a section opened moves what a click would land on).
 */
export async function shownCentre(editor: EditorSession, selector: string, text?: string, timeoutMs = 60_000): Promise<{ x: number; y: number }> {
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const found = [...document.querySelectorAll(args[0])].find((el) => args[1] === null || el.textContent.includes(args[1]));
     if (!found || found.disabled) return null;
     found.scrollIntoView({ block: 'center' });
     const box = found.getBoundingClientRect();
     if (box.width <= 0) return null;
     const point = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
     const hit = document.elementFromPoint(point.x, point.y);
     const last = window.__shownCentreLast;
     window.__shownCentreLast = point;
     const onTop = hit !== null && (hit === found || found.contains(hit));
     // Within a pixel: centring in a scrolled panel can alternate by half a pixel from look to look.
     return onTop && last && Math.abs(last.x - point.x) <= 1 && Math.abs(last.y - point.y) <= 1 ? point : null;`,
    [selector, text ?? null],
    timeoutMs,
  );
  expect(point).not.toBeNull();
  return point!;
}

/** Clicks, with the real pointer, the element `shownCentre` finds. */
export async function clickShown(
  app: EditorTest,
  editor: EditorSession,
  move: (x: number, y: number) => void,
  selector: string,
  text?: string,
  timeoutMs = 60_000,
): Promise<void> {
  const point = await shownCentre(editor, selector, text, timeoutMs);
  move(point.x, point.y);
  app.xdotool('click', '1');
}

// A file-manager drag of `file` over a track lane, 200 px past its visible start: where it is let go
// (page point and the lane's frame there) and the page script that sends one of its drag events, as
// the web view hands a file manager's drag over (the file as a URI list).
export async function fileDragOverLane(
  editor: EditorSession,
  trackId: string,
  file: string,
): Promise<{ at: { x: number; y: number; frame: number }; event: (type: string) => string }> {
  const at = await inPage<{ x: number; y: number; frame: number }>(
    editor,
    `
    const lane = document.querySelector('.track-lane[data-track-id="${trackId}"]');
    const box = lane.getBoundingClientRect();
    const duration = Number(lane.dataset.canvasDurationFrames);
    const scroll = document.querySelector('.timeline-scroll').getBoundingClientRect();
    const x = Math.max(box.left, scroll.left + 120) + 200;
    return { x, y: box.top + box.height / 2, frame: Math.round(((x - box.left) / box.width) * duration) };`,
  );
  const event = (type: string) => `
    const data = new DataTransfer();
    data.setData('text/uri-list', ${JSON.stringify(`file://${encodeURI(file)}`)});
    window.dispatchEvent(new DragEvent('${type}', { clientX: ${at.x}, clientY: ${at.y}, dataTransfer: data, bubbles: true, cancelable: true }));
    return true;`;
  return { at, event };
}
