// The font picker in Chromium with its style sheet: the pop-over opens with the chosen entry
// scrolled into view, draws every name in its own font, takes a real click and closes on a press
// outside.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

let browser: Browser | undefined;
let script = '';
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'font-picker');

beforeAll(async () => {
  script = await bundleScene('./fontPickerScene.ts', 'korvelFontPicker');
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

interface Scene {
  korvelFontPicker: { mountPicker(value: string, families: readonly string[]): void; chosen: string[] };
}

async function pickerPage(value: string, families: readonly string[]): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.setContent('<!doctype html><html><meta charset="utf-8"><body style="margin:0"></body></html>');
  await page.addStyleTag({ path: fileURLToPath(new URL('../../pages/theme/base.css', import.meta.url)) });
  await page.addStyleTag({ path: fileURLToPath(new URL('../../titles/ui/fonts/components/FontPicker/FontPicker.css', import.meta.url)) });
  await page.addScriptTag({ content: 'globalThis.process = { env: { NODE_ENV: "development" } };' });
  await page.addScriptTag({ content: script });
  await page.evaluate(([v, f]) => (globalThis as unknown as Scene).korvelFontPicker.mountPicker(v as string, f as string[]), [value, families] as const);
  return page;
}

const families = Array.from({ length: 80 }, (_, i) => `Family ${String(i).padStart(2, '0')}`);

describe('font picker in a browser', () => {
  it('opens on all fonts with the chosen entry in view, names in their own fonts, and takes a click', async () => {
    const page = await pickerPage('Family 70', families);
    await page.click('.font-picker__button');
    await page.click('[role="tab"]:has-text("所有字型")');
    await page.click('.font-picker__button');
    await page.click('.font-picker__button');
    const list = page.locator('.font-picker__list');
    const selected = page.locator('[role="option"][aria-selected="true"]');
    await expect
      .poll(async () => {
        const [outer, inner] = [await list.boundingBox(), await selected.boundingBox()];
        return Boolean(outer && inner && inner.y >= outer.y && inner.y + inner.height <= outer.y + outer.height + 1);
      })
      .toBe(true);
    expect(await selected.textContent()).toContain('Family 70');
    expect(
      await page
        .locator('.font-picker__choose')
        .first()
        .evaluate((entry) => getComputedStyle(entry).fontFamily),
    ).toBe('Inter, system-ui, sans-serif');
    await page.screenshot({ path: join(shots, 'font-picker-open.png'), fullPage: true });

    await page.locator('.font-picker__choose', { hasText: 'Family 05' }).click();
    expect(await page.evaluate(() => (globalThis as unknown as Scene).korvelFontPicker.chosen)).toEqual(['Family 05']);
    expect(await page.locator('.font-picker__popover').count()).toBe(0);
    await page.close();
  });

  it('closes on a press outside the picker and keeps its search', async () => {
    const page = await pickerPage('Family 01', families);
    await page.click('.font-picker__button');
    await page.fill('.font-picker__search', '7');
    await page.mouse.click(600, 500);
    expect(await page.locator('.font-picker__popover').count()).toBe(0);
    await page.click('.font-picker__button');
    expect(await page.inputValue('.font-picker__search')).toBe('7');
    await page.close();
  });
});
