import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

// Titles drawn from the paint layers in headless Chromium, each compared with its golden picture.
// KORVEL_UPDATE_GOLDENS=1 writes the pictures of this run as the new goldens (look at them first).

const GOLDENS = fileURLToPath(new URL('goldens/textPaint/', import.meta.url));
const SCENES = ['plain', 'stroke', 'shadow', 'glow', 'box', 'callout', 'texture'] as const;
// A pixel differs when one channel moves by more than this; a picture may differ in this share of pixels.
const CHANNEL_TOLERANCE = 40;
const PIXEL_SHARE_TOLERANCE = 0.01;

let browser: Browser | undefined;
let page: Page | undefined;
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'text-paint');

beforeAll(async () => {
  const scenes = await bundleScene('textPaintScenes.ts', 'korvelTextPaintScenes');
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width: 1100, height: 700 });
  await page.setContent('<!doctype html><meta charset="utf-8"><body style="margin:0;background:#000"><div id="root" style="display:inline-block"></div></body>');
  await page.addScriptTag({ content: scenes });
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

function started(): Page {
  if (!page) throw new Error('the browser did not start');
  return page;
}

async function drawScene(name: string): Promise<Buffer> {
  const p = started();
  await p.evaluate(
    (scene) =>
      (globalThis as unknown as { korvelTextPaint: { renderScene(n: string, r: HTMLElement): Promise<void> } }).korvelTextPaint.renderScene(
        scene,
        document.getElementById('root')!,
      ),
    name,
  );
  return p.locator('#root > .scene').screenshot({ animations: 'disabled' });
}

interface Difference {
  readonly sameSize: boolean;
  readonly size: string;
  readonly differing: number;
  readonly total: number;
}

// Both pictures are decoded by the browser and compared pixel by pixel.
async function compare(actual: Buffer, golden: Buffer): Promise<Difference> {
  return started().evaluate(
    async ({ a, b, tolerance }) => {
      const decode = async (base64: string) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [x, y] = await Promise.all([decode(a), decode(b)]);
      const size = `${x.width}×${x.height} against ${y.width}×${y.height}`;
      if (x.width !== y.width || x.height !== y.height) return { sameSize: false, size, differing: x.width * x.height, total: x.width * x.height };
      let differing = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        const delta = Math.max(
          Math.abs(x.data[i] - y.data[i]),
          Math.abs(x.data[i + 1] - y.data[i + 1]),
          Math.abs(x.data[i + 2] - y.data[i + 2]),
          Math.abs(x.data[i + 3] - y.data[i + 3]),
        );
        if (delta > tolerance) differing += 1;
      }
      return { sameSize: true, size, differing, total: x.width * x.height };
    },
    { a: actual.toString('base64'), b: golden.toString('base64'), tolerance: CHANNEL_TOLERANCE },
  );
}

describe('title paint layers in Chromium', () => {
  it.each(SCENES)('draws the %s title like its golden picture', async (name) => {
    const actual = await drawScene(name);
    writeFileSync(join(shots, `${name}.png`), actual);
    const goldenFile = join(GOLDENS, `${name}.png`);
    if (process.env.KORVEL_UPDATE_GOLDENS === '1') {
      mkdirSync(GOLDENS, { recursive: true });
      writeFileSync(goldenFile, actual);
    }
    expect(existsSync(goldenFile), `no golden picture ${goldenFile}; run with KORVEL_UPDATE_GOLDENS=1 and look at it`).toBe(true);
    const difference = await compare(actual, readFileSync(goldenFile));
    expect(difference.sameSize, `picture size ${difference.size}`).toBe(true);
    expect(difference.differing / difference.total).toBeLessThanOrEqual(PIXEL_SHARE_TOLERANCE);
  });

  it('defines one filter for the equal shadows of two texts', async () => {
    await drawScene('shadow');
    const filters = await started().evaluate(() => [...document.querySelectorAll('#root filter')].map((filter) => filter.id));
    expect(filters).toHaveLength(2);
    const used = await started().evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('#root [data-cast-layer^="ordered-shadow:"]')].map((layer) => layer.style.filter),
    );
    expect(used).toHaveLength(4);
    expect(new Set(used).size).toBe(2);
  });

  it('clips the texture images to the text once they have decoded', async () => {
    await drawScene('texture');
    const images = await started().evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('#root [data-layer="texture"]')].map((layer) => getComputedStyle(layer).backgroundImage),
    );
    expect(images).toHaveLength(2);
    expect(images[0]).toMatch(/^url\("blob:/);
    expect(images[1]).toMatch(/^repeating-linear-gradient/);
  });

  it('bevels a glyph mask on the GPU: lit on the side facing the light, shaded on the other, nothing outside', async () => {
    const probe = await started().evaluate(() =>
      (
        globalThis as unknown as { korvelTextPaint: { profileBevelProbe(root: HTMLElement): { supported: boolean; samples: Record<string, number[]> } } }
      ).korvelTextPaint.profileBevelProbe(document.getElementById('root')!),
    );
    writeFileSync(join(shots, 'profile-bevel.png'), await started().locator('#root canvas').screenshot());
    expect(probe.supported).toBe(true);
    const { left, right, centre, outside } = probe.samples;
    expect(left[3]).toBeGreaterThan(100);
    expect(left[0]).toBeGreaterThan(200);
    expect(right[3]).toBeGreaterThan(100);
    expect(right[0]).toBeLessThan(40);
    expect(centre[3]).toBeLessThan(20);
    expect(outside).toEqual([0, 0, 0, 0]);
  });

  it('gives every character of a per-character pattern the same image and spaces none', async () => {
    const images = await started().evaluate(() =>
      (globalThis as unknown as { korvelTextPaint: { perCharTextureImages(text: string): (string | undefined)[] } }).korvelTextPaint.perCharTextureImages('ab 字'),
    );
    expect(images[0]).toMatch(/^url\("blob:/);
    expect(images[1]).toBe(images[0]);
    expect(images[3]).toBe(images[0]);
    expect(images[2]).toBeUndefined();
  });

  it('hands out one cached image URL for a pattern asked for twice, and another for a changed one', async () => {
    const urls = await started().evaluate(() => {
      type Input = { kind: string; color: string; opacity: number; width: number; height: number; fontPx: number; pixelRatio: number; params?: object };
      const { patternImageUrl } = (globalThis as unknown as { korvelTextPaint: { patternImageUrl(input: Input): string | undefined } }).korvelTextPaint;
      const input: Input = { kind: 'polka', color: '#123456', opacity: 1, width: 40, height: 20, fontPx: 16, pixelRatio: 1 };
      return [patternImageUrl(input), patternImageUrl({ ...input }), patternImageUrl({ ...input, params: { size: 80 } }), patternImageUrl({ ...input, width: 0 })];
    });
    expect(urls[0]).toMatch(/^blob:/);
    expect(urls[1]).toBe(urls[0]);
    expect(urls[2]).not.toBe(urls[0]);
    expect(urls[3]).toBeUndefined();
  });
});
