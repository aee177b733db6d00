import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, makeTestMovie, realPointer } from './timelinePage';
import { grabScreenArea } from './screenGrab';
import { inPage } from './webdriver.mjs';
import { busClient } from '../../runtime/examples/agent-cut-and-restore.mjs';
import { serviceTokenOf } from './webdriver.mjs';

// Cached text cards in the real editor with the local service: the titles of a saved project are
// rendered by glyphhost into "<name>_Render" beside the project file, and an unsaved project with a
// video (loaded through the agent bus) says its cards sit in the temporary area, where they are made.

const app = editorTest('korvel-app-text-cards-');
const SERVICE = 'http://127.0.0.1:5174';
const NOTICE = '專案尚未存檔：字卡算圖先放在暫存區。存檔後會放到專案檔旁的「專案名_Render」資料夾。';

const title = (id: string, start: number, text: string, extra: object = {}) => ({
  id,
  assetId: '',
  trackId: 'v2',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 15,
  label: id,
  text,
  source: 'user',
  textStyle: { fontSize: 140, yPercent: 50, color: '#ffd34e' },
  ...extra,
});

// A 1280×720 project with a 320×180 movie on V1 under the whole of its length, and the given titles.
function videoProject(id: string, name: string, assetName: string, movie: string, seconds: number, titles: readonly object[]) {
  const frames = seconds * 30;
  return {
    id,
    name,
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1280, height: 720 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
    ],
    assets: [
      {
        id: `asset_${assetName}`,
        type: 'video',
        name: assetName,
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        durationFrames: frames,
        durationSeconds: seconds,
        width: 320,
        height: 180,
      },
    ],
    clips: [
      {
        id: `clip_${assetName}`,
        assetId: `asset_${assetName}`,
        trackId: 'v1',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: frames,
        label: assetName,
        source: 'user',
      },
      ...titles,
    ],
    markers: [],
  };
}

interface CacheStatus {
  items: { key: string; status: string; path?: string }[];
  location: string;
  renderFolder: string;
}

async function cacheStatus(): Promise<CacheStatus | undefined> {
  const token = serviceTokenOf(app.box.env);
  if (!token) return undefined;
  try {
    const response = await fetch(`${SERVICE}/text-card-cache/status`, { headers: { Authorization: `Bearer ${token}` } });
    return response.ok ? ((await response.json()) as CacheStatus) : undefined;
  } catch {
    return undefined;
  }
}

async function waitForStatus(done: (status: CacheStatus) => boolean, timeoutMs: number): Promise<CacheStatus | undefined> {
  const deadline = Date.now() + timeoutMs;
  let last: CacheStatus | undefined;
  while (Date.now() < deadline) {
    last = await cacheStatus();
    if (last && done(last)) return last;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  return last;
}

it('renders the titles of a saved project beside it', async () => {
  const folder = join(app.box.home, 'Projects');
  mkdirSync(folder, { recursive: true });
  const projectPath = join(folder, '片頭.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_cards',
      name: '片頭',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1280, height: 720 } },
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [],
      clips: [title('clip_fade', 0, '淡入標題', { enterAnimation: { enabled: true, type: 'fadeIn', duration: 0.5 } }), title('clip_still', 20, '靜止字卡')],
      markers: [],
    }),
  );
  const editor = await app.launch([projectPath]);
  const ready = await waitForStatus((status) => status.items.length === 2 && status.items.every((item) => item.status === 'ready'), 150_000);
  await screenshot(editor, 'text-cards-saved.png');
  expect(ready?.location).toBe('project');
  expect(ready?.renderFolder).toBe(join(folder, '片頭_Render'));
  expect(ready?.items.map((item) => item.status)).toEqual(['ready', 'ready']);
  const movies = readdirSync(join(folder, '片頭_Render')).filter((name) => name.endsWith('.mov'));
  expect(movies.sort()).toEqual(ready!.items.map((item) => `${item.key}.mov`).sort());
  for (const item of ready!.items) expect(existsSync(item.path!)).toBe(true);

  // Export: the fading title fades in, and a frame after the fade shows the card as cached.
  const project = JSON.parse(readFileSync(projectPath, 'utf8')) as { clips: unknown[] };
  const token = serviceTokenOf(app.box.env)!;
  const started = await fetch(`${SERVICE}/render/full`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ project: { ...project, clips: project.clips.slice(0, 1) }, format: 'mp4', fileName: 'fade-export' }),
  });
  expect(started.ok).toBe(true);
  const job = (await started.json()) as { id: string };
  let finished: { status: string; outputPath: string; error?: string } | undefined;
  for (const deadline = Date.now() + 150_000; Date.now() < deadline; await new Promise((resolve) => setTimeout(resolve, 500))) {
    const reply = (await (await fetch(`${SERVICE}/render/jobs/${job.id}`, { headers: { Authorization: `Bearer ${token}` } })).json()) as typeof finished;
    if (reply && (reply.status === 'succeeded' || reply.status === 'failed')) {
      finished = reply;
      break;
    }
  }
  expect(finished?.status, finished?.error).toBe('succeeded');
  const frameOf = (file: string, index: number) =>
    spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${index}),format=gray`, '-frames:v', '1', '-f', 'rawvideo', '-'], { maxBuffer: 1 << 26 })
      .stdout;
  const mean = (pixels: Buffer) => pixels.reduce((sum, value) => sum + value, 0) / Math.max(1, pixels.length);
  const exported = [0, 5, 10, 14].map((index) => mean(frameOf(finished!.outputPath, index)));
  expect(exported[0]).toBeLessThan(2);
  expect(exported[1]).toBeGreaterThan(exported[0]);
  expect(exported[2]).toBeGreaterThan(exported[1]);
  // The fading title's card (offered first: it is under the playhead) over black, frame 14 (after
  // the fade), against the exported frame 14.
  expect(Math.abs(mean(frameOf(ready!.items[0].path!, 14)) - exported[3])).toBeLessThan(2);
}, 300_000);

it('says that the cards of an unsaved project with a video sit in the temporary area', async () => {
  const movie = makeTestMovie(app.box.home, 'street', '320x180', 2);
  const editor = await app.launch();
  await waitForStatus(() => true, 30_000);
  const bus = busClient({ baseUrl: SERVICE, token: serviceTokenOf(app.box.env)! });
  const project = videoProject('project_unsaved', '未存檔', 'street', movie, 2, [title('clip_title', 0, '暫存字卡')]);
  const loaded = await bus.runAndWait({ type: 'set_project', project }, 30_000);
  expect(loaded.results[0]).toMatchObject({ status: 'completed' });
  const text = await waitInPage<string>(
    editor,
    `return document.querySelector('[data-testid="text-card-temp-notice"] .text-card-temp-notice-text')?.textContent ?? '';`,
    [],
    60_000,
  );
  await screenshot(editor, 'text-cards-temp-notice.png');
  expect(text).toBe(NOTICE);
  const status = await waitForStatus((reply) => reply.items.length === 1 && reply.items[0].status === 'ready', 120_000);
  expect(status?.location).toBe('temp');
  expect(status?.renderFolder).toBe(join(app.box.env.XDG_CACHE_HOME!, '柯維迅裁', 'text-cards'));
});

it('plays ready cards in the monitor in place of their titles, and a save drops the cards no longer used', async () => {
  const folder = join(app.box.home, 'Projects');
  mkdirSync(join(app.box.home, 'Videos'), { recursive: true });
  const movie = join(app.box.home, 'Videos', 'navy.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'color=c=0x203080:size=320x180:rate=30:duration=3', '-pix_fmt', 'yuv420p', '-y', movie]);
  expect(made.status).toBe(0);
  mkdirSync(folder, { recursive: true });
  const projectPath = join(folder, '換手.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify(videoProject('project_hand_over', '換手', 'navy', movie, 3, [title('clip_keep', 0, '留下的字卡'), title('clip_drop', 40, '要刪的字卡')])),
  );
  const editor = await app.launch([projectPath]);
  const ready = await waitForStatus((status) => status.items.length === 2 && status.items.every((item) => item.status === 'ready'), 150_000);
  expect(ready?.items.map((item) => item.status)).toEqual(['ready', 'ready']);
  const renderFolder = join(folder, '換手_Render');
  const [keepMovie, dropMovie] = ready!.items.map((item) => item.path!);

  // The native player shows the program and plays the first title from its card; the page draws no
  // second copy of it.
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 60_000)).toBe(true);
  const handedOver = await waitInPage<{ native: boolean; live: boolean } | null>(
    editor,
    `const native = document.querySelector('.page-title-native-card[data-clip-id="clip_keep"]') !== null;
     const live = document.querySelector('.page-title-card[data-clip-id="clip_keep"]') !== null;
     return native ? { native, live } : null;`,
    [],
    30_000,
  );
  expect(handedOver).toEqual({ native: true, live: false });
  const move = await realPointer(app, editor);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const box = await inPage<{ left: number; top: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector('section.program-monitor .program-viewer-canvas').getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height };`,
  );
  const area = {
    x: Math.round(box.left + offset.x + 4),
    y: Math.round(box.top + offset.y + 4),
    width: Math.floor(box.width - 8) & ~1,
    height: Math.floor(box.height - 8) & ~1,
  };
  // The card's yellow letters lie over the navy picture: its transparent part lets the video through.
  let counts = { yellow: 0, navy: 0, black: 0 };
  for (let attempt = 0; attempt < 20 && counts.yellow === 0; attempt += 1) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    const rgb = grabScreenArea(app.box.env, area, 'text-cards-native-hand-over.png');
    counts = { yellow: 0, navy: 0, black: 0 };
    for (let at = 0; at + 2 < rgb.length; at += 3) {
      const [r, g, b] = [rgb[at], rgb[at + 1], rgb[at + 2]];
      if (r > 200 && g > 170 && b < 130) counts.yellow += 1;
      else if (r < 60 && g < 70 && b > 100) counts.navy += 1;
      else if (r < 12 && g < 12 && b < 12) counts.black += 1;
    }
  }
  const pixels = area.width * area.height;
  expect(counts.yellow).toBeGreaterThan(pixels * 0.002);
  expect(counts.navy).toBeGreaterThan(pixels * 0.5);

  // Deleting the second title and saving (Ctrl+S) tells the service at once, which drops its card.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_drop"]');
  await waitInPage(editor, `return document.querySelector('.timeline-clip.selected[data-clip-id="clip_drop"]') !== null;`);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'BackSpace');
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_drop"]') === null;`);
  app.xdotool('key', 'ctrl+s');
  const deadline = Date.now() + 20_000;
  while (existsSync(dropMovie) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 250));
  await screenshot(editor, 'text-cards-after-save.png');
  expect(existsSync(dropMovie)).toBe(false);
  expect(existsSync(keepMovie)).toBe(true);
  expect(readdirSync(renderFolder).filter((name) => name.endsWith('.mov'))).toEqual([keepMovie.split('/').pop()]);
}, 300_000);
