import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, pagesDir, serveStatic, type Browser, type StaticServer } from './harness';

// The text cards glyphhost photographs (tools/glyphhost/tests/cards.json), drawn by the built
// text-render page in Chromium with the editor's font configuration and compared with glyphhost's
// golden pictures: the same renderer draws the same card in both web engines.

const CARDS_DIR = fileURLToPath(new URL('../../tools/glyphhost/tests/', import.meta.url));

interface Card {
  readonly id: string;
  readonly text: string;
  readonly offset?: number;
  readonly textStyle?: Record<string, unknown>;
  readonly [key: string]: unknown;
}

interface CardList {
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  readonly canvas: { readonly width: number; readonly height: number };
  readonly baseStyle: Record<string, unknown>;
  readonly cards: readonly Card[];
}

const list = JSON.parse(readFileSync(join(CARDS_DIR, 'cards.json'), 'utf8')) as CardList;

// A pixel differs when one channel moves by more than this. The two engines smooth glyph edges
// their own way, so a card may differ along its outlines; a missing or moved layer differs far more.
const CHANNEL_TOLERANCE = 48;
const PIXEL_SHARE_TOLERANCE = 0.02;

function project(): Record<string, unknown> {
  const clips = list.cards.map((card) => ({
    id: card.id,
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: card.id,
    text: card.text,
    textStyle: { ...list.baseStyle, ...(card.textStyle ?? {}) },
    ...Object.fromEntries(['advancedText', 'enterAnimation', 'textChunks'].filter((key) => card[key] !== undefined).map((key) => [key, card[key]])),
  }));
  return { fps: list.fps, styleGuide: { aspectRatio: '16:9', canvasSize: list.canvas }, clips };
}

let browser: Browser | undefined;
let server: StaticServer | undefined;
let page: Page | undefined;
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'text-cards-chromium');

beforeAll(async () => {
  server = await serveStatic(pagesDir());
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width: list.width, height: list.height });
  await page.goto(`${server.origin}/text-render.html`);
  await page.waitForFunction(() => document.documentElement.dataset.textRenderReady === '1');
  const answer = await page.evaluate(
    (raw) => (window as unknown as { __korvelTextRender: { handle(r: string): Promise<string> } }).__korvelTextRender.handle(raw),
    JSON.stringify({ type: 'project', project: project() }),
  );
  expect(answer).toBe('ok');
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

function started(): Page {
  if (!page) throw new Error('the browser did not start');
  return page;
}

// Both pictures are decoded by the browser and compared pixel by pixel.
async function differingShare(actual: Buffer, golden: Buffer): Promise<{ size: string; share: number }> {
  return started().evaluate(
    async ({ a, b, tolerance }) => {
      const decode = async (base64: string) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob(), { premultiplyAlpha: 'none' });
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [x, y] = await Promise.all([decode(a), decode(b)]);
      const size = `${x.width}×${x.height} against ${y.width}×${y.height}`;
      if (x.width !== y.width || x.height !== y.height) return { size, share: 1 };
      let differing = 0;
      // Colours compared premultiplied: a colour under nearly no coverage counts for nearly nothing.
      for (let i = 0; i < x.data.length; i += 4) {
        const ax = x.data[i + 3] / 255;
        const ay = y.data[i + 3] / 255;
        let delta = Math.abs(x.data[i + 3] - y.data[i + 3]);
        for (let c = 0; c < 3; c += 1) delta = Math.max(delta, Math.abs(x.data[i + c] * ax - y.data[i + c] * ay));
        if (delta > tolerance) differing += 1;
      }
      return { size, share: differing / (x.width * x.height) };
    },
    { a: actual.toString('base64'), b: golden.toString('base64'), tolerance: CHANNEL_TOLERANCE },
  );
}

describe('text cards in Chromium against glyphhost', () => {
  it.each(list.cards.map((card) => card.id))('draws the %s card as glyphhost does', async (id) => {
    const card = list.cards.find((entry) => entry.id === id)!;
    const p = started();
    await p.evaluate(
      (raw) => (window as unknown as { __korvelTextRender: { handle(r: string): Promise<string> } }).__korvelTextRender.handle(raw),
      JSON.stringify({ type: 'frame', clipId: id, frameOffset: card.offset ?? 30, width: list.width, height: list.height, allLayers: true }),
    );
    const actual = await p.locator('#text-render-root').screenshot({ omitBackground: true, animations: 'disabled' });
    writeFileSync(join(shots, `${id}.png`), actual);
    const golden = readFileSync(join(CARDS_DIR, 'goldens', `${id}.png`));
    const { size, share } = await differingShare(actual, golden);
    expect(size).toBe(`${list.width}×${list.height} against ${list.width}×${list.height}`);
    expect(share).toBeLessThanOrEqual(PIXEL_SHARE_TOLERANCE);
  });
});
