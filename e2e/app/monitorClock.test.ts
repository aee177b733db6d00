import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { editorTest, waitInPage, type Area } from './editorTest';
import { grabScreenArea } from './screenGrab';
import { realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The program monitor's page layers keep time with the native picture under them, as the X screen
// shows them together: while playing on a busy machine the playhead strip names the frame the
// picture shows, and a resume with K from the end shows frame 0 on both at once. The movie writes
// its frame number as ten black-and-white bars, so one screen grab holds both numbers.

const app = editorTest('korvel-monitor-clock-');

const FRAMES = 600;

// Helpers started by a test (a compositing manager, processes keeping the machine busy), ended after it.
const helpers: ChildProcess[] = [];
afterEach(() => {
  for (const child of helpers.splice(0)) child.kill('SIGKILL');
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function writeProject(): string {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const movie = join(media, 'bars.mp4');
  // Bar b (32 pixels wide, from the left) is white when bit b of the frame number is set.
  const bars = "color=c=black:s=320x180:r=30:d=20,format=gray,geq=lum='if(mod(floor(N/pow(2,floor(X/32))),2),235,16)'";
  const made = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', bars, '-pix_fmt', 'yuv420p', '-y', movie]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'clock.kvcut');
  const asset = { id: 'asset_bars', type: 'video', name: 'bars', path: movie, sourcePath: movie, storage: 'referenced', durationFrames: FRAMES, durationSeconds: 20 };
  const clip = { id: 'clip_bars', assetId: asset.id, trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: FRAMES, label: 'bars', source: 'user' };
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_monitor_clock',
      name: 'clock',
      fps: 30,
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [asset],
      clips: [clip],
      markers: [],
    }),
  );
  return projectPath;
}

type Box = { left: number; top: number; width: number; height: number };

interface Monitor {
  readonly editor: EditorSession;
  // One grab of the picture and the playhead strip: the frame each shows (null where unreadable).
  look(name: string): { picture: number; page: number | null };
}

async function openMonitor(): Promise<Monitor> {
  const editor = await app.launch([writeProject()]);
  expect(
    await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 60_000),
    'the native player takes the program',
  ).toBe(true);
  await realPointer(app, editor);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const { canvas, strip } = await inPage<{ canvas: Box; strip: Box }>(
    editor,
    `const box = (s) => { const b = document.querySelector(s).getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; };
     return { canvas: box('section.program-monitor .program-viewer-canvas'), strip: box('section.program-monitor .monitor-scrub') };`,
  );
  const left = Math.min(canvas.left, strip.left);
  const area: Area = {
    x: Math.round(left + offset.x),
    y: Math.round(canvas.top + offset.y),
    width: Math.round(Math.max(canvas.left + canvas.width, strip.left + strip.width) - left) & ~1,
    height: Math.round(strip.top + strip.height - canvas.top) & ~1,
  };
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  return {
    editor,
    look(name) {
      const rgb = grabScreenArea(app.box.env, area, name);
      const red = (x: number, y: number) => rgb[(Math.round(y) * area.width + Math.round(x)) * 3];
      let picture = 0;
      for (let bit = 0; bit < 10; bit += 1) {
        if (red(canvas.left - left + ((bit + 0.5) * canvas.width) / 10, canvas.height / 2) > 128) picture |= 1 << bit;
      }
      // The strip's round knob is the only light grey on its middle row.
      const row = Math.round(strip.top + strip.height / 2 - canvas.top);
      let sum = 0;
      let count = 0;
      for (let x = 0; x < area.width; x += 1) {
        const at = (row * area.width + x) * 3;
        const [r, g, b] = [rgb[at], rgb[at + 1], rgb[at + 2]];
        if (r > 170 && g > 170 && b > 170 && Math.max(r, g, b) - Math.min(r, g, b) < 30) {
          sum += x;
          count += 1;
        }
      }
      const knob = strip.height / 2;
      const page = count > 0 ? ((sum / count + left - strip.left - knob) / (strip.width - 2 * knob)) * FRAMES : null;
      return { picture, page };
    },
  };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

async function busyMachine(composited: boolean) {
  if (composited) {
    const compositor = spawn('xcompmgr', [], { env: app.box.env, stdio: 'ignore' });
    helpers.push(compositor);
    await sleep(500);
    expect(compositor.exitCode).toBeNull();
  }
  // Half the processors kept busy for the length of the test, as a parallel build would.
  for (let n = 0; n < Math.max(1, Math.floor(cpus().length / 2)); n += 1) {
    helpers.push(spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  }
}

async function checkPlayingClock(label: string) {
  const monitor = await openMonitor();
  // Paused, both name the same frame: the reading itself is sound.
  // (A busy window may take a few seconds to put its first paint on the screen.)
  let still = monitor.look(`clock-${label}-paused.png`);
  for (let tries = 0; tries < 30 && (still.page === null || Math.abs(still.picture - still.page) > 1.5); tries += 1) {
    await sleep(300);
    still = monitor.look(`clock-${label}-paused.png`);
  }
  expect(still.page, 'the playhead strip on the screen').not.toBeNull();
  expect(Math.abs(still.picture - still.page!), `paused: picture ${still.picture}, page ${still.page}`).toBeLessThanOrEqual(1.5);

  app.xdotool('key', 'space');
  expect(
    await waitInPage<boolean>(monitor.editor, `return document.querySelector('section.program-monitor').dataset.playing === 'true';`, [], 40_000),
    'Space plays',
  ).toBe(true);
  const gaps: number[] = [];
  const seen: string[] = [];
  for (let look = 0; look < 60 && gaps.length < 10; look += 1) {
    const { picture, page } = monitor.look(`clock-${label}-playing.png`);
    // Counted once the picture runs (its first frames may take a moment on a busy machine).
    if (picture > still.picture + 15 && picture < FRAMES - 30 && page !== null) {
      gaps.push(picture - page);
      seen.push(`${picture}/${page.toFixed(1)}`);
    }
    await sleep(200);
  }
  // A loaded machine grabs slowly: at least five looks before the end.
  expect(gaps.length, `looks at the playing monitor; load ${loadAverage()}`).toBeGreaterThanOrEqual(5);
  // The page's playhead keeps within a few frames of the picture (0.2 s): one grab may fall between the
  // picture's step and the page's.
  expect(median(gaps.map(Math.abs)), `picture/page frames ${seen.join(' ')}; load ${loadAverage()}`).toBeLessThanOrEqual(6);
  return monitor;
}

async function checkResumeFromTheEnd(monitor: Monitor, label: string) {
  // At the end of the range, K plays again from frame 0: the page never names the end while the
  // picture already runs from the start.
  app.xdotool('key', 'space');
  expect(await waitInPage<boolean>(monitor.editor, `return document.querySelector('section.program-monitor').dataset.playing === 'false';`, [], 40_000)).toBe(true);
  app.xdotool('key', 'End');
  let end = monitor.look(`clock-${label}-end.png`);
  for (let tries = 0; tries < 30 && !((end.page ?? 0) > FRAMES - 3 && end.picture > FRAMES - 3); tries += 1) {
    await sleep(300);
    end = monitor.look(`clock-${label}-end.png`);
  }
  expect(end.page, 'the playhead at the end').toBeGreaterThan(FRAMES - 3);
  app.xdotool('key', 'k');
  const seen: string[] = [];
  let running = 0;
  for (let look = 0; look < 40 && running < 3; look += 1) {
    const { picture, page } = monitor.look(`clock-${label}-resume.png`);
    seen.push(`${picture}/${page?.toFixed(1) ?? '-'}`);
    // The picture runs from the start (a busy machine may grab only every half second or so).
    if (picture < 300) {
      running += 1;
      expect(page, `picture/page frames ${seen.join(' ')}`).not.toBeNull();
      expect(Math.abs(picture - page!), `picture/page frames ${seen.join(' ')}; load ${loadAverage()}`).toBeLessThan(20);
    }
  }
  expect(running, `picture/page frames ${seen.join(' ')}`).toBe(3);
}

describe('the program monitor keeps its page layers on the picture’s frame', () => {
  it('while playing and after K at the end, on a busy display without a compositing manager', async () => {
    await busyMachine(false);
    await checkResumeFromTheEnd(await checkPlayingClock('plain'), 'plain');
  });

  it('the same under a compositing manager', async () => {
    await busyMachine(true);
    await checkResumeFromTheEnd(await checkPlayingClock('composited'), 'composited');
  });
});
