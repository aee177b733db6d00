// The card studio page as an outside panel shows it: the built page with a stand-in for the panel's
// `window.uxpHost`, which records every message the page sends; the panel's own messages are posted
// into the page.
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { answerLocalService } from './harness';
import { pagesInBrowser } from './pagesInBrowser';

// Screenshots of the page, for people to look at: in the build folder named, else the temporary folder.
const SHOTS = join(process.env.KORVEL_BUILD_DIR ?? tmpdir(), 'screens', 'premiere-studio');

interface Sent {
  readonly type: string;
  readonly [key: string]: unknown;
}

declare global {
  interface Window {
    __sentToHost: Sent[];
    __messageIds: unknown[];
  }
}

// The host records a copy of each message, as a panel across a process boundary receives it. A host
// that throws stands for a panel that cannot take messages.
async function openStudio(page: Page, origin: string, host: 'recording' | 'throwing' = 'recording'): Promise<void> {
  await page.addInitScript((kind) => {
    if (window !== window.top) return;
    window.__sentToHost = [];
    window.__messageIds = [];
    window.addEventListener('message', (event) => window.__messageIds.push((event.data as { id?: unknown } | null)?.id));
    window.uxpHost = {
      postMessage(message: object) {
        if (kind === 'throwing') throw new Error('the panel is gone');
        window.__sentToHost.push(JSON.parse(JSON.stringify(message)) as Sent);
      },
    };
  }, host);
  await page.setViewportSize({ width: 1400, height: 860 });
  await page.goto(`${origin}/premiere-studio.html`, { waitUntil: 'load' });
  await page.locator('.text-studio').waitFor();
}

const sent = (page: Page) => page.evaluate(() => window.__sentToHost);
const post = (page: Page, message: unknown) => page.evaluate((data) => window.postMessage(data, '*'), message);

/** Posts a command as the host and answers its result. */
async function command(page: Page, id: string, body: unknown): Promise<Sent> {
  await post(page, { type: 'command', id, command: body });
  await expect.poll(async () => (await sent(page)).some((message) => message.type === 'result' && message.id === id)).toBe(true);
  return (await sent(page)).find((message) => message.type === 'result' && message.id === id)!;
}

describe('card studio page with a stand-in panel', () => {
  const site = pagesInBrowser();
  beforeAll(async () => {
    mkdirSync(SHOTS, { recursive: true });
    await answerLocalService(site.context);
  });

  it('loads its sheets in order and says it is ready; "open" without a sequence gives a fresh 1920 × 1080 card at 30 fps', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    expect(await page.title()).toBe('柯維字卡工作室');
    const sheets = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].map((link) => {
        const text = [...(link.sheet?.cssRules ?? [])].map((rule) => rule.cssText).join('\n');
        return [
          text.includes('--bg:') && 'base',
          text.includes('.style-library-segmented') && 'titles',
          text.includes('.premiere-studio-actions') && 'page',
          text.includes('#text-studio-root') && 'window',
        ].filter(Boolean);
      }),
    );
    expect(sheets).toEqual([['base'], ['titles'], ['page'], ['window']]);
    await expect.poll(() => sent(page)).toEqual([{ type: 'ready' }]);

    await post(page, { type: 'open' });
    await expect.poll(async () => (await sent(page)).slice(1)).toEqual([{ type: 'cardChanged', cardId: null }]);
    const state = await command(page, 's1', { action: 'getState' });
    expect(state).toMatchObject({ ok: true, value: { cardId: null, text: '柯維字卡', frames: 90, sequence: { width: 1920, height: 1080, fps: 30 } } });
    expect(await page.locator('.premiere-studio-duration input').inputValue()).toBe('3');
    // The studio has no way back to an editor here: no done button, the place button in its stead.
    expect(await page.getByRole('button', { name: '回到剪輯' }).count()).toBe(0);
    expect(await page.locator('.text-studio-done').textContent()).toBe('放到時間軸');
    expect(await page.getByRole('status').getAttribute('aria-live')).toBe('polite');
    await page.screenshot({ path: join(SHOTS, 'fresh-card.png') });

    // The card placed: the whole project for the sequence, which the page holds in memory.
    await page.getByRole('button', { name: '放到時間軸' }).click();
    const place = (await sent(page)).find((message) => message.type === 'place')!;
    expect(place).toMatchObject({
      cardId: null,
      width: 1920,
      height: 1080,
      fps: 30,
      project: { fps: 30, styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } } },
    });
    expect((place.project as { clips: { id: string }[] }).clips.map((clip) => clip.id)).toEqual([place.clipId]);
    await page.close();
  });

  it('runs the host\u2019s commands in order and answers each; an unknown one fails', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    expect(await command(page, 'd', { action: 'setDuration', frames: 2.6 })).toEqual({ type: 'result', id: 'd', ok: true });
    expect(await command(page, 'g', { action: 'getState' })).toMatchObject({ value: { frames: 3 } });
    expect(await page.locator('.premiere-studio-duration input').inputValue()).toBe('0.1');
    // The length field takes seconds; a length of 0 is not taken, and leaving the field shows the card's length.
    const length = page.locator('.premiere-studio-duration input');
    await length.fill('1.5');
    expect(await command(page, 'g2', { action: 'getState' })).toMatchObject({ value: { frames: 45 } });
    await length.fill('0');
    await length.blur();
    expect(await length.inputValue()).toBe('1.5');
    expect(await command(page, 'g3', { action: 'getState' })).toMatchObject({ value: { frames: 45 } });
    expect(await command(page, 'x', { action: 'x' })).toEqual({ type: 'result', id: 'x', ok: false, error: '不認得的指令 x' });
    expect(await command(page, 't', { action: 'setText', text: '第二張字卡' })).toMatchObject({ ok: true });
    await expect.poll(() => page.locator('.text-studio-clip').textContent()).toBe('第二張字卡');
    // JSON text is read as the object it holds.
    await post(page, JSON.stringify({ type: 'command', id: 'j', command: { action: 'getClip' } }));
    await expect
      .poll(async () => (await sent(page)).find((message) => message.id === 'j'))
      .toMatchObject({ ok: true, value: { text: '第二張字卡', label: '第二張字卡' } });
    await page.close();
  });

  it('ignores messages from any other window than the host, such as a frame inside the page', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const frame = document.createElement('iframe');
          frame.srcdoc = `<script>
            parent.postMessage({ type: 'command', id: 'from-frame', command: { action: 'setText', text: '被改掉了' } }, '*');
            parent.postMessage({ type: 'command', id: 'from-frame', command: { action: 'place' } }, '*');
            parent.postMessage({ type: 'open', id: 'from-frame', sequence: { width: 1080, height: 1920, fps: 60 } }, '*');
          </script>`;
          frame.addEventListener('load', () => resolve());
          document.body.appendChild(frame);
        }),
    );
    // The frame's messages reached the page before the host's next one, and changed nothing.
    const state = await command(page, 'after', { action: 'getState' });
    expect(await page.evaluate(() => window.__messageIds)).toEqual(['from-frame', 'from-frame', 'from-frame', 'after']);
    expect(state).toMatchObject({ value: { text: '柯維字卡', sequence: { width: 1920, height: 1080, fps: 30 } } });
    expect((await sent(page)).map((message) => message.type)).toEqual(['ready', 'result']);
    await page.close();
  });

  it('keeps its buttons disabled after "place" until a status with busy false, then edits the placed card', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    const buttons = page.locator('.premiere-studio-actions button');
    await page.getByRole('button', { name: '放到時間軸' }).click();
    await expect.poll(() => page.getByRole('status').textContent()).toBe('算圖中…');
    expect(await buttons.evaluateAll((list) => list.map((button) => (button as HTMLButtonElement).disabled))).toEqual([true]);

    await post(page, { type: 'status', text: '放上時間軸…', busy: true });
    await post(page, { type: 'timeline', timelineFrames: 120 });
    await expect.poll(() => page.getByRole('status').textContent()).toBe('放上時間軸…');
    expect(await buttons.evaluateAll((list) => list.every((button) => (button as HTMLButtonElement).disabled))).toBe(true);

    await post(page, { type: 'status', text: '放好了', busy: false, cardId: 'pr-1' });
    await expect.poll(() => buttons.allTextContents()).toEqual(['配合時間軸（4.00 秒）', '新字卡', '更新時間軸上的字卡']);
    expect(await buttons.evaluateAll((list) => list.some((button) => (button as HTMLButtonElement).disabled))).toBe(false);
    await page.screenshot({ path: join(SHOTS, 'placed-card.png') });

    // Fitting makes the card as long as its clip on the timeline and places it again at once.
    await page.getByRole('button', { name: '配合時間軸（4.00 秒）' }).click();
    const places = (await sent(page)).filter((message) => message.type === 'place');
    expect(places).toHaveLength(2);
    const fitted = places[1] as Sent & { project: { clips: { id: string; sourceOutFrame: number }[] }; clipId: string };
    expect(fitted.cardId).toBe('pr-1');
    expect(fitted.project.clips.find((clip) => clip.id === fitted.clipId)?.sourceOutFrame).toBe(120);
    await expect.poll(() => page.getByRole('status').textContent()).toBe('重算中…');

    // A new card forgets the placed one.
    await post(page, { type: 'status', text: '', busy: false });
    await page.getByRole('button', { name: '新字卡' }).click();
    await expect.poll(async () => (await sent(page)).at(-1)).toEqual({ type: 'cardChanged', cardId: null });
    expect(await buttons.allTextContents()).toEqual(['放到時間軸']);
    await page.close();
  });

  it('opens a placed card from the host, and says so when its clip is missing', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    await page.getByRole('button', { name: '放到時間軸' }).click();
    const { project, clipId } = (await sent(page)).find((message) => message.type === 'place')!;
    const sequence = { width: 1080, height: 1920, fps: 30 };
    await post(page, { type: 'open', sequence, card: { project, clipId, cardId: 'pr-9', timelineFrames: 90, version: 2 } });
    await expect.poll(() => page.getByRole('status').textContent()).toBe('正在改時間軸上的字卡（第 2 版）');
    expect(await page.locator('.premiere-studio-actions button').allTextContents()).toEqual(['新字卡', '更新時間軸上的字卡']);
    expect((await sent(page)).at(-1)).toEqual({ type: 'cardChanged', cardId: 'pr-9' });

    await post(page, { type: 'open', card: { project, clipId: 'clip_gone', cardId: 'pr-10' } });
    await page.getByText('找不到字卡').waitFor();
    expect(await page.locator('.text-studio').count()).toBe(0);
    await page.close();
  });

  it('makes room in a narrow panel: the structure starts closed, then the title, range and length field give way', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    expect(await page.locator('.text-studio-left').isHidden()).toBe(false);
    await page.setViewportSize({ width: 960, height: 700 });
    await post(page, { type: 'open' });
    await expect.poll(() => page.locator('.text-studio-left').isHidden()).toBe(true);
    expect(await page.locator('.text-studio-title').isHidden()).toBe(true);
    expect(await page.locator('.text-studio-range').isHidden()).toBe(true);
    expect(await page.locator('.premiere-studio-status').evaluate((element) => getComputedStyle(element).maxWidth)).toBe('140px');
    expect(await page.locator('.premiere-studio-duration').isHidden()).toBe(false);
    await page.screenshot({ path: join(SHOTS, 'narrow-panel.png') });
    await page.setViewportSize({ width: 740, height: 700 });
    await expect.poll(() => page.locator('.premiere-studio-duration').isHidden()).toBe(true);
    await page.close();
  });

  it('shows page errors in its crash box and logs them to the host; a host that throws stops nothing', async () => {
    const page = await site.context.newPage();
    await openStudio(page, site.origin);
    await page.evaluate(() => setTimeout(() => Promise.reject(new Error('rejected on purpose'))));
    await page.evaluate(() => setTimeout(() => window.__textStudioShowError?.('reported on purpose')));
    const box = page.locator('#premiere-studio-crash');
    await expect.poll(() => box.textContent()).toContain('柯維字卡工作室出錯：reported on purpose\n');
    expect(await box.textContent()).toMatch(/^柯維字卡工作室出錯：Error: rejected on purpose/);
    const logs = (await sent(page)).filter((message) => message.type === 'log').map((message) => message.line);
    expect(logs).toEqual([expect.stringMatching(/^webview 錯誤：Error: rejected on purpose/), 'webview 錯誤：reported on purpose']);
    expect(await box.evaluate((element) => getComputedStyle(element).position + ' ' + getComputedStyle(element).zIndex)).toBe('fixed 99999');
    await page.close();

    const lost = await site.context.newPage();
    await openStudio(lost, site.origin, 'throwing');
    await post(lost, { type: 'command', id: 't', command: { action: 'setText', text: '沒有面板也能改' } });
    await expect.poll(() => lost.locator('.text-studio-clip').textContent()).toBe('沒有面板也能改');
    expect(await lost.locator('#premiere-studio-crash').count()).toBe(0);
    await lost.close();
  });
});
