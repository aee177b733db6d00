import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// The playback probe in the real editor: Space plays the timeline, Space again stops it, and the
// page reports the run as one "playback-perf" diagnostic to the local service.

const app = editorTest('korvel-probe-');

// A project of one minute of generated video on v1: long enough that a slow machine still draws thirty frames before it ends.
function writeProject(): string {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const picture = join(media, 'clip.mp4');
  expect(spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=60', '-pix_fmt', 'yuv420p', '-y', picture]).status).toBe(0);
  const projectPath = join(app.box.home, 'Projects', 'probe.kvcut');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_probe_test',
      name: 'probe',
      fps: 30,
      assets: [{ id: 'asset_clip', type: 'video', name: 'clip', path: picture, sourcePath: picture, storage: 'referenced', durationFrames: 1800, durationSeconds: 60 }],
      clips: [{ id: 'clip_a', assetId: 'asset_clip', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 1800, label: 'clip_a', source: 'user' }],
      markers: [],
    }),
  );
  return projectPath;
}

// Keeps every diagnostic of type "playback-perf" the page posts, whether or not the service answers.
const CAPTURE = `
  window.__playbackPerf = [];
  const send = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof Request ? input.url : String(input);
    if (url.includes('/agent/app/events') && typeof init?.body === 'string') {
      const event = JSON.parse(init.body);
      if (event.type === 'playback-perf') window.__playbackPerf.push(event);
    }
    return send(input, init);
  };
  // A frame counter of the test's own, to know when the page has drawn for a while.
  window.__testFrames = 0;
  const tick = () => {
    window.__testFrames += 1;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  document.activeElement?.blur?.();
  return true;`;

it('reports a playback run of at least half a second once, when it stops', async () => {
  const editor = await app.launch(['--automation', writeProject()]);
  expect(await waitInPage<boolean>(editor, `return document.title.endsWith('probe');`)).toBe(true);
  expect(await inPage<boolean>(editor, CAPTURE)).toBe(true);

  // A page that has just started may not draw for seconds; play once it draws steadily.
  expect(await waitInPage<boolean>(editor, 'return window.__testFrames > 30;')).toBe(true);
  app.xdotool('key', 'space');
  // The run lasts at least a second of real time and thirty drawn frames.
  expect(
    await waitInPage<boolean>(
      editor,
      `if (window.__playStart === undefined) {
        window.__playStart = performance.now();
        window.__playFrames = window.__testFrames;
      }
      return performance.now() - window.__playStart > 1000 && window.__testFrames - window.__playFrames > 30;`,
    ),
  ).toBe(true);
  expect(await inPage<number>(editor, 'return window.__playbackPerf.length;')).toBe(0);
  app.xdotool('key', 'space');

  const events = await waitInPage<{ type: string; runtime: string; data: Record<string, unknown> }[] | false>(
    editor,
    'return window.__playbackPerf.length > 0 && window.__playbackPerf;',
  );
  expect(events).toHaveLength(1);
  const [event] = events as { type: string; runtime: string; data: Record<string, unknown> }[];
  expect(event).toMatchObject({ type: 'playback-perf', runtime: 'desktop' });
  const data = event.data as {
    durationMs: number;
    frames: number;
    fps: number;
    p50Ms: number;
    regions: Record<string, { commits: number }>;
    domNodes: { total: number; timeline: number };
  };
  expect(data.durationMs).toBeGreaterThanOrEqual(1000);
  expect(data.frames).toBeGreaterThan(0);
  expect(data.fps).toBeGreaterThan(0);
  expect(data.p50Ms).toBeGreaterThan(0);
  // The panels redraw while the playhead moves, and the shipped pages report those renders.
  expect(Object.values(data.regions).some((region) => region.commits > 0)).toBe(true);
  expect(data.domNodes.total).toBeGreaterThan(data.domNodes.timeline);
  expect(data.domNodes.timeline).toBeGreaterThan(0);
});
