import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, pagesDir, serveStatic, type Browser, type StaticServer } from './harness';

describe('editor page in a browser', () => {
  let server: StaticServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await serveStatic(pagesDir());
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  it('loads without console errors and mounts the editor into the root element', async () => {
    const page = await browser.context.newPage();
    const problems: string[] = [];
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));

    const response = await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    expect(response?.status()).toBe(200);
    expect(await page.title()).toBe('柯維迅裁');
    expect(await page.getAttribute('html', 'lang')).toBe('zh-Hant');

    const root = page.locator('#root');
    await root.locator(':scope > *').first().waitFor({ state: 'visible', timeout: 10_000 });
    expect(await root.count()).toBe(1);
    expect(problems).toEqual([]);
  });
});
