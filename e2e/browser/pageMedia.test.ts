import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, serveStatic, type Browser, type StaticServer } from './harness';

// The monitor's own media in Chromium: the media stage alone on a lab page, playing clips made with
// FFmpeg at test time (loaded as blob addresses, as the page loads files).

let dir = '';
let server: StaticServer | undefined;
let browser: Browser | undefined;
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'pageMedia');

function makeClip(file: string, colour: string, frequency: number): void {
  execFileSync('ffmpeg', [
    ...['-hide_banner', '-loglevel', 'error', '-y'],
    ...['-f', 'lavfi', '-i', `color=c=${colour}:s=160x90:r=30:d=2`],
    ...['-f', 'lavfi', '-i', `sine=f=${frequency}:d=2:sample_rate=48000`],
    ...['-c:v', 'libvpx', '-b:v', '200k', '-g', '10', '-c:a', 'libopus', '-shortest', file],
  ]);
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'korvel-page-media-'));
  await build({
    root: fileURLToPath(new URL('../../preview/ui/media/lab', import.meta.url)),
    base: './',
    publicDir: false,
    logLevel: 'warn',
    plugins: [react()],
    build: { outDir: dir, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
  });
  mkdirSync(join(dir, 'media'));
  makeClip(join(dir, 'media', 'red.webm'), 'red', 440);
  makeClip(join(dir, 'media', 'blue.webm'), 'blue', 660);
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=yellow:s=64x64', '-frames:v', '1', join(dir, 'media', 'star.png')]);
  // Sound on the left channel only.
  execFileSync('ffmpeg', [
    '-hide_banner',
    '-loglevel',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'aevalsrc=0.5*sin(440*2*PI*t)|0:s=48000:d=2',
    '-c:a',
    'libopus',
    join(dir, 'media', 'left.webm'),
  ]);
  server = await serveStatic(dir);
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

interface LabWindow {
  pageMediaLab: {
    setup(config: unknown): Promise<void>;
    play(rate?: number): void;
    seek(frame: number): void;
    setNativeReady(ready: boolean): void;
    view(): {
      frame: number;
      playing: boolean;
      error?: string;
      errors: string[];
      stops: string[];
      loudestMeter: number;
      lastMeter?: { level: number };
      traces: string[];
      slots: { src: string | null; className: string; readyState: number; currentTime: number; paused: boolean; handoffReady?: string }[];
    };
    frames(): { frame: number; activeSrc: string | null; activeSlot: string | null; preloadSrc: string | null; preloadReady?: string }[];
    urlFor(path: string): string;
    audioProbe(path: string, settings: object): Promise<{ left: number; right: number; volume: number; muted: boolean }>;
  };
}

const video = (id: string, path: string, extra: object = {}) => ({
  id,
  type: 'video',
  name: path,
  path,
  fps: 30,
  durationFrames: 60,
  audioStreams: [{ channels: 2 }],
  ...extra,
});

async function openLab(config: object): Promise<Page> {
  const page = await (browser as Browser).context.newPage();
  await page.goto(`${(server as StaticServer).origin}/index.html`);
  await page.waitForFunction(() => 'pageMediaLab' in window);
  const origin = (server as StaticServer).origin;
  await page.evaluate(
    ([given, base]) =>
      (window as unknown as LabWindow).pageMediaLab.setup({
        ...(given as object),
        files: {
          '/media/red.webm': `${base}/media/red.webm`,
          '/media/blue.webm': `${base}/media/blue.webm`,
          '/media/left.webm': `${base}/media/left.webm`,
          '/media/star.png': `${base}/media/star.png`,
        },
      }),
    [config, origin] as const,
  );
  return page;
}

// A title clip on V2 over the first two seconds, with its generated asset.
const titleAsset = { id: 'text_1', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/clip_title', durationFrames: 60 };
const titleClip = {
  id: 'clip_title',
  assetId: 'text_1',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  text: '柯維迅裁',
  textStyle: { fontSize: 160, color: '#ffffff', yPercent: 80 },
};

// The RGBA pixels of an area of the page as drawn on screen (videos and WebGL canvases included),
// also kept as a PNG for a person to look at.
async function shotPixels(
  page: Page,
  area: { x: number; y: number; width: number; height: number },
  name: string,
): Promise<{ width: number; height: number; data: number[] }> {
  const png = await page.screenshot({ path: join(shots, name), clip: area });
  return page.evaluate(async (data) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d') as OffscreenCanvasRenderingContext2D;
    context.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: Array.from(context.getImageData(0, 0, image.width, image.height).data) };
  }, png.toString('base64'));
}

describe('page media', () => {
  it('plays two clips cut together across the cut, the preloaded slot swapping in', async () => {
    const page = await openLab({
      steadyLevels: [0.5, 0.25],
      project: {
        id: 'project_cut',
        fps: 30,
        tracks: [{ id: 'v1' }, { id: 'a1' }],
        assets: [video('asset_red', '/media/red.webm'), video('asset_blue', '/media/blue.webm')],
        clips: [
          { id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30 },
          { id: 'clip_blue', assetId: 'asset_blue', trackId: 'v1', timelineStartFrame: 30, sourceInFrame: 15, sourceOutFrame: 45 },
        ],
      },
    });
    const urls = await page.evaluate(() => ({
      red: (window as unknown as LabWindow).pageMediaLab.urlFor('/media/red.webm'),
      blue: (window as unknown as LabWindow).pageMediaLab.urlFor('/media/blue.webm'),
    }));
    // Paused at frame 0: red is shown; blue waits in the hidden slot, parked at its in-point (0.5 s).
    await page.waitForFunction(
      (blue) => {
        const slots = (window as unknown as LabWindow).pageMediaLab.view().slots;
        const active = slots.find((slot) => slot.className.includes('timeline-video-active'));
        const preload = slots.find((slot) => slot.className.includes('timeline-video-preload'));
        return active !== undefined && active.readyState >= 2 && preload?.src === blue && preload.handoffReady === 'true';
      },
      urls.blue,
      { timeout: 20_000 },
    );
    const before = await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.view());
    const preloaded = before.slots.find((slot) => slot.className.includes('timeline-video-preload'));
    expect(preloaded?.currentTime).toBeCloseTo(0.5, 1);
    expect(before.slots.find((slot) => slot.className.includes('timeline-video-active'))?.src).toBe(urls.red);
    await page.screenshot({ path: join(shots, 'paused-on-red.png') });

    await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.play(1));
    await page.waitForFunction(() => (window as unknown as LabWindow).pageMediaLab.view().stops.includes('end'), undefined, { timeout: 30_000 });

    const frames = await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.frames());
    const view = await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.view());
    expect(view.errors).toEqual([]);
    // The meter reported the sounding clip's level while playing and a silent reading once stopped.
    expect(view.loudestMeter).toBeGreaterThan(0.8);
    await page.waitForFunction(() => (window as unknown as LabWindow).pageMediaLab.view().lastMeter?.level === 0);
    const first = frames.find((record) => record.frame > 0 && record.frame < 28);
    const after = frames.find((record) => record.frame >= 34);
    expect(first).toMatchObject({ activeSrc: urls.red, preloadSrc: urls.blue });
    // After the cut the element that was preloaded is the visible one: the slots swapped.
    expect(after?.activeSrc).toBe(urls.blue);
    expect(after?.activeSlot).not.toBe(first?.activeSlot);
    expect(view.traces).toContain('slotSwap');
    // The clock ran through the cut without going backwards and reached the end.
    const numbers = frames.map((record) => record.frame);
    expect(numbers).toEqual([...numbers].sort((a, b) => a - b));
    expect(Math.max(...numbers)).toBe(60);
    // Paused again inside the second clip, the picture is the second file at the playhead's time.
    await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.seek(45));
    await page.waitForFunction(
      (blue) => {
        const element = document.querySelector<HTMLVideoElement>('video.timeline-video-active');
        return element?.getAttribute('src') === blue && element.readyState >= 2 && !element.seeking && Math.abs(element.currentTime - 1) < 0.02;
      },
      urls.blue,
      { timeout: 20_000 },
    );
    const colour = await page.evaluate(() => {
      const element = document.querySelector<HTMLVideoElement>('video.timeline-video-active') as HTMLVideoElement;
      const canvas = document.createElement('canvas');
      canvas.width = 8;
      canvas.height = 8;
      const context = canvas.getContext('2d') as CanvasRenderingContext2D;
      context.drawImage(element, 0, 0, 8, 8);
      const [r, g, b] = context.getImageData(4, 4, 1, 1).data;
      return { r, g, b };
    });
    expect(colour.b).toBeGreaterThan(150);
    expect(colour.r).toBeLessThan(80);
    await page.screenshot({ path: join(shots, 'paused-on-blue.png') });
    // While paused nothing of the monitor plays: a start from elsewhere is stopped at once.
    await page.evaluate(() =>
      document
        .querySelector<HTMLVideoElement>('video.timeline-video-active')
        ?.play()
        .catch(() => undefined),
    );
    await page.waitForFunction(() => document.querySelector<HTMLVideoElement>('video.timeline-video-active')?.paused === true, undefined, { timeout: 10_000 });
    // Stopped at once, not at the end of the file a second later.
    expect(await page.evaluate(() => document.querySelector<HTMLVideoElement>('video.timeline-video-active')?.currentTime)).toBeLessThan(1.5);
    await page.close();
  });

  it('leaves the picture to the native player once it is ready, the paused still included', async () => {
    const page = await openLab({
      project: {
        id: 'project_still',
        fps: 30,
        tracks: [{ id: 'v1' }],
        assets: [video('asset_red', '/media/red.webm')],
        clips: [{ id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30 }],
      },
    });
    // Paused on a painted frame, the page keeps a still of it.
    await page.waitForSelector('img.page-media-snapshot', { timeout: 20_000 });
    await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.setNativeReady(true));
    await page.waitForFunction(() => document.querySelector('.page-media-stage')?.getAttribute('data-page-media') === 'off');
    expect(await page.locator('img.page-media-snapshot').count()).toBe(0);
    expect(await page.evaluate(() => [...document.querySelectorAll('video.page-media-video')].every((element) => (element as HTMLVideoElement).hidden))).toBe(true);
    await page.close();
  });

  it('falls back to the full-resolution file when the proxy fails, without an error message', async () => {
    const page = await openLab({
      previewQuality: 'good',
      project: {
        id: 'project_proxy',
        fps: 30,
        tracks: [{ id: 'v1' }, { id: 'a1' }],
        assets: [video('asset_red', '/media/red.webm', { videoProxyPath: '/media/red_proxy.webm' })],
        clips: [{ id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 }],
      },
    });
    const red = await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.urlFor('/media/red.webm'));
    await page.waitForFunction(
      (url) => {
        const slots = (window as unknown as LabWindow).pageMediaLab.view().slots;
        const active = slots.find((slot) => slot.className.includes('timeline-video-active'));
        return active?.src === url && active.readyState >= 2;
      },
      red,
      { timeout: 20_000 },
    );
    const view = await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.view());
    expect(view.errors).toEqual([]);
    expect(view.error).toBeUndefined();
    await page.close();
  });

  it('pans and routes sound through a real Web Audio graph', async () => {
    const page = await openLab({ project: { id: 'project_sound', fps: 30, tracks: [{ id: 'v1' }], assets: [], clips: [] } });
    // A press on the page lets it start sound.
    await page.mouse.click(5, 5);
    const probe = (settings: object, path = '/media/red.webm') =>
      page.evaluate(([file, given]) => (window as unknown as LabWindow).pageMediaLab.audioProbe(file, given as object), [path, settings] as const);
    const panned = await probe({ gain: 1, pan: -0.5, channelMode: 'stereo', muted: false });
    expect(panned.left).toBeGreaterThan(0.05);
    expect(panned.right / panned.left).toBeCloseTo(0.5, 1);
    expect(panned).toMatchObject({ volume: 1, muted: false });
    const silenced = await probe({ gain: 1.5, pan: 0, channelMode: 'stereo', muted: true });
    expect(silenced.left).toBeLessThan(0.001);
    // A file with sound on its left channel only: stereo keeps it left (a boost puts it in the graph),
    // the channel modes copy one side to both.
    const stereo = await probe({ gain: 1.2, pan: 0, channelMode: 'stereo', muted: false }, '/media/left.webm');
    expect(stereo.left).toBeGreaterThan(0.05);
    expect(stereo.right).toBeLessThan(0.01);
    const leftToBoth = await probe({ gain: 1, pan: 0, channelMode: 'left_to_stereo', muted: false }, '/media/left.webm');
    expect(leftToBoth.right / leftToBoth.left).toBeCloseTo(1, 1);
    const rightToBoth = await probe({ gain: 1, pan: 0, channelMode: 'right_to_stereo', muted: false }, '/media/left.webm');
    expect(rightToBoth.left).toBeLessThan(0.01);
    await page.close();
  });

  it('draws titles and stickers over the picture, loading a sticker that starts within 1.5 s hidden', async () => {
    const sticker = { id: 'asset_star', type: 'image', name: 'star', path: '/media/star.png', width: 64, height: 64, objectLibrary: { type: 'sticker' } };
    const stickerClip = (id: string, trackId: string, start: number) => ({
      id,
      assetId: 'asset_star',
      trackId,
      timelineStartFrame: start,
      sourceInFrame: 0,
      sourceOutFrame: 30,
    });
    const page = await openLab({
      project: {
        id: 'project_titles',
        fps: 30,
        tracks: [{ id: 'v1' }, { id: 'v2' }, { id: 'v3' }, { id: 'v4' }],
        assets: [video('asset_red', '/media/red.webm'), sticker, titleAsset],
        clips: [
          { id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 },
          titleClip,
          { ...stickerClip('star_now', 'v3', 0), transform: { scale: 1.5, xPercent: -30, yPercent: -25, rotation: 15, opacity: 1 } },
          stickerClip('star_soon', 'v4', 40),
          stickerClip('star_later', 'v3', 50),
        ],
      },
    });
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLVideoElement>('video.timeline-video-active')?.readyState === 4 ||
        (document.querySelector<HTMLVideoElement>('video.timeline-video-active')?.readyState ?? 0) >= 2,
    );
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll<HTMLImageElement>('img.page-sticker')).every((image) => image.complete && image.naturalWidth > 0),
    );
    const drawn = await page.evaluate(() => ({
      title: document.querySelector('.page-title-card .subtitle-text-fill')?.textContent,
      stickers: Array.from(document.querySelectorAll<HTMLImageElement>('img.page-sticker'), (image) => ({
        id: image.dataset.clipId,
        visibility: image.style.visibility,
      })),
    }));
    expect(drawn.title).toBe('柯維迅裁');
    expect(drawn.stickers).toEqual([
      { id: 'star_soon', visibility: 'hidden' },
      { id: 'star_now', visibility: 'visible' },
    ]);
    await page.screenshot({ path: join(shots, 'title-and-sticker.png') });
    await page.close();
  });

  it('draws the clip under the playhead through its colour curves, the title staying above the picture', async () => {
    const flat = [
      { x: 0, y: 0 },
      { x: 1, y: 1 },
    ];
    const off = [
      { x: 0, y: 0 },
      { x: 1, y: 0 },
    ];
    const curves = { id: 'curves', type: 'curves', enabled: true, channels: { rgb: flat, r: off, g: flat, b: flat, a: flat } };
    const page = await openLab({
      project: {
        id: 'project_curves',
        fps: 30,
        tracks: [{ id: 'v1' }, { id: 'v2' }],
        assets: [video('asset_red', '/media/red.webm'), titleAsset],
        clips: [
          { id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, video: { effects: [curves] } },
          titleClip,
        ],
      },
    });
    await page.waitForSelector('canvas.curve-preview-canvas.visible', { timeout: 20_000 });
    // One screenshot of the stage (a second one in headless Chromium can drop the paused WebGL picture).
    const stage = (await page.locator('.page-media-stage').boundingBox()) as { x: number; y: number; width: number; height: number };
    const title = (await page.locator('.page-title-card .subtitle-text-fill').boundingBox()) as { x: number; y: number; width: number; height: number };
    const shot = await shotPixels(page, stage, 'curves-under-title.png');
    const at = (x: number, y: number) => (Math.floor(y) * shot.width + Math.floor(x)) * 4;
    // The red picture through a curve that takes red to nothing: the middle of the monitor is dark.
    expect(shot.data[at(shot.width / 2, shot.height / 3)]).toBeLessThan(60);
    // The title is drawn above the curves canvas, not under it: its white letters show.
    let white = 0;
    for (let y = title.y - stage.y; y < title.y - stage.y + title.height; y += 1) {
      for (let x = title.x - stage.x; x < title.x - stage.x + title.width; x += 1) {
        const i = at(x, y);
        if (shot.data[i] > 220 && shot.data[i + 1] > 220 && shot.data[i + 2] > 220) white += 1;
      }
    }
    expect(white).toBeGreaterThan(50);
    await page.close();
  });

  it('plays backwards to the start, and a source asset to its last frame, following the element', async () => {
    const cut = {
      id: 'project_reverse',
      fps: 30,
      tracks: [{ id: 'v1' }],
      assets: [video('asset_red', '/media/red.webm'), video('asset_blue', '/media/blue.webm')],
      clips: [
        { id: 'clip_red', assetId: 'asset_red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30 },
        { id: 'clip_blue', assetId: 'asset_blue', trackId: 'v1', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 30 },
      ],
    };
    const page = await openLab({ project: cut });
    const lab = () => page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.view());
    await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.seek(50));
    await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.play(-2));
    await page.waitForFunction(() => (window as unknown as LabWindow).pageMediaLab.view().stops.includes('end'), undefined, { timeout: 30_000 });
    const frames = (await page.evaluate(() => (window as unknown as LabWindow).pageMediaLab.frames())).map((record) => record.frame);
    expect(frames[0]).toBe(48);
    expect(frames.at(-1)).toBe(0);
    expect(frames).toEqual([...frames].sort((a, b) => b - a));
    expect((await lab()).errors).toEqual([]);
    await page.close();

    const source = await openLab({ project: cut, sourceAssetId: 'asset_blue' });
    await source.waitForFunction(() => (document.querySelector<HTMLVideoElement>('video.timeline-video-active')?.readyState ?? 0) >= 2, undefined, { timeout: 20_000 });
    await source.evaluate(() => (window as unknown as LabWindow).pageMediaLab.play(1));
    await source.waitForFunction(() => (window as unknown as LabWindow).pageMediaLab.view().stops.includes('end'), undefined, { timeout: 30_000 });
    const played = (await source.evaluate(() => (window as unknown as LabWindow).pageMediaLab.frames())).map((record) => record.frame);
    expect(played.length).toBeGreaterThan(5);
    expect(played.at(-1)).toBe(59);
    expect(played).toEqual([...played].sort((a, b) => a - b));
    await source.close();
  });
});
