import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage } from './webdriver.mjs';

// Derived media as the page reaches them in the real editor: a proxy, a filmstrip, a freeze frame
// and a waveform picture of one clip, and the program cache pruned to its limit.

const app = editorTest('korvel-derived-');

interface DerivedAnswers {
  proxy: { videoProxyPath: string; outputPath: string; reused: boolean };
  proxyAgain: { reused: boolean };
  strip: { cached: boolean; frames: string[] };
  still: { fileName: string; outputPath: string };
  wave: { outputPath: string; width: number; height: number; reused: boolean };
  cache: { path: string; deletedFiles: number; sizeBytes: number; maxSizeBytes: number };
}

it('makes a proxy, a filmstrip, a freeze frame and a waveform, and prunes only the program cache', async () => {
  const clip = join(app.box.root, '海邊 clip.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=size=1920x1080:rate=30:duration=1',
    '-f',
    'lavfi',
    '-i',
    'sine=duration=1',
    '-c:v',
    'libx264',
    '-preset',
    'ultrafast',
    '-pix_fmt',
    'yuv420p',
    '-shortest',
    '-y',
    clip,
  ]);
  expect(made.status).toBe(0);
  const root = join(app.box.root, 'projects', '旅行');
  mkdirSync(root, { recursive: true });
  const userCache = join(app.box.env.XDG_CACHE_HOME ?? '', '柯維迅裁');
  mkdirSync(join(userCache, 'cache', 'old'), { recursive: true });
  // A sparse 200 MiB file: over the smallest limit of 0.1 GB.
  writeFileSync(join(userCache, 'cache', 'old', 'stale.bin'), '');
  truncateSync(join(userCache, 'cache', 'old', 'stale.bin'), 200 * 1024 * 1024);
  mkdirSync(join(userCache, 'webview'), { recursive: true });
  writeFileSync(join(userCache, 'webview', 'kept.bin'), Buffer.alloc(1024));

  const session = await app.launch();
  const result = await inPage<DerivedAnswers>(
    session,
    `
    const bridge = window.__KORVEL_INTERNALS__;
    const [clip, root] = args;
    const proxyArgs = { assetId: 'asset_1', sourcePath: clip, projectRootPath: root, projectFps: 30 };
    const proxy = await bridge.invoke('create_video_proxy', proxyArgs);
    const proxyAgain = await bridge.invoke('create_video_proxy', proxyArgs);
    const strip = await bridge.invoke('generate_filmstrip', {
      project: { id: 'p1', fps: 30, projectRootPath: root }, sourcePath: clip, assetId: 'asset_1', frameCount: 3, clipInFrame: 0, clipOutFrame: 30 });
    const still = await bridge.invoke('extract_freeze_frame', { sourcePath: clip, projectRootPath: root, assetId: 'asset_1', sourceSeconds: 0.5 });
    const wave = await bridge.invoke('ensure_audio_waveform', { assetId: 'asset_1', sourcePath: clip, projectRootPath: root });
    const cache = await bridge.invoke('enforce_cache_limit', { maxSizeGb: 0 });
    return { proxy, proxyAgain, strip, still, wave, cache };`,
    [clip, root],
  );

  expect(result.proxy).toMatchObject({ videoProxyPath: 'cache/video-proxies/asset_1_1080p_h264.mp4', reused: false });
  expect(existsSync(result.proxy.outputPath)).toBe(true);
  expect(result.proxyAgain.reused).toBe(true);
  expect(result.strip.cached).toBe(false);
  expect(result.strip.frames.length).toBeGreaterThanOrEqual(2);
  expect(result.strip.frames[0]).toBe(join(root, 'cache', 'filmstrips', 'asset_1', '0_30_3', 'thumb_01.jpg'));
  expect(result.still).toEqual({ fileName: 'asset_1_freeze_500ms.png', outputPath: join(root, 'media', 'freeze-frames', 'asset_1_freeze_500ms.png') });
  expect(result.wave).toEqual({ outputPath: join(root, 'cache', 'waveforms', 'asset_1.v3.png'), width: 960, height: 140, reused: false });
  expect(existsSync(result.wave.outputPath)).toBe(true);
  expect(result.cache).toMatchObject({ path: join(userCache, 'cache'), deletedFiles: 1, sizeBytes: 0, maxSizeBytes: 107374182 });
  expect(existsSync(join(userCache, 'webview', 'kept.bin'))).toBe(true);
  expect(existsSync(join(userCache, 'cache', 'old'))).toBe(false);
});
