// A karaoke caption caught in the middle of a word, drawn in headless Chromium from the caption
// layout, the page's own text measurement, the title paint layers and the karaoke character styles. The picture is compared
// with its golden PNG within a tolerance; the sweep itself is also checked by colour, character by
// character, so a changed golden cannot hide a sweep that stopped working.
// KORVEL_UPDATE_GOLDEN=1 writes the golden PNG from this run (look at it before committing it).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

const GOLDEN = fileURLToPath(new URL('dynamicCaption-midword.png', import.meta.url));
const SHOTS = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'dynamic-caption');

const TEXT = '今天一起學剪輯';
const SCENE = {
  width: 960,
  height: 540,
  text: TEXT,
  style: {
    fontFamily: '"PingFang TC", "Noto Sans CJK TC", sans-serif',
    fontSize: 72,
    fontWeight: '700',
    lineHeight: 1.18,
    xPercent: 50,
    yPercent: 96,
    widthPercent: 80,
    captionLayout: { enabled: true },
    strokes: [{ id: 'outline', width: 5, color: '#000000' }],
    shadows: [{ id: 'drop', x: 0, y: 6, blur: 6, opacity: 0.7, color: '#000000' }],
    backgroundBox: { enabled: false },
  },
  // "學剪輯" is spoken over frames 30..60; at frame 45 half of it is sung.
  caption: {
    mode: 'karaoke',
    timings: [
      { id: 'w1', startOffset: 0, endOffset: 2, startFrame: 0, endFrame: 12 },
      { id: 'w2', startOffset: 2, endOffset: 4, startFrame: 12, endFrame: 30 },
      { id: 'w3', startOffset: 4, endOffset: 7, startFrame: 30, endFrame: 60 },
    ],
  },
  frame: 45,
  durationFrames: 90,
};

interface Counts {
  readonly highlight: number;
  readonly read: number;
  readonly unread: number;
}

async function drawScene(page: Page): Promise<{ box: { width: number; contentWidth: number; lines: number }; yPercent: number }> {
  return page.evaluate(
    (options) => (globalThis as unknown as { korvelCaptionScene: { drawCaptionScene(o: unknown): never } }).korvelCaptionScene.drawCaptionScene(options),
    SCENE,
  );
}

// Pixels of the highlight, read (same colour here) and unread colours inside each fill character.
async function sweepCounts(page: Page, png: Buffer): Promise<readonly Counts[]> {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d')!;
    context.drawImage(bitmap, 0, 0);
    const origin = document.getElementById('scene')!.getBoundingClientRect();
    return Array.from(document.querySelectorAll('.subtitle-text-fill [data-text-offset]'), (span) => {
      const r = span.getBoundingClientRect();
      const x = Math.round(r.left - origin.left);
      const y = Math.round(r.top - origin.top);
      const data = context.getImageData(x, y, Math.max(1, Math.round(r.width)), Math.max(1, Math.round(r.height))).data;
      let highlight = 0;
      let unread = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [red, green, blue] = [data[i], data[i + 1], data[i + 2]];
        if (red > 220 && green > 190 && blue < 140) highlight += 1;
        else if (red > 225 && green > 225 && blue > 225) unread += 1;
      }
      return { highlight, read: highlight, unread };
    });
  }, png.toString('base64'));
}

// Share of pixels whose largest channel difference from the golden picture exceeds 48.
async function differingShare(page: Page, actual: Buffer, golden: Buffer): Promise<number> {
  return page.evaluate(
    async ([a, b]) => {
      const pixels = async (base64: string) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(bitmap, 0, 0);
        return { width: bitmap.width, height: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
      };
      const [left, right] = [await pixels(a), await pixels(b)];
      if (left.width !== right.width || left.height !== right.height) return 1;
      let differing = 0;
      for (let i = 0; i < left.data.length; i += 4) {
        const delta = Math.max(Math.abs(left.data[i] - right.data[i]), Math.abs(left.data[i + 1] - right.data[i + 1]), Math.abs(left.data[i + 2] - right.data[i + 2]));
        if (delta > 48) differing += 1;
      }
      return differing / (left.width * left.height);
    },
    [actual.toString('base64'), golden.toString('base64')] as const,
  );
}

describe('dynamic caption drawn in Chromium', () => {
  let browser: Browser | undefined;
  let bundle: string;
  let page: Page;

  beforeAll(async () => {
    bundle = await bundleScene('dynamicCaptionScene.ts', 'korvelCaptionScene');
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.setViewportSize({ width: 1000, height: 600 });
    await page.setContent('<!doctype html><meta charset="utf-8"><body style="margin:0;background:#000"><div id="scene"></div></body>');
    await page.addScriptTag({ content: bundle });
    mkdirSync(SHOTS, { recursive: true });
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
  });

  it('measures the caption with the page fonts and keeps it inside the safe area', async () => {
    const { box, yPercent } = await drawScene(page);
    await page.evaluate(() => document.fonts.ready);
    const drawn = await page.$eval('.subtitle-text-fill', (element) => {
      const spans = Array.from(element.querySelectorAll('[data-text-offset]'), (span) => span.getBoundingClientRect());
      return Math.max(...spans.map((r) => r.right)) - Math.min(...spans.map((r) => r.left));
    });
    expect(box.lines).toBe(1);
    expect(Math.abs(drawn - box.contentWidth)).toBeLessThan(3);
    // Landscape safe area: bottom 8 %, half a 72-px line of 540 px is 7.87 %.
    expect(yPercent).toBeCloseTo(100 - 8 - ((72 * 1.18) / 540) * 50, 2);
  });

  it('sweeps the karaoke colour to the middle of the spoken word and matches the golden picture', async () => {
    await drawScene(page);
    await page.evaluate(() => document.fonts.ready);
    const shot = await page.locator('#scene').screenshot();
    writeFileSync(join(SHOTS, 'dynamicCaption-midword.png'), shot);

    const counts = await sweepCounts(page, shot);
    expect(counts).toHaveLength(TEXT.length);
    // Words already sung ("今天", "一起") are all read colour; "學" is sung, "剪" half, "輯" not yet.
    for (const index of [0, 1, 2, 3, 4]) expect(counts[index].unread, `character ${index}`).toBe(0);
    for (const index of [0, 1, 2, 3, 4]) expect(counts[index].highlight, `character ${index}`).toBeGreaterThan(200);
    expect(counts[5].highlight).toBeGreaterThan(100);
    expect(counts[5].unread).toBeGreaterThan(100);
    expect(counts[6].highlight).toBe(0);
    expect(counts[6].unread).toBeGreaterThan(200);

    if (process.env.KORVEL_UPDATE_GOLDEN === '1') writeFileSync(GOLDEN, shot);
    expect(existsSync(GOLDEN), `golden picture ${GOLDEN} is missing; run with KORVEL_UPDATE_GOLDEN=1 and look at it`).toBe(true);
    expect(await differingShare(page, shot, readFileSync(GOLDEN))).toBeLessThan(0.01);
  });
});
