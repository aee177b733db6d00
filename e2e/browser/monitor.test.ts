// The preview monitor in Chromium: the workspace layout popover of its header, and the maximised
// preview that fills the window above every panel, toggled by Ctrl+Shift+F and left with Escape.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { pagesInBrowser } from './pagesInBrowser';

describe('preview monitor in a browser', () => {
  const site = pagesInBrowser();
  const problems: string[] = [];
  const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'monitor');
  mkdirSync(shots, { recursive: true });

  afterEach(() => {
    expect(problems.splice(0)).toEqual([]);
  });

  async function openEditor() {
    const page = await site.context.newPage();
    await page.setViewportSize({ width: 1600, height: 900 });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    await page.locator('section.program-monitor').waitFor({ state: 'visible', timeout: 10_000 });
    return page;
  }

  it('lists the layouts in the popover with their notes, applies one and closes on a press outside', async () => {
    const page = await openEditor();
    await page.locator('.workspace-layout-button').click();
    const popover = page.locator('.workspace-layout-popover');
    await popover.waitFor({ state: 'visible' });
    expect(await popover.getAttribute('aria-label')).toBe('工作區佈局');
    expect(await popover.locator('.workspace-layout-item[data-preset-id="vertical"]').getAttribute('title')).toBe('預覽在左側全高，素材庫／時間軸／檢查器在右欄');
    expect(await popover.locator('.workspace-layout-item[data-preset-id="sixteen-nine"] span').textContent()).toBe('大預覽·好剪接');
    expect(await popover.locator('.workspace-layout-save button').isDisabled()).toBe(true);
    await page.screenshot({ path: join(shots, 'monitor-layout-popover.png') });
    await popover.locator('.workspace-layout-item[data-preset-id="vertical"]').click();
    await expect.poll(() => popover.count()).toBe(0);
    await page.locator('.workspace-layout-button').click();
    await popover.waitFor({ state: 'visible' });
    await expect.poll(() => popover.locator('.workspace-layout-item.active').getAttribute('data-preset-id')).toBe('vertical');
    await page.mouse.click(5, 880);
    await expect.poll(() => popover.count()).toBe(0);
    await page.close();
  });

  it('maximises the preview over every panel with Ctrl+Shift+F, remembers the choice and leaves with Escape', async () => {
    const page = await openEditor();
    await page.locator('body').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+Shift+F');
    await expect.poll(() => page.evaluate(() => document.body.classList.contains('preview-window-maximized'))).toBe(true);
    const box = await page.locator('section.program-monitor').boundingBox();
    expect(box).toMatchObject({ x: 0, y: 0, width: 1600, height: 900 });
    expect(await page.evaluate(() => getComputedStyle(document.querySelector('section.program-monitor')!).zIndex)).toBe('90000');
    expect(await page.evaluate(() => localStorage.getItem('korvel-editor:preview-maximized'))).toBe('1');
    await page.screenshot({ path: join(shots, 'monitor-maximized.png') });
    await page.keyboard.press('Escape');
    await expect.poll(() => page.evaluate(() => document.body.classList.contains('preview-window-maximized'))).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem('korvel-editor:preview-maximized'))).toBe('0');
    await page.close();
  });
});
