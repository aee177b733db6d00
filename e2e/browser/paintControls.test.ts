// The title paint controls in Chromium: a real pointer on the gradient stop bar, the texture
// samples drawn by the texture layer, the drawn shape previews and the gradient popover's closing.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

let browser: Browser | undefined;
let script = '';
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'paint-controls');

const CSS = [
  'GradientStopEditor/GradientStopEditor.css',
  'ColorSwatch/ColorSwatch.css',
  'RangeControl/RangeControl.css',
  'TextureControl/TextureControl.css',
  'FillColorControl/FillColorControl.css',
  'FramePanel/FramePanel.css',
];

beforeAll(async () => {
  script = await bundleScene('./paintControlsScene.ts', 'korvelPaintControls');
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

interface Scene {
  korvelPaintControls: {
    mountStops(colors: readonly string[]): void;
    mountTexture(id: string, texture: unknown): void;
    mountFill(): void;
    mountFrame(): void;
    samplePixels(id: string): Promise<number>;
    changes: { kind: string; value: { colors?: string[]; stops?: number[]; gradient?: { enabled: boolean } } }[];
  };
}

async function blankPage(): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.setContent('<!doctype html><html><meta charset="utf-8"><body style="margin:0"></body></html>');
  await page.addStyleTag({ path: fileURLToPath(new URL('../../pages/theme/base.css', import.meta.url)) });
  for (const file of CSS) await page.addStyleTag({ path: fileURLToPath(new URL(`../../titles/ui/controls/components/${file}`, import.meta.url)) });
  await page.addScriptTag({ content: 'globalThis.process = { env: { NODE_ENV: "development" } };' });
  await page.addScriptTag({ content: script });
  return page;
}

const lastChange = (page: Page, kind: string) =>
  page.evaluate((which) => (globalThis as unknown as Scene).korvelPaintControls.changes.filter((change) => change.kind === which).at(-1)?.value, kind);

describe('paint controls in a browser', () => {
  it('drags a stop past 3 pixels with a real pointer, and adds one where the bar is clicked', async () => {
    const page = await blankPage();
    await page.evaluate(() => (globalThis as unknown as Scene).korvelPaintControls.mountStops(['#ff0000', '#00ff00', '#0000ff']));
    const bar = page.locator('.gradient-stop-bar');
    const box = (await bar.boundingBox())!;
    const handle = page.locator('[aria-label="色標 1（0%）"]');
    const start = (await handle.boundingBox())!;
    await page.mouse.move(start.x + start.width / 2, start.y + start.height / 2);
    await page.mouse.down();
    await page.mouse.move(start.x + start.width / 2 + 2, start.y + start.height / 2);
    expect(await lastChange(page, 'stops')).toBeUndefined();
    // Past the middle stop and on, outside the bar: the stop follows to 100.
    await page.mouse.move(box.x + box.width * 0.8, start.y + start.height / 2, { steps: 4 });
    expect(await lastChange(page, 'stops')).toEqual({ colors: ['#00ff00', '#ff0000', '#0000ff'], stops: [50, 80, 100], enabled: true });
    await page.mouse.move(box.x + box.width + 40, start.y + start.height / 2, { steps: 2 });
    await page.mouse.up();
    expect((await lastChange(page, 'stops'))?.stops).toEqual([50, 100, 100]);
    await expect(page.locator('.gradient-stop-count').textContent()).resolves.toBe('色標 2/3');

    await page.mouse.click(box.x + box.width * 0.25, box.y + 3);
    expect(await lastChange(page, 'stops')).toEqual({ colors: ['#00ff00', '#00ff00', '#ff0000', '#0000ff'], stops: [25, 50, 100, 100], enabled: true });
    await page.close();
  });

  it('draws the grain and pattern samples through the texture layer', async () => {
    const page = await blankPage();
    await page.evaluate(() => {
      const scene = (globalThis as unknown as Scene).korvelPaintControls;
      scene.mountTexture('grain', { kind: 'grain' });
      scene.mountTexture('checker', { kind: 'checker', opacity: 1 });
    });
    for (const id of ['grain', 'checker']) {
      const sample = page.locator(`#${id} .texture-control-sample`);
      expect(await sample.boundingBox()).toMatchObject({ width: 96, height: 22 });
      // A 96 × 22 sample at pixel ratio 2 draws part of its 192 × 44 image.
      const drawn = await page.evaluate((which) => (globalThis as unknown as Scene).korvelPaintControls.samplePixels(which), id);
      expect(drawn).toBeGreaterThan(200);
      expect(drawn).toBeLessThan(192 * 44);
    }
    await page.close();
  });

  it('lays out the six drawn shape previews, and closes the gradient popover on a press outside', async () => {
    const page = await blankPage();
    await page.evaluate(() => {
      const scene = (globalThis as unknown as Scene).korvelPaintControls;
      scene.mountFrame();
      scene.mountFill();
    });
    const previews = page.locator('.frame-shape svg[data-text-frame]');
    await expect(previews.count()).resolves.toBe(6);
    for (let index = 0; index < 6; index += 1) {
      const preview = (await previews.nth(index).boundingBox())!;
      expect([preview.width, preview.height].map((side) => Math.round(side * 10) / 10)).toEqual([78, 31.2]);
    }
    await page.screenshot({ path: join(shots, 'paint-controls.png'), fullPage: true });
    await page.locator('button[aria-label="選擇文字漸層"]').click();
    await page.locator('.fill-gradient-panel').waitFor();
    await page.locator('.fill-gradient-panel select[aria-label="漸層種類"]').selectOption('conic');
    await expect(page.locator('.fill-gradient-panel').count()).resolves.toBe(1);
    await page.screenshot({ path: join(shots, 'gradient-panel.png'), fullPage: true });
    await page.mouse.click(5, 5);
    await expect(page.locator('.fill-gradient-panel').count()).resolves.toBe(0);
    await page.close();
  });
});
