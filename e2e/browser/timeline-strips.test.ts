import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { makeClip } from '../../editing/ui/timeline/ops/fixtures';
import { timelineLabSuite } from './timelineLab';

// The clip strips of the timeline (filmstrips, waveforms, badges, keyframe marks and the sound
// handles) in the lab page, in Chromium. The core's filmstrip and waveform commands are played by a
// stand-in desktop bridge that answers paths; the pictures at those paths are drawn by the test.

const lab = timelineLabSuite('timeline');
const MEDIA_ORIGIN = 'http://media.korvel.test';

/**
 * Picture and sound linked (the sound 2 frames late), a second video with its own sound, sped up and
 * with keyframes, and a sound clip with fades and an older waveform image that is asked for again.
 */
const DOCUMENT = {
  id: 'project_strips',
  fps: 30,
  projectRootPath: '/proj',
  tracks: [{ id: 'v1' }, { id: 'a1' }, { id: 'a2' }],
  assets: [
    { id: 'asset_cam', type: 'video', name: 'cam.mp4', path: '/media/cam.mp4', width: 1920, height: 1080, durationFrames: 600, audioStreams: [{ codecName: 'aac' }] },
    { id: 'asset_walk', type: 'video', name: 'walk.mp4', path: '/media/walk.mp4', width: 1280, height: 720, durationFrames: 600, audioStreams: [{ codecName: 'aac' }] },
    { id: 'asset_music', type: 'audio', name: 'music.wav', path: '/media/music.wav', durationFrames: 900, waveformPath: '/proj/cache/music.v2.png' },
  ],
  clips: [
    makeClip('cam', 'v1', 0, 0, 150, { assetId: 'asset_cam', linkGroupId: 'pair' }),
    makeClip('cam_sound', 'a1', 2, 0, 150, { assetId: 'asset_cam', linkGroupId: 'pair' }),
    makeClip('walk', 'v1', 150, 60, 330, {
      assetId: 'asset_walk',
      speed: 1.5,
      motion: [
        { id: 'k1', frameOffset: 0, easing: 'linear', transform: { scale: 1 } },
        { id: 'k2', frameOffset: 90, easing: 'linear', transform: { scale: 1.4 } },
      ],
    }),
    makeClip('music', 'a2', 0, 150, 450, { assetId: 'asset_music', audio: { volume: 1, fadeInFrames: 45, fadeOutFrames: 30 } }),
  ],
};

interface FakeCall {
  command: string;
  args: Record<string, unknown>;
}

/** A desktop bridge that answers the strips' two commands with paths under /proj/cache. */
function installFakeBridge(mediaOrigin: string) {
  const calls: FakeCall[] = [];
  (window as unknown as { __stripCalls: FakeCall[] }).__stripCalls = calls;
  const invoke = (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    if (command === 'generate_filmstrip') {
      const count = Number(args.frameCount);
      const frames = Array.from({ length: count }, (_, i) => `/proj/cache/${String(args.assetId)}-${String(args.clipInFrame)}-${i}-of-${count}.jpg`);
      return new Promise((done) => setTimeout(() => done({ frames }), 50));
    }
    if (command === 'ensure_audio_waveform') return Promise.resolve({ outputPath: `/proj/cache/${String(args.assetId)}.v3.png` });
    return Promise.reject(`${command} is not offered by this page`);
  };
  const noop = () => Promise.resolve(() => undefined);
  (window as unknown as { __KORVEL_INTERNALS__: unknown }).__KORVEL_INTERNALS__ = {
    origin: location.origin,
    windowLabel: 'main',
    mediaBaseUrl: `${mediaOrigin}/media`,
    version: 'test',
    automation: false,
    invoke,
    builtin: () => Promise.reject('not offered'),
    listen: noop,
    once: noop,
    emit: () => Promise.resolve(),
    dispatchEvent: () => undefined,
    convertFileSrc: (path: string) => `${mediaOrigin}/media?path=${encodeURIComponent(path)}`,
  };
}

/** An SVG picture for a media path: frames get a hue by their index, waveforms a zigzag. */
function pictureFor(path: string): string {
  if (path.endsWith('.png')) {
    const points = Array.from({ length: 120 }, (_, i) => `${i * 5},${20 + Math.round(16 * Math.sin(i * 0.7) * Math.cos(i * 0.13))}`).join(' ');
    return `<svg xmlns="http://www.w3.org/2000/svg" width="600" height="40" viewBox="0 0 600 40" preserveAspectRatio="none"><rect width="600" height="40" fill="#0c2a26"/><polyline points="${points}" fill="none" stroke="#5ff2d2" stroke-width="2"/></svg>`;
  }
  const match = /-(\d+)-of-(\d+)\.jpg$/.exec(path);
  const index = match ? Number(match[1]) : 0;
  const count = match ? Number(match[2]) : 1;
  const hue = Math.round((index / Math.max(1, count)) * 300) + (path.includes('walk') ? 40 : 190);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90"><rect width="160" height="90" fill="hsl(${hue % 360},55%,42%)"/><circle cx="${40 + index * 6}" cy="45" r="18" fill="hsl(${(hue + 150) % 360},70%,70%)"/><text x="8" y="84" font-size="22" fill="#fff">${index}</text></svg>`;
}

async function open(): Promise<Page> {
  const page = await lab.browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 560 });
  await page.route(`${MEDIA_ORIGIN}/**`, (route) => {
    const path = new URL(route.request().url()).searchParams.get('path') ?? '';
    return route.fulfill({ status: 200, contentType: 'image/svg+xml', body: pictureFor(path), headers: { 'Access-Control-Allow-Origin': '*' } });
  });
  await page.addInitScript(installFakeBridge, MEDIA_ORIGIN);
  await page.addInitScript((doc) => ((window as unknown as { __timelineLabDocument: unknown }).__timelineLabDocument = doc), DOCUMENT);
  await page.goto(`${lab.server.origin}/`);
  await page.waitForFunction(() => (window as unknown as { __timelineLab?: { ready: boolean } }).__timelineLab?.ready === true);
  await page.waitForSelector('.timeline-clip');
  return page;
}

function calls(page: Page): Promise<FakeCall[]> {
  return page.evaluate(() => (window as unknown as { __stripCalls: FakeCall[] }).__stripCalls);
}

function clipAudio(page: Page, clipId: string): Promise<Record<string, unknown> | undefined> {
  return page.evaluate((id) => {
    const lab = (window as unknown as { __timelineLab: { session: { state: { document: { clips: { id: string; audio?: Record<string, unknown> }[] } } } } })
      .__timelineLab;
    return lab.session.state.document.clips.find((clip) => clip.id === id)?.audio;
  }, clipId);
}

function undoSteps(page: Page): Promise<number> {
  return page.evaluate(
    () => (window as unknown as { __timelineLab: { session: { state: { history: { past: unknown[] } } } } }).__timelineLab.session.state.history.past.length,
  );
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} is not on screen`);
  return found;
}

describe('clip strips in a browser', () => {
  it('draws filmstrip tiles, waveforms, badges, keyframe marks and the sound handles', async () => {
    const page = await open();
    // Every video block loads its frames; the tiles show pictures from the frame paths.
    await page.waitForSelector('[data-clip-id="cam"] .clip-filmstrip.is-loaded');
    await page.waitForSelector('[data-clip-id="walk"] .clip-filmstrip.is-loaded');
    const camTiles = await page.locator('[data-clip-id="cam"] .clip-filmstrip-tile').count();
    expect(camTiles).toBeGreaterThan(1);
    const tileImage = await page
      .locator('[data-clip-id="cam"] .clip-filmstrip-tile')
      .first()
      .evaluate((tile) => getComputedStyle(tile).backgroundImage);
    expect(tileImage).toContain('asset_cam-0-0-of-');

    const sent = await calls(page);
    const filmstrips = sent.filter((call) => call.command === 'generate_filmstrip');
    expect(filmstrips.map((call) => [call.args.assetId, call.args.clipInFrame, call.args.clipOutFrame]).sort()).toEqual([
      ['asset_cam', 0, 150],
      ['asset_walk', 60, 330],
    ]);
    expect([3, 6, 12, 24, 48]).toContain(filmstrips[0]!.args.frameCount);
    // The picture linked to a sound clip draws no waveform of its own; the other video does.
    expect(await page.locator('[data-clip-id="cam"] .clip-waveform').count()).toBe(0);
    await page.waitForSelector('[data-clip-id="walk"] .clip-waveform:not(.is-empty)');
    // The music's recorded waveform is of an older kind: it is asked for again, once per asset.
    await page.waitForSelector('[data-clip-id="music"] .clip-waveform:not(.is-empty)');
    const waveforms = (await calls(page)).filter((call) => call.command === 'ensure_audio_waveform').map((call) => call.args.assetId);
    expect(waveforms.sort()).toEqual(['asset_cam', 'asset_music', 'asset_walk']);
    // Source frames 150..450 of a 900-frame asset: the image is three blocks wide.
    expect(await page.getAttribute('[data-clip-id="music"] .clip-waveform', 'data-waveform-width')).toBe('300.00');

    // Badges: the linked pair is 2 frames apart; the sped-up clip shows its speed and a keyframe badge.
    expect(await page.getAttribute('[data-clip-id="cam_sound"] [data-badge="sync"]', 'title')).toBe('影音不同步：差 2 格');
    expect(await page.textContent('[data-clip-id="cam_sound"] [data-badge="sync"]')).toBe('+2');
    expect(await page.textContent('[data-clip-id="cam"] [data-badge="sync"]')).toBe('\u22122');
    expect(await page.locator('[data-clip-id="cam"] [data-badge="linked"]').count()).toBe(1);
    expect(await page.textContent('[data-clip-id="walk"] [data-badge="speed"]')).toBe('1.5×');
    expect(await page.textContent('[data-clip-id="walk"] .clip-keyframe-badge')).toBe('◆ 動畫');

    // Sound handles: the envelope on sound clips and fade bars at both ends.
    expect(await page.locator('[data-clip-id="music"] .clip-envelope').count()).toBe(1);
    expect(await page.getAttribute('.clip-fade-bars[data-fade-clip-id="music"] [data-audio-fade-bar="in"]', 'title')).toBe(
      '淡入 1.5秒｜拖內側改長度・點選後按 Delete 移除',
    );
    expect(await page.getAttribute('.clip-fade-bars[data-fade-clip-id="cam_sound"] [data-audio-fade-bar="out"]', 'title')).toBe('向片段內拖曳加入淡出');

    // Selecting the keyframed clip turns its badge into diamonds.
    await page.click('[data-clip-id="walk"] .timeline-clip-label');
    await page.waitForSelector('[data-clip-id="walk"] .clip-keyframe-diamond');
    expect(await page.locator('[data-clip-id="walk"] .clip-keyframe-diamond').count()).toBe(2);
    await page.screenshot({ path: join(lab.shots, 'timeline-strips.png') });
    await page.close();
  });

  it('drags the volume line and the fade bars, and Delete removes a fade, each one undo step', async () => {
    const page = await open();
    await page.waitForSelector('[data-clip-id="music"] .clip-envelope-grip');

    // The line of a clip at volume 1 goes to +6 dB (volume 2) after 30 px up.
    const steps = await undoSteps(page);
    const grip = await box(page, '[data-clip-id="music"] .clip-envelope-grip');
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2 - 30, { steps: 5 });
    expect(await page.textContent('[data-clip-id="music"] .clip-envelope-readout')).toBe('+6.0 dB');
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('[data-clip-id="music"] .clip-envelope')?.getAttribute('data-volume') === '2.00');
    expect((await clipAudio(page, 'music'))?.volume).toBe(2);
    expect(await undoSteps(page)).toBe(steps + 1);

    // An existing fade does not move when pressed in its middle, only by its grip.
    const bar = await box(page, '.clip-fade-bars[data-fade-clip-id="music"] [data-audio-fade-bar="in"]');
    await page.mouse.move(bar.x + 4, bar.y + bar.height / 2);
    await page.mouse.down();
    await page.mouse.move(bar.x + 60, bar.y + bar.height / 2, { steps: 4 });
    await page.mouse.up();
    expect((await clipAudio(page, 'music'))?.fadeInFrames).toBe(45);

    const clipBox = await box(page, '[data-clip-id="music"]');
    const gripBox = await box(page, '.clip-fade-bars[data-fade-clip-id="music"] [data-audio-fade-bar="in"] .clip-fade-bar-grip');
    const framesPerPixel = 300 / clipBox.width;
    await page.mouse.move(gripBox.x + gripBox.width / 2, gripBox.y + gripBox.height / 2);
    await page.mouse.down();
    await page.mouse.move(gripBox.x + gripBox.width / 2 + 40, gripBox.y + gripBox.height / 2, { steps: 4 });
    await page.mouse.up();
    const lengthened = Number((await clipAudio(page, 'music'))?.fadeInFrames);
    expect(lengthened).toBeGreaterThanOrEqual(Math.round(45 + 40 * framesPerPixel) - 1);
    expect(lengthened).toBeLessThanOrEqual(Math.round(45 + 40 * framesPerPixel) + 1);

    // Shift+Delete does nothing; Delete removes the focused fade.
    await page.focus('.clip-fade-bars[data-fade-clip-id="music"] [data-audio-fade-bar="out"]');
    await page.keyboard.press('Shift+Delete');
    expect((await clipAudio(page, 'music'))?.fadeOutFrames).toBe(30);
    const before = await undoSteps(page);
    await page.keyboard.press('Delete');
    await page.waitForFunction(
      () => document.querySelector('.clip-fade-bars[data-fade-clip-id="music"] [data-audio-fade-bar="out"]')?.getAttribute('data-fade-frames') === '0',
    );
    expect((await clipAudio(page, 'music'))?.fadeOutFrames).toBeUndefined();
    expect(await undoSteps(page)).toBe(before + 1);
    // The clip itself is still there.
    expect(await page.locator('[data-clip-id="music"]').count()).toBe(1);
    await page.close();
  });
});
