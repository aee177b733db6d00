import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage } from './editorTest';
import { grabScreenArea as grabScreen, meanDifference, spread } from './screenGrab';
import { blocksWhen, makeTestMovie, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The preview monitor in the real editor window, used as a new user would: a generated movie opens
// from the media bin in the source monitor with its In/Out, goes onto V1 with period, and the program
// monitor plays it with Space, shuttles with J/K/L and its time display follows the playhead; the
// clip's transform box on the picture drags the clip, and one undo puts it back.

const app = editorTest('korvel-app-monitor-');

// A ten-second 320×180 movie with a tone, and a project that holds it as a referenced asset.
function writeMonitorProject(home: string): string {
  const movie = makeTestMovie(home, 'pier', '320x180', 10);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'monitor.kvcut');
  const asset = {
    id: 'asset_pier',
    type: 'video',
    name: 'pier',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 300,
    durationSeconds: 10,
    audioStreams: 1,
  };
  const tracks = [
    { id: 'v1', type: 'video', name: 'V1 Main Video' },
    { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
  ];
  writeFileSync(projectPath, JSON.stringify({ id: 'project_monitor', name: 'monitor', fps: 30, tracks, assets: [asset], clips: [], markers: [] }));
  return projectPath;
}

interface MonitorState {
  mode: string;
  playing: string;
  time: string;
  rate: string;
  playhead: number;
}

const READ_MONITOR = `
  const monitor = document.querySelector('section.program-monitor');
  if (!monitor) return null;
  return {
    mode: monitor.dataset.monitorMode,
    playing: monitor.dataset.playing,
    time: monitor.querySelector('.transport-current-time')?.textContent ?? '',
    rate: monitor.querySelector('.transport-rate')?.textContent ?? '',
    playhead: Number(document.querySelector('[data-testid="editor-root"]').dataset.playhead),
  };`;

const monitorWhen = (editor: EditorSession, test: string, timeoutMs = 60_000) =>
  waitInPage<MonitorState | null>(editor, `const state = (() => { ${READ_MONITOR} })(); return state && (${test}) ? state : null;`, [], timeoutMs);

// The monitor's rectangle in the window screenshot's pixels.
async function monitorArea(editor: EditorSession) {
  return inPage<{ x: number; y: number; width: number; height: number; scale: number }>(
    editor,
    `const box = document.querySelector('section.program-monitor').getBoundingClientRect();
     return { x: box.left, y: box.top, width: box.width, height: box.height, scale: devicePixelRatio };`,
  );
}

// The monitor's part of a window screenshot as raw RGB, through ffmpeg.
function cropPng(png: Buffer, area: { x: number; y: number; width: number; height: number; scale: number }, name: string): Buffer {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const file = join(SCREENSHOT_DIR, name);
  writeFileSync(file, png);
  const s = area.scale || 1;
  const crop = `crop=${Math.floor(area.width * s)}:${Math.floor(area.height * s)}:${Math.floor(area.x * s)}:${Math.floor(area.y * s)}`;
  const out = spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', crop, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
  expect(out.status).toBe(0);
  return out.stdout;
}

// An area of the X screen as raw RGB, also kept as a PNG for a person to look at.
const grabScreenArea = (area: { x: number; y: number; width: number; height: number }, name: string) => grabScreen(app.box.env, area, name);

it('shows a medium with its In/Out in the source, plays the program with Space and shuttles with J/K/L', async () => {
  const projectPath = writeMonitorProject(app.box.home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_pier"]') !== null;`);
  expect(await monitorWhen(editor, `state.mode === 'timeline'`)).toMatchObject({ playing: 'false', rate: '1x' });

  // Double-click the card: the source monitor shows it; its In/Out are marked with the monitor's buttons.
  const move = await realPointer(app, editor);
  const card = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.media-bin .asset-card[data-asset-id="asset_pier"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
  move(card.x, card.y);
  app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
  await monitorWhen(editor, `state.mode === 'source'`);
  expect(await inPage<string>(editor, `return document.querySelector('.monitor-subtitle').textContent;`)).toBe('pier');

  // A press of a transport button acts once, though both its pointer-down and its click arrive.
  const pressButton = async (action: string, times = 1) => {
    for (let n = 0; n < times; n += 1) {
      const box = await inPage<{ x: number; y: number }>(
        editor,
        `const box = document.querySelector('[data-transport-action="${action}"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
      );
      move(box.x, box.y);
      app.xdotool('click', '1');
    }
  };
  const sourceFrame = () => inPage<string>(editor, `return document.querySelector('.monitor-scrub').value;`);
  const frameBefore = Number(await sourceFrame());
  await pressButton('step-forward-1', 3);
  expect(await waitInPage(editor, `return document.querySelector('.monitor-scrub').value === '${frameBefore + 3}';`)).toBe(true);
  // The scrub strip moves the source frame; In and Out are marked at 2 s and 8 s.
  const scrubTo = (frame: number) =>
    inPage(
      editor,
      `const input = document.querySelector('.monitor-scrub');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, String(args[0]));
       input.dispatchEvent(new Event('input', { bubbles: true }));
       return true;`,
      [frame],
    );
  // Each mark waits until the clock shows the scrubbed frame and the range shows the mark, so a busy
  // machine never marks the frame before.
  const rangeText = `document.querySelector('.source-range-meta')?.textContent ?? ''`;
  await scrubTo(60);
  await waitInPage(editor, `return document.querySelector('.transport-current-time')?.textContent?.includes('2.00秒');`);
  await pressButton('source-in');
  await waitInPage(editor, `return (${rangeText}).startsWith('In 2.00秒');`);
  await scrubTo(240);
  await waitInPage(editor, `return document.querySelector('.transport-current-time')?.textContent?.includes('8.00秒');`);
  await pressButton('source-out');
  const meta = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.source-range-meta')?.textContent ?? ''; return text.includes('Sel 6.00秒') ? text : null;`,
  );
  expect(meta).toBe('In 2.00秒・Out 8.00秒・Sel 6.00秒');
  await screenshot(editor, 'monitor-source.png');
  // The source picture itself is drawn by the page's video element, which only the X screen shows.
  await waitInPage(editor, `const v = document.querySelector('.program-monitor video.timeline-video-active'); return v && v.readyState >= 2 && !v.seeking;`);
  const sourceCanvas = await inPage<{ x: number; y: number; width: number; height: number }>(
    editor,
    `const box = document.querySelector('.program-viewer-canvas').getBoundingClientRect();
     return { x: Math.round(box.left + window.__pageOffset.x), y: Math.round(box.top + window.__pageOffset.y), width: Math.floor(box.width), height: Math.floor(box.height) };`,
  );
  // A busy display draws the frame a little after the element has it: grab until it is there.
  let sourcePicture = grabScreenArea(sourceCanvas, 'monitor-source-screen.png');
  for (let tries = 0; tries < 40 && spread(sourcePicture) <= 20; tries += 1) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    sourcePicture = grabScreenArea(sourceCanvas, 'monitor-source-screen.png');
  }
  expect(spread(sourcePicture), 'the source frame is on the screen, not a flat fill').toBeGreaterThan(20);
  app.xdotool('key', 'period');
  const placed = await blocksWhen(editor, `list.some((block) => block.track === 'v1')`, 30_000);
  const picture = placed!.find((block) => block.track === 'v1')!;
  expect(picture.end - picture.start).toBe(180);

  // The program: Home shows the timeline from its start; Space plays it.
  app.xdotool('key', 'Home');
  const start = await monitorWhen(editor, `state.mode === 'timeline' && state.playhead === 0`);
  expect(start).toMatchObject({ playing: 'false' });
  // The native player takes the program once its plan is loaded.
  expect(await waitInPage(editor, `return document.querySelector('section.program-monitor').dataset.nativeReady === 'true';`, [], 60_000)).toBe(true);
  await screenshot(editor, 'monitor-program.png');
  app.xdotool('key', 'space');
  const playing = await monitorWhen(editor, `state.playing === 'true' && state.playhead > 5`);
  expect(playing).toMatchObject({ mode: 'timeline', rate: '1x' });
  // Two screenshots a second apart differ inside the monitor's rectangle.
  const area = await monitorArea(editor);
  const first = cropPng(await editor.screenshot(), area, 'monitor-playing-1.png');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const second = cropPng(await editor.screenshot(), area, 'monitor-playing-2.png');
  expect(meanDifference(first, second)).toBeGreaterThan(0);
  const later = await monitorWhen(editor, `state.playhead > ${playing!.playhead}`);
  expect(later!.time).not.toBe(playing!.time);
  // The picture itself moves: the X screen (where the native player draws under the page) differs
  // inside the canvas between two grabs a second apart.
  const hole = await inPage<{ x: number; y: number; width: number; height: number }>(
    editor,
    `const box = document.querySelector('.program-viewer-canvas').getBoundingClientRect();
     return { x: Math.round(box.left + window.__pageOffset.x), y: Math.round(box.top + window.__pageOffset.y), width: Math.floor(box.width), height: Math.floor(box.height) };`,
  );
  const screenA = grabScreenArea(hole, 'monitor-screen-1.png');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const screenB = grabScreenArea(hole, 'monitor-screen-2.png');
  expect(meanDifference(screenA, screenB)).toBeGreaterThan(0.5);

  // K stops; L plays forward, L again doubles; J turns to reverse.
  app.xdotool('key', 'k');
  const stopped = await monitorWhen(editor, `state.playing === 'false'`);
  expect(stopped!.rate).toBe('1x');
  app.xdotool('key', 'l');
  const forward = await monitorWhen(editor, `state.playing === 'true' && !state.rate.startsWith('-')`);
  const speed = Number(forward!.rate.replace('x', ''));
  app.xdotool('key', 'l');
  const faster = await monitorWhen(editor, `state.playing === 'true' && state.rate === '${speed + 1}x'`);
  expect(faster).not.toBeNull();
  app.xdotool('key', 'k');
  expect(await monitorWhen(editor, `state.playing === 'false'`)).not.toBeNull();
  // Reverse play starts from the end, so it has a long way back (a loaded machine may have ended the
  // first playback, and then L played from the start only a frame or two before K).
  app.xdotool('key', 'End');
  const paused = await monitorWhen(editor, `state.playing === 'false' && state.playhead >= 170`);
  expect(paused).not.toBeNull();
  app.xdotool('key', 'j');
  const reverse = await monitorWhen(editor, `state.playing === 'true' && state.rate === '-1x' && state.playhead < ${paused!.playhead}`);
  expect(reverse).not.toBeNull();
  expect(reverse!.time).not.toBe(paused!.time);
  app.xdotool('key', 'k');
  await monitorWhen(editor, `state.playing === 'false'`);

  // Paused at the start with the clip selected, its transform box on the picture is dragged with the
  // real pointer: the clip moves, and one undo puts it back.
  app.xdotool('key', 'Home');
  app.xdotool('key', 'd');
  const boxAt = () =>
    waitInPage<{ x: number; y: number; width: number; height: number } | null>(
      editor,
      `const box = document.querySelector('.program-monitor .preview-transform-box')?.getBoundingClientRect();
       return box && box.width > 10 ? { x: Math.round(box.left), y: Math.round(box.top), width: Math.round(box.width), height: Math.round(box.height) } : null;`,
    );
  const before = await boxAt();
  expect(before, 'the selected clip shows its transform box').not.toBeNull();
  move(before!.x + before!.width / 2, before!.y + before!.height / 2);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 8; step += 1) move(before!.x + before!.width / 2 + step * 10, before!.y + before!.height / 2 + step * 5);
  app.xdotool('mouseup', '1');
  const moved = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const box = document.querySelector('.program-monitor .preview-transform-box')?.getBoundingClientRect();
     return box && Math.round(box.left) !== ${before!.x} && !document.querySelector('.preview-transform-box.is-dragging') ? { x: Math.round(box.left), y: Math.round(box.top) } : null;`,
  );
  expect(moved!.x).toBeGreaterThan(before!.x + 40);
  await screenshot(editor, 'monitor-transform-moved.png');
  app.xdotool('key', 'ctrl+z');
  const undone = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const box = document.querySelector('.program-monitor .preview-transform-box')?.getBoundingClientRect();
     return box && Math.round(box.left) === ${before!.x} ? { x: Math.round(box.left), y: Math.round(box.top) } : null;`,
  );
  expect(undone).toEqual({ x: before!.x, y: before!.y });
}, 300_000);
