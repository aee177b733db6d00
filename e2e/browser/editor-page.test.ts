import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { answerLocalService, launchBrowser, pagesDir, serveStatic, type Browser, type ServiceCall, type StaticServer } from './harness';

describe('editor page in a browser', () => {
  let server: StaticServer;
  let browser: Browser;
  let service: ServiceCall[];

  beforeAll(async () => {
    server = await serveStatic(pagesDir());
    browser = await launchBrowser();
    service = await answerLocalService(browser.context);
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
    // The title element keeps the two spaces the tab title collapses.
    expect(await page.locator('title').textContent()).toBe('柯維迅裁  v0.3.630  未命名專案');
    expect(await page.getAttribute('html', 'lang')).toBe('zh-Hant');

    const root = page.locator('#root');
    await root.locator(':scope > *').first().waitFor({ state: 'visible', timeout: 10_000 });
    expect(await root.count()).toBe(1);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('reports loading and rendering to the local service and then a heartbeat every two seconds', async () => {
    service.length = 0;
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForTimeout(4500);
    const events = service.filter((call) => call.path === '/agent/app/events').map((call) => call.body as { type: string; runtime: string });
    const types = events.map((event) => event.type);
    expect(types.filter((type) => type !== 'main-heartbeat').slice(0, 3)).toEqual(['main-script-loaded', 'render-start', 'render-dispatched']);
    expect(types.filter((type) => type === 'main-heartbeat')).toHaveLength(2);
    expect(new Set(events.map((event) => event.runtime))).toEqual(new Set(['browser']));
    await page.close();
  });
});
