// Text Studio's timeline and slot panel in Chromium: choosing an enter preset, then dragging the
// exit block with a real pointer over laid-out lanes, previewed while moving and written on release.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

let browser: Browser | undefined;
let script = '';
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'studio-timeline');

interface Scene {
  korvelStudioTimeline: {
    mountStudio(clip: unknown, slot: string): void;
    updates: { enterAnimation?: Record<string, unknown>; exitAnimation?: Record<string, unknown> }[];
    previews: unknown[];
    seeks: number[];
  };
}

const CSS = [
  'pages/theme/base.css',
  'pages/ui/textMotion/motionPreview.css',
  'titles/ui/controls/components/RangeControl/RangeControl.css',
  'titles/ui/editors/components/MotionUnitChooser/MotionUnitChooser.css',
  'titles/ui/editors/components/ChipChoice/ChipChoice.css',
  'titles/ui/textStudio/motion/components/MotionPanels.css',
  'titles/ui/textStudio/timeline/StudioTimeline.css',
  'titles/ui/textStudio/timeline/HoldRangeFields.css',
];

beforeAll(async () => {
  script = await bundleScene('./studioTimelineScene.ts', 'korvelStudioTimeline');
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

const card = (extra: Record<string, unknown> = {}) => ({
  id: 'title-1',
  assetId: '',
  trackId: 'v2',
  timelineStartFrame: 300,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  label: '你好',
  source: 'user',
  text: '你好',
  ...extra,
});

async function studio(clip: unknown, slot: string): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.setViewportSize({ width: 1100, height: 900 });
  await page.setContent('<!doctype html><html><meta charset="utf-8"><body style="margin:0"></body></html>');
  for (const file of CSS) await page.addStyleTag({ path: fileURLToPath(new URL(`../../${file}`, import.meta.url)) });
  await page.addScriptTag({ content: 'globalThis.process = { env: { NODE_ENV: "development" } };' });
  await page.addScriptTag({ content: script });
  await page.evaluate(([value, name]) => (globalThis as unknown as Scene).korvelStudioTimeline.mountStudio(value, name as string), [clip, slot]);
  await page.locator('.studio-timeline').waitFor();
  return page;
}

const scene = (page: Page) =>
  page.evaluate(() => {
    const { updates, previews, seeks } = (globalThis as unknown as Scene).korvelStudioTimeline;
    return { updates, previews: previews.map((entry) => entry === null), seeks };
  });

describe('studio timeline in a browser', () => {
  it('an enter preset shows as a block; the exit block dragged left becomes absolute where it was dropped', async () => {
    const page = await studio(card({ exitAnimation: { enabled: true, type: 'fadeOut', duration: 0.5 } }), 'enter');
    await page.locator('.motion-demo-chip', { hasText: '彈出' }).click();
    expect((await scene(page)).updates.at(-1)?.enterAnimation).toMatchObject({ enabled: true, type: 'popIn' });
    await expect(page.getByRole('button', { name: /^入場效果：彈出 · / }).count()).resolves.toBe(1);

    const lane = (await page.locator('.studio-timeline-row.is-exit .studio-timeline-lane').boundingBox())!;
    const body = (await page.getByRole('button', { name: /^出場效果：淡出/ }).boundingBox())!;
    const perFrame = lane.width / 90;
    await page.mouse.move(body.x + body.width / 2, body.y + body.height / 2);
    await page.mouse.down();
    await page.mouse.move(body.x + body.width / 2 - 30 * perFrame, body.y + body.height / 2, { steps: 6 });
    await page.screenshot({ path: join(shots, 'dragging-exit.png') });
    const during = await scene(page);
    expect(during.previews.at(-1)).toBe(false);
    await page.mouse.up();
    const after = await scene(page);
    expect(after.previews.at(-1)).toBe(true);
    // From 75..90 to 45..60: 1.5 s from the card's start.
    expect(after.updates.at(-1)?.exitAnimation).toMatchObject({ startMode: 'absolute', duration: 0.5 });
    expect(Number(after.updates.at(-1)?.exitAnimation?.startOffset)).toBeCloseTo(1.5, 1);
    await expect(page.getByRole('button', { name: /^出場效果：淡出 · 00:00:11:1[45]–/ }).count()).resolves.toBe(1);
    await page.getByRole('button', { name: '出場', exact: true }).click();
    await expect(page.getByLabel('出場時間錨點').inputValue()).resolves.toBe('absolute');
    await page.screenshot({ path: join(shots, 'exit-panel.png'), fullPage: true });
    await page.close();
  });

  it('the scrubber follows a pointer drag and the keys, stopping at the last frame', async () => {
    const page = await studio(card({ loopAnimation: { enabled: true, type: 'float', startOffset: 1 } }), 'hold');
    const scrubber = page.getByRole('slider', { name: '字卡播放頭' });
    const box = (await scrubber.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width + 40, box.y + box.height / 2, { steps: 3 });
    await page.mouse.up();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Shift+ArrowLeft');
    const { seeks } = await scene(page);
    expect(seeks[0]).toBe(345);
    expect(seeks.slice(-3)).toEqual([389, 389, 379]);
    await expect(page.getByLabel('停留效果開始秒數').inputValue()).resolves.toBe('1');
    await page.screenshot({ path: join(shots, 'hold-panel.png'), fullPage: true });
    await page.close();
  });
});
