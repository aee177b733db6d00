// The Text Studio chunk tool on a card the text card renderer drew in Chromium: the lasso picks the
// characters under a real pointer, makes a chunk of them, and the chunk's transform box writes a
// move as the chunk's offset in card space.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

let browser: Browser | undefined;
let script = '';
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'chunk-tool');

interface Scene {
  korvelChunkTool: {
    mountStage(clip: unknown): void;
    pressEscape(): boolean;
    updates: { textChunks?: { id: string; startOffset: number; endOffset: number; x: number; y: number; scale: number; rotation: number; flow: string }[] }[];
    dragging: boolean[];
  };
}

beforeAll(async () => {
  script = await bundleScene('./chunkToolScene.ts', 'korvelChunkTool');
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

const title = (text: string, extra: Record<string, unknown> = {}) => ({
  id: 'title-1',
  assetId: '',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  label: text,
  source: 'user',
  text,
  textStyle: { fontSize: 160, color: '#ffffff', fontFamily: '"Noto Sans CJK TC", sans-serif' },
  ...extra,
});

async function stage(clip: unknown): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.setViewportSize({ width: 1000, height: 600 });
  await page.setContent('<!doctype html><html><meta charset="utf-8"><body style="margin:0"></body></html>');
  await page.addStyleTag({ path: fileURLToPath(new URL('../../pages/theme/base.css', import.meta.url)) });
  for (const file of ['ChunkTool/ChunkTool.css', 'ChunkMotionEditor/ChunkMotionEditor.css', 'ChunkScopeBadge/ChunkScopeBadge.css']) {
    await page.addStyleTag({ path: fileURLToPath(new URL(`../../titles/ui/textStudio/characters/components/${file}`, import.meta.url)) });
  }
  await page.addScriptTag({ content: 'globalThis.process = { env: { NODE_ENV: "development" } };' });
  await page.addScriptTag({ content: script });
  await page.evaluate((value) => (globalThis as unknown as Scene).korvelChunkTool.mountStage(value), clip);
  await page.locator('.subtitle-text-fill').waitFor();
  return page;
}

/** The on-screen centre of the character at an offset of the fill layer's text. */
async function characterCentre(page: Page, offset: number): Promise<{ x: number; y: number }> {
  return page.evaluate((at) => {
    const fill = document.querySelector('.subtitle-text-fill')!;
    const walker = document.createTreeWalker(fill, NodeFilter.SHOW_TEXT);
    let seen = 0;
    for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
      if (at < seen + node.data.length) {
        const range = document.createRange();
        range.setStart(node, at - seen);
        range.setEnd(node, at - seen + 1);
        const rect = range.getBoundingClientRect();
        return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
      }
      seen += node.data.length;
    }
    throw new Error(`no character at ${at}`);
  }, offset);
}

const updates = (page: Page) => page.evaluate(() => (globalThis as unknown as Scene).korvelChunkTool.updates);

describe('chunk tool on a drawn card', () => {
  it('lassoes two characters into a chunk, replacing the chunk they overlap, and Escape steps back', async () => {
    const page = await stage(title('早安你好世界', { textChunks: [{ id: 'old', startOffset: 2, endOffset: 4, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' }] }));
    // Outside the lasso the old chunk has its hit area, and the badge at the text box's corner names it.
    await expect(page.getByRole('button', { name: '選取字塊「你好」' }).count()).resolves.toBe(1);
    const badge = page.locator('.studio-chunk-scope-badge');
    await expect(badge.getAttribute('title')).resolves.toBe('現在拖的是整張字卡，字塊「你好」會一起跟著走。只要動字塊，請直接點那幾個字。');
    const [badgeBox, textBox] = [(await badge.boundingBox())!, (await page.locator('.subtitle-preview-box').boundingBox())!];
    expect(Math.abs(badgeBox.x - textBox.x)).toBeLessThanOrEqual(1);
    expect(badgeBox.y + badgeBox.height).toBeLessThanOrEqual(textBox.y);
    await page.getByRole('button', { name: '圈字', exact: true }).click();
    await expect(page.getByText('在要單獨移動的字上拖過去').count()).resolves.toBe(1);
    await expect(page.getByRole('button', { name: '選取字塊「你好」' }).count()).resolves.toBe(0);
    const from = await characterCentre(page, 1);
    const to = await characterCentre(page, 2);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y + 3, { steps: 4 });
    await expect(page.locator('.studio-chunk-lasso-char').count()).resolves.toBe(2);
    await page.mouse.up();
    await page.screenshot({ path: join(shots, 'lasso.png') });
    await page.getByRole('button', { name: '把「安你」變成字塊' }).click();
    expect((await updates(page)).at(-1)?.textChunks).toEqual([expect.objectContaining({ startOffset: 1, endOffset: 3, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' })]);
    // The new chunk is selected: its box and bar are shown, and Escape clears the selection first.
    await page.locator('.studio-chunk-box').waitFor();
    await expect(page.locator('.studio-chunk-name').textContent()).resolves.toBe('字塊「安你」');
    expect(await page.evaluate(() => (globalThis as unknown as Scene).korvelChunkTool.pressEscape())).toBe(true);
    await expect(page.locator('.studio-chunk-box').count()).resolves.toBe(0);
    await expect(page.getByRole('button', { name: '選取字塊「安你」' }).count()).resolves.toBe(1);
    expect(await page.evaluate(() => (globalThis as unknown as Scene).korvelChunkTool.pressEscape())).toBe(false);
    await page.close();
  });

  it('a press, move and release that come before the page draws again still lasso the range', async () => {
    const page = await stage(title('早安你好'));
    await page.getByRole('button', { name: '圈字', exact: true }).click();
    const [from, to] = [await characterCentre(page, 1), await characterCentre(page, 2)];
    // All three in one task: the press has not been drawn when the move and the release arrive.
    await page.evaluate(
      ([a, b]) => {
        const layer = document.querySelector('.studio-chunk-lasso')!;
        const send = (type: string, at: { x: number; y: number }) =>
          layer.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, buttons: type === 'pointerup' ? 0 : 1, pointerId: 1, clientX: at.x, clientY: at.y }));
        send('pointerdown', a);
        send('pointermove', b);
        send('pointerup', b);
      },
      [from, to],
    );
    await expect(page.locator('.studio-chunk-lasso-char').count()).resolves.toBe(2);
    await page.getByRole('button', { name: '把「安你」變成字塊' }).click();
    expect((await updates(page)).at(-1)?.textChunks).toEqual([expect.objectContaining({ startOffset: 1, endOffset: 3 })]);
    await page.close();
  });

  it('the chunk bar gives the chunk its own motion, drawn in a pass of its own, and its flow', async () => {
    const page = await stage(title('早安你好', { textChunks: [{ id: 'k', startOffset: 1, endOffset: 3, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' }] }));
    await page.getByRole('button', { name: '選取字塊「安你」' }).click();
    await page.getByRole('button', { name: '動作', exact: true }).click();
    await page.getByRole('button', { name: '自己的動作' }).click();
    expect((await updates(page)).at(-1)?.textChunks?.[0]).toMatchObject({ motion: { enterAnimation: { enabled: true, type: 'popIn', duration: 0.4 } } });
    await expect(page.getByRole('button', { name: '動作・自己的' }).count()).resolves.toBe(1);
    await expect(page.locator('[data-text-chunk-pass="k"]').count()).resolves.toBe(1);
    await page.getByLabel('出場', { exact: true }).selectOption('spinOut');
    await page.getByLabel('出場秒數').fill('7');
    await page.getByLabel('出場秒數').press('Enter');
    expect((await updates(page)).at(-1)?.textChunks?.[0]).toMatchObject({ motion: { exitAnimation: { enabled: true, type: 'spinOut', duration: 5 } } });
    await page.screenshot({ path: join(shots, 'motion.png') });
    await page.getByRole('button', { name: '補位' }).click();
    expect((await updates(page)).at(-1)?.textChunks?.[0]).toMatchObject({ flow: 'close' });
    await page.getByRole('button', { name: '跟著整張字卡' }).click();
    expect((await updates(page)).at(-1)?.textChunks?.[0]).not.toHaveProperty('motion');
    await expect(page.locator('[data-text-chunk-pass="k"]').count()).resolves.toBe(0);
    await page.getByRole('button', { name: '還原這幾個字' }).click();
    expect((await updates(page)).at(-1)).not.toHaveProperty('textChunks');
    await expect(page.locator('.studio-chunk-bar').count()).resolves.toBe(0);
    await page.close();
  });

  it.each([
    { name: 'a plain card', transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 0, opacity: 1 }, want: { x: 200, y: 60 } },
    { name: 'a card at double size', transform: { xPercent: 0, yPercent: 0, scale: 2, rotation: 0, opacity: 1 }, want: { x: 100, y: 30 } },
    { name: 'a card turned 90°', transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 90, opacity: 1 }, want: { x: 60, y: -200 } },
  ])('a chunk dragged on $name writes its offset in card space', async ({ transform, want }) => {
    const chunk = { id: 'k', startOffset: 1, endOffset: 3, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' };
    const page = await stage(title('早安你好', { textChunks: [chunk], transform }));
    await page.getByRole('button', { name: '選取字塊「安你」' }).click();
    const box = (await page.locator('.studio-chunk-box').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    // 100 × 30 screen pixels on a half-size stage: 200 × 60 design units on the canvas.
    await page.mouse.move(box.x + box.width / 2 + 50, box.y + box.height / 2 + 15, { steps: 3 });
    await page.mouse.move(box.x + box.width / 2 + 100, box.y + box.height / 2 + 30, { steps: 3 });
    await page.mouse.up();
    const written = (await updates(page)).at(-1)?.textChunks?.[0];
    expect(written).toMatchObject({ id: 'k', scale: 1, rotation: 0 });
    expect(Math.abs(written!.x - want.x)).toBeLessThanOrEqual(1);
    expect(Math.abs(written!.y - want.y)).toBeLessThanOrEqual(1);
    expect(await page.evaluate(() => (globalThis as unknown as Scene).korvelChunkTool.dragging)).toEqual([true, false]);
    // The box follows the drawn chunk to its new place.
    await page.waitForTimeout(300);
    const moved = (await page.locator('.studio-chunk-box').boundingBox())!;
    expect(Math.abs(moved.x - (box.x + 100))).toBeLessThanOrEqual(2);
    await page.screenshot({ path: join(shots, `moved-${transform.scale}-${transform.rotation}.png`) });
    await page.close();
  });
});
