import { beforeAll, describe, expect, it } from 'vitest';
import { answerLocalService, type ServiceCall } from './harness';
import { pagesInBrowser } from './pagesInBrowser';

describe('editor page in a browser', () => {
  const site = pagesInBrowser();
  let service: ServiceCall[];

  beforeAll(async () => {
    service = await answerLocalService(site.context);
  });

  it('loads without console errors and mounts the editor into the root element', async () => {
    const page = await site.context.newPage();
    const problems: string[] = [];
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));

    const response = await page.goto(`${site.origin}/`, { waitUntil: 'load' });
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
    const page = await site.context.newPage();
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    await page.waitForTimeout(4500);
    const events = service.filter((call) => call.path === '/agent/app/events').map((call) => call.body as { type: string; runtime: string });
    const types = events.map((event) => event.type);
    expect(types.filter((type) => type !== 'main-heartbeat').slice(0, 3)).toEqual(['main-script-loaded', 'render-start', 'render-dispatched']);
    expect(types.filter((type) => type === 'main-heartbeat')).toHaveLength(2);
    expect(new Set(events.map((event) => event.runtime))).toEqual(new Set(['browser']));
    await page.close();
  });

  it('inside a shell tells the Window menu about all ten panels at start and after each visibility change', async () => {
    const page = await site.context.newPage();
    // A stand-in for the shell's internal bridge that records the events the page sends.
    await page.addInitScript(() => {
      const sent: unknown[] = [];
      (window as unknown as { __sent: unknown[] }).__sent = sent;
      (window as unknown as Record<string, unknown>).__KORVEL_INTERNALS__ = {
        origin: location.origin,
        windowLabel: 'main',
        invoke: async () => null,
        listen: async () => () => undefined,
        emit: async (event: string, payload: unknown) => {
          sent.push([event, payload]);
        },
      };
    });
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    await page.locator('.docked-stack').first().waitFor();
    const visibilityEvents = () =>
      page.evaluate(() =>
        (window as unknown as { __sent: [string, unknown][] }).__sent.filter(([event]) => event === 'panel-visibility-changed').map(([, payload]) => payload),
      );
    await expect.poll(visibilityEvents).toHaveLength(10);
    expect((await visibilityEvents()).map((payload) => (payload as [string, boolean])[0])).toEqual([
      'media-bin',
      'program-monitor',
      'inspector-panel',
      'plugin-panel',
      'text-style-panel',
      'text-motion-panel',
      'timeline-panel',
      'marker-index-panel',
      'side-workspace',
      'export-panel',
    ]);
    await page.getByTitle('關閉時間軸（Window 選單可再開啟）').click();
    await expect.poll(visibilityEvents).toHaveLength(20);
    const after = (await visibilityEvents()).slice(10) as [string, boolean][];
    expect(after.filter(([, visible]) => !visible).map(([id]) => id)).toEqual(['plugin-panel', 'timeline-panel', 'marker-index-panel']);
    expect(await page.locator('.docked-tab', { hasText: '時間軸' }).count()).toBe(0);
    await page.close();
  });
});
