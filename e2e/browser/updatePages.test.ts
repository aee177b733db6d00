// The Help menu's update notice, problem report and onboarding in the built editor page, with a
// stand-in for the desktop shell's bridge and for the local service's command bus.
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { answerLocalService, BROWSER_SERVICE_TOKEN } from './harness';
import { pagesInBrowser } from './pagesInBrowser';

// Screenshots of the dialogs, for people to look at: in the build folder named, else the temporary folder.
const SHOTS = join(process.env.KORVEL_BUILD_DIR ?? tmpdir(), 'screens', 'update-pages');

const release = (version: string, notes: string | null = null) => ({
  product: 'korvel.brisktrim',
  version,
  url: `/download/brisktrim/korvel-${version}.zip`,
  bytes: version === '0.3.700' ? 1_610_612_736 : 10_000,
  sha256: 'ab'.repeat(32),
  notes,
  requirements: null,
  channel: version === '0.3.700' ? 'stable' : null,
  publishedAt: null,
});

const FEED = {
  currentVersion: '0.3.630',
  origin: 'http://127.0.0.1:8765',
  devFeed: true,
  latest: release('0.3.700', '匯出更快，修正字幕換行。'),
  history: [
    release('0.3.700'),
    release(
      '0.3.620',
      '上一版：修正時間軸捲動時偶爾跳回開頭的問題，並讓波形在長片段上畫得更快，也改善了匯出進度的顯示方式，另外修正了在很小的視窗裡按鈕被擠到看不見的問題。',
    ),
    release('0.3.610'),
    release('0.3.600'),
    release('0.3.500'),
    release('0.3.400'),
    release('0.3.300'),
  ],
  error: null,
};

interface BusCall {
  readonly command: { readonly type: string; readonly project?: { clips: { text: string; timelineStartFrame: number }[]; markers: { id: string; frame: number }[] } };
  readonly timeoutMs: number;
}

describe('update notice, problem report and onboarding in a browser', () => {
  const site = pagesInBrowser({ firstStart: true });
  const bus: BusCall[] = [];

  beforeAll(async () => {
    await answerLocalService(site.context);
    // The command bus answers every command as done (routes registered later are tried first).
    await site.context.route('http://127.0.0.1:5174/agent/app/commands/run-and-wait**', async (route) => {
      const headers = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*' };
      if (route.request().method() === 'OPTIONS') return route.fulfill({ status: 204, headers });
      bus.push(route.request().postDataJSON() as BusCall);
      return route.fulfill({
        status: 200,
        headers,
        contentType: 'application/json',
        body: JSON.stringify({ ok: true, results: [{ status: 'done', result: { ok: true } }] }),
      });
    });
    mkdirSync(SHOTS, { recursive: true });
  });

  // Opens the editor inside a stand-in shell whose commands answer from the table above and record
  // their calls. Browser storage starts empty but for the given entries.
  async function openEditor(stored: Readonly<Record<string, string>> = {}): Promise<Page> {
    const page = await site.context.newPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.addInitScript(
      ([feed, serviceToken]) => {
        const calls: [string, unknown][] = [];
        (window as unknown as { __calls: typeof calls }).__calls = calls;
        // The core's events: a test sends one (a native menu item's) through `__coreEvent`.
        const listeners = new Map<string, Set<(message: unknown) => void>>();
        (window as unknown as Record<string, unknown>).__coreEvent = (event: string, payload: unknown) => {
          for (const handler of listeners.get(event) ?? []) handler({ event, id: 0, payload });
        };
        const answers: Record<string, unknown> = {
          fetch_app_update_feed: feed,
          pending_crash_reports: [],
          create_problem_report: '/home/user/Desktop/柯維迅裁_問題回報_20261217-193000.txt',
          local_service_token: { token: serviceToken },
        };
        (window as unknown as Record<string, unknown>).__KORVEL_INTERNALS__ = {
          origin: location.origin,
          windowLabel: 'main',
          invoke: async (command: string, args: unknown) => {
            calls.push([command, args]);
            return answers[command] ?? null;
          },
          listen: async (event: string, handler: (message: unknown) => void) => {
            if (!listeners.has(event)) listeners.set(event, new Set());
            listeners.get(event)!.add(handler);
            return () => listeners.get(event)?.delete(handler);
          },
          emit: async () => undefined,
        };
      },
      [FEED, BROWSER_SERVICE_TOKEN] as const,
    );
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    await page.evaluate((entries) => {
      localStorage.clear();
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, stored);
    await page.reload({ waitUntil: 'load' });
    await page.locator('[data-testid="editor-root"]').waitFor();
    return page;
  }

  const calls = (page: Page, command: string) =>
    page.evaluate((name) => (window as unknown as { __calls: [string, unknown][] }).__calls.filter(([entry]) => entry === name).map(([, args]) => args), command);

  it('opens onboarding once on an empty project and loads the five-card sample through the command bus', async () => {
    const page = await openEditor();
    const dialog = page.locator('.onboarding-dialog');
    await dialog.waitFor({ timeout: 15_000 });
    expect(await dialog.locator('h3').textContent()).toBe('1. 放進素材');
    await page.screenshot({ path: join(SHOTS, 'onboarding-step1.png') });
    for (let step = 0; step < 3; step += 1) await dialog.getByRole('button', { name: '下一步' }).click();
    expect(await dialog.locator('h3').textContent()).toBe('4. 輸出');
    await page.screenshot({ path: join(SHOTS, 'onboarding-step4.png') });

    bus.length = 0;
    await dialog.getByRole('button', { name: '打開範例專案' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 10_000 });
    expect(bus).toHaveLength(1);
    const { command, timeoutMs } = bus[0];
    expect([command.type, timeoutMs]).toEqual(['set_project', 30000]);
    expect(command.project!.clips.map((clip) => [clip.text, clip.timelineStartFrame])).toEqual([
      ['歡迎使用柯維迅裁', 0],
      ['雙擊字卡就能改字', 90],
      ['B 刀片・Delete 刪除', 180],
      ['Ctrl+Shift+A 叫 AI 幫你剪', 270],
      ['做好了就輸出', 360],
    ]);
    expect(command.project!.markers.map((marker) => [marker.id, marker.frame])).toEqual([
      ['marker_sample_1', 0],
      ['marker_sample_2', 90],
      ['marker_sample_3', 180],
      ['marker_sample_4', 270],
      ['marker_sample_5', 360],
    ]);

    // Done: the next start stays quiet, the Help menu still opens it.
    await page.reload({ waitUntil: 'load' });
    await page.locator('[data-testid="editor-root"]').waitFor();
    await page.waitForTimeout(4000);
    expect(await dialog.count()).toBe(0);
    await page.evaluate(() => (window as unknown as { __coreEvent: (event: string, payload: unknown) => void }).__coreEvent('menu-key-action', 'onboarding'));
    await dialog.waitFor();
    await dialog.getByRole('button', { name: '略過' }).click();
    await page.close();
  });

  it('shows the update bar after start, the dialog with size and roll-back texts, and a skipped version never brings the bar back', async () => {
    const page = await openEditor({ 'korvel-editor:onboarding-done': '1' });
    const bar = page.locator('.app-update-notice');
    await bar.waitFor({ timeout: 20_000 });
    expect(await bar.locator('strong').textContent()).toBe('柯維迅裁 v0.3.700 可以更新了');
    await page.screenshot({ path: join(SHOTS, 'update-bar.png') });

    await bar.getByRole('button', { name: '看看更新內容' }).click();
    const dialog = page.locator('.app-update-dialog');
    await dialog.waitFor();
    expect(await dialog.locator('.app-update-size').textContent()).toBe('1.5 GB・stable');
    expect(await dialog.locator('.app-update-dev').textContent()).toBe('測試用更新來源：http://127.0.0.1:8765');
    await dialog.locator('.app-update-rollback summary').click();
    expect(await dialog.locator('.app-update-rollback-version').allTextContents()).toEqual(['v0.3.620', 'v0.3.610', 'v0.3.600', 'v0.3.500', 'v0.3.400']);
    expect((await dialog.locator('.app-update-rollback-notes').first().textContent())?.endsWith('…')).toBe(true);
    await page.screenshot({ path: join(SHOTS, 'update-dialog.png') });

    await dialog.locator('.app-update-release').getByRole('button', { name: '略過這版' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.reload({ waitUntil: 'load' });
    await expect.poll(() => calls(page, 'fetch_app_update_feed'), { timeout: 20_000 }).toHaveLength(1);
    await page.waitForTimeout(500);
    expect(await bar.count()).toBe(0);
    await page.close();
  });

  it('keeps the last 50 page errors without consecutive repeats, and writes a problem report with them', async () => {
    const page = await openEditor({ 'korvel-editor:onboarding-done': '1' });
    // 60 distinct uncaught errors, each thrown twice in a row.
    await page.evaluate(
      () =>
        new Promise<void>((done) => {
          for (let n = 0; n < 120; n += 1) {
            setTimeout(() => {
              throw new Error(`failure ${Math.floor(n / 2)}`);
            });
          }
          setTimeout(done, 50);
        }),
    );
    const log = await page.evaluate(() => JSON.parse(localStorage.getItem('korvel-editor:error-log') ?? '[]') as { message: string; source: string }[]);
    expect(log).toHaveLength(50);
    expect(log[0].message).toBe('failure 10');
    expect(log[49].message).toBe('failure 59');
    expect(new Set(log.map((entry) => entry.source))).toEqual(new Set(['error']));

    await page.evaluate(() => (window as unknown as { __coreEvent: (event: string, payload: unknown) => void }).__coreEvent('menu-key-action', 'report_problem'));
    const dialog = page.locator('.problem-report-dialog');
    await dialog.waitFor();
    await dialog.locator('textarea').fill('按下播放後畫面停住。');
    await page.screenshot({ path: join(SHOTS, 'problem-report.png') });
    await dialog.getByRole('button', { name: '產生回報檔' }).click();
    await dialog.locator('.problem-report-done').waitFor();
    await page.screenshot({ path: join(SHOTS, 'problem-report-done.png') });
    const [args] = (await calls(page, 'create_problem_report')) as { description: string; frontendLog: string; projectSummary: string }[];
    expect(args.description).toBe('按下播放後畫面停住。');
    expect(args.frontendLog).toContain('failure 59');
    expect(args.frontendLog).toContain('.timeline-panel：位置');
    expect(args.frontendLog).toMatch(/App 開啟/);
    expect(args.projectSummary.split('\n')[0]).toBe('專案：未命名專案');
    await dialog.getByRole('button', { name: '完成' }).click();

    // Ctrl+Shift+P writes a quick report without a dialog.
    await page.locator('body').click({ position: { x: 700, y: 5 } });
    await page.keyboard.press('Control+Shift+KeyP');
    const notice = page.locator('.quick-problem-saved');
    await notice.waitFor();
    expect(await notice.textContent()).toContain('存在 /home/user/Desktop：柯維迅裁_問題回報_20261217-193000.txt（請先不要重開 App，回報問題時把這個檔案一起附上）');
    await page.screenshot({ path: join(SHOTS, 'quick-log.png') });
    expect((await calls(page, 'create_problem_report')).at(-1)).toMatchObject({ reveal: false });
    await page.close();
  });
});
