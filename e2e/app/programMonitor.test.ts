import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { editorTest, waitInPage, type Area } from './editorTest';
import { grabScreenArea, meanDifference, spread } from './screenGrab';
import { makeTestMovie, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The program monitor of a loaded project in the real window, as a user sees it on the X screen
// (the page's own snapshot never holds the native picture): Space plays and the picture moves, a
// drag of the playhead strip moves it while paused, a dialog opened over the monitor hides it, and
// without a sound output the monitor says the preview plays without sound. All of it on a display
// without a compositing manager and on one with one, and while the machine is busy.

const app = editorTest('korvel-program-monitor-');

const NO_SOUND = '找不到聲音輸出裝置：預覽會播放畫面，但沒有聲音。';

// Helpers started by a test (a compositing manager, processes keeping the machine busy), ended after it.
const helpers: ChildProcess[] = [];
afterEach(() => {
  for (const child of helpers.splice(0)) child.kill('SIGKILL');
});

function writeProject(): string {
  const movie = makeTestMovie(app.box.home, 'monitor', '320x180', 20);
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'monitor.kvcut');
  const asset = {
    id: 'asset_monitor',
    type: 'video',
    name: 'monitor',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 600,
    durationSeconds: 20,
    audioStreams: 1,
  };
  const clip = (id: string, trackId: string) => ({
    id,
    assetId: asset.id,
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 600,
    label: id,
    source: 'user',
  });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_program_monitor',
      name: 'monitor',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [asset],
      clips: [clip('clip_v', 'v1'), clip('clip_a', 'a1')],
      markers: [],
    }),
  );
  return projectPath;
}

// A screen rectangle as raw RGB, kept as a PNG too.
const grab = (area: Area, name: string) => grabScreenArea(app.box.env, area, name);

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// The share of pixels of a grab that are black (what shows where nothing was painted over the slot).
function blackShare(rgb: Buffer): number {
  let black = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) if (rgb[i] < 4 && rgb[i + 1] < 4 && rgb[i + 2] < 4) black += 1;
  return black / Math.max(1, rgb.length / 3);
}

// The screen area of a page element, inset by `inset` pixels.
async function screenArea(editor: EditorSession, selector: string, offset: { x: number; y: number }, inset = 4): Promise<Area> {
  const box = await inPage<{ left: number; top: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height };`,
  );
  return {
    x: Math.round(box.left + offset.x + inset),
    y: Math.round(box.top + offset.y + inset),
    width: Math.floor(box.width - 2 * inset) & ~1,
    height: Math.floor(box.height - 2 * inset) & ~1,
  };
}

async function checkMonitor(label: string) {
  const editor = await app.launch([writeProject()]);
  expect(
    await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 60_000),
    'the native player takes the program',
  ).toBe(true);
  const move = await realPointer(app, editor);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const canvas = await screenArea(editor, 'section.program-monitor .program-viewer-canvas', offset);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  await sleep(500);

  // Space plays: two grabs a second apart differ, and the player's time moves on.
  app.xdotool('key', 'space');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor').dataset.playing === 'true';`, [], 40_000), 'Space plays').toBe(true);
  // A busy machine may take a moment after Space to put the first picture up; from then on a grab
  // a second later shows another picture (one more second is allowed for a slow grab).
  let first = grab(canvas, `monitor-${label}-playing-1.png`);
  for (let tries = 0; tries < 30 && spread(first) <= 20; tries += 1) {
    await sleep(300);
    first = grab(canvas, `monitor-${label}-playing-1.png`);
  }
  expect(spread(first), 'a picture in the monitor while playing').toBeGreaterThan(20);
  let moved = false;
  for (let tries = 0; tries < 2 && !moved; tries += 1) {
    await sleep(1000);
    const second = grab(canvas, `monitor-${label}-playing-2.png`);
    moved = spread(second) > 20 && meanDifference(first, second) > 4;
  }
  expect(moved, 'the playing picture moves').toBe(true);

  // The header above the playing picture keeps its controls: the quality and zoom selects are
  // never the slot's black under the page (they lie outside the picture's rectangle).
  const selects = await inPage<{ left: number; top: number; width: number; height: number }[]>(
    editor,
    `return [...document.querySelectorAll('section.program-monitor .monitor-display-select')].map((e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });`,
  );
  expect(selects.length, 'the quality and zoom selects').toBe(2);
  for (let look = 0; look < 4; look += 1) {
    for (const [n, box] of selects.entries()) {
      const area = {
        x: Math.round(box.left + offset.x + 2),
        y: Math.round(box.top + offset.y + 2),
        width: Math.floor(box.width - 4) & ~1,
        height: Math.floor(box.height - 4) & ~1,
      };
      expect(blackShare(grab(area, `monitor-${label}-header-${n}.png`)), `header select ${n} while playing (look ${look})`).toBeLessThan(0.2);
    }
    await sleep(250);
  }
  // Around the picture the monitor keeps its own colour: the panel's fill between the header and
  // the picture is the page's colour there, not the black the slot shows through the picture.
  const fill = await inPage<{ x: number; y: number; colour: number[] } | null>(
    editor,
    `const header = document.querySelector('section.program-monitor .monitor-header').getBoundingClientRect();
     const viewer = document.querySelector('section.program-monitor .program-viewer').getBoundingClientRect();
     let element = document.querySelector('section.program-monitor .monitor-header');
     for (; element; element = element.parentElement) {
       const image = getComputedStyle(element).backgroundImage;
       if (image.startsWith('linear-gradient(rgb')) {
         const colour = image.slice(image.indexOf('rgb'), image.indexOf(')') + 1).replace(/[^0-9.,]/g, '').split(',').slice(0, 3).map(Number);
         return { x: Math.round(header.left + 2), y: Math.round((header.bottom + viewer.top) / 2), colour };
       }
     }
     return null;`,
  );
  expect(fill, 'the monitor keeps a colour around the picture').not.toBeNull();
  const shown = grab({ x: fill!.x + offset.x, y: fill!.y + offset.y, width: 2, height: 2 }, `monitor-${label}-fill.png`);
  const away = Math.max(...[...shown.subarray(0, 3)].map((value, n) => Math.abs(value - fill!.colour[n])));
  expect(away, `the fill ${[...shown.subarray(0, 3)].join(',')} against the page's ${fill!.colour.join(',')}`).toBeLessThanOrEqual(8);

  // Without a sound output the monitor says so.
  expect(await waitInPage<string | null>(editor, `return document.querySelector('section.program-monitor .monitor-note')?.textContent ?? null;`)).toBe(NO_SOUND);

  // A dialog over the playing monitor hides the picture: what shows there does not move.
  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return Boolean(document.querySelector('.command-palette'));`)).toBe(true);
  await sleep(300);
  const palette = await screenArea(editor, '.command-palette', offset, 8);
  const over = { x: Math.max(palette.x, canvas.x), y: Math.max(palette.y, canvas.y) };
  const covered = {
    ...over,
    width: (Math.min(palette.x + palette.width, canvas.x + canvas.width) - over.x) & ~1,
    height: (Math.min(palette.y + palette.height, canvas.y + canvas.height) - over.y) & ~1,
  };
  expect(covered.width).toBeGreaterThan(20);
  expect(covered.height).toBeGreaterThan(20);
  // The dialog may take a moment to reach the screen; from then on the area stays still.
  let previous = grab(covered, `monitor-${label}-under-dialog-0.png`);
  let still = false;
  for (let tries = 1; tries <= 12 && !still; tries += 1) {
    await sleep(400);
    const next = grab(covered, `monitor-${label}-under-dialog-${tries % 2}.png`);
    still = meanDifference(previous, next) < 1;
    previous = next;
  }
  expect(still, 'the playing picture shows through the dialog').toBe(true);
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return !document.querySelector('.command-palette');`)).toBe(true);

  // Paused, a drag along the playhead strip moves the picture while the button is held.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'space');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor').dataset.playing === 'false';`, [], 40_000), 'Space pauses').toBe(
    true,
  );
  app.xdotool('key', 'Home');
  await sleep(800);
  const before = grab(canvas, `monitor-${label}-scrub-0.png`);
  const strip = await inPage<{ left: number; width: number; y: number }>(
    editor,
    `const b = document.querySelector('section.program-monitor .monitor-scrub').getBoundingClientRect(); return { left: b.left, width: b.width, y: b.top + b.height / 2 };`,
  );
  move(strip.left + 6, strip.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 8; step += 1) {
    move(strip.left + 6 + (strip.width * 0.6 * step) / 8, strip.y);
    await sleep(60);
  }
  await sleep(800);
  const during = grab(canvas, `monitor-${label}-scrub-1.png`);
  app.xdotool('mouseup', '1');
  expect(meanDifference(before, during)).toBeGreaterThan(4);
}

describe('the program monitor in the real window', () => {
  it('moves, scrubs and stays under a dialog on a display without a compositing manager', async () => {
    await checkMonitor('plain');
  });

  it('does the same under a compositing manager while the machine is busy', async () => {
    const compositor = spawn('xcompmgr', [], { env: app.box.env, stdio: 'ignore' });
    helpers.push(compositor);
    // Half the processors kept busy for the length of the test, as a parallel build would.
    for (let n = 0; n < Math.max(1, Math.floor(cpus().length / 2)); n += 1) {
      helpers.push(spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
    }
    await sleep(500);
    expect(compositor.exitCode).toBeNull();
    await checkMonitor('composited-busy');
  });
});
