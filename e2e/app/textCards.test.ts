import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { makeTestMovie } from './timelinePage';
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
  const project = {
    id: 'project_unsaved',
    name: '未存檔',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1280, height: 720 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
    ],
    assets: [
      {
        id: 'asset_street',
        type: 'video',
        name: 'street',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        durationFrames: 60,
        durationSeconds: 2,
        width: 320,
        height: 180,
      },
    ],
    clips: [
      { id: 'clip_street', assetId: 'asset_street', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'street', source: 'user' },
      title('clip_title', 0, '暫存字卡'),
    ],
    markers: [],
  };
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
