import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { timelineLabSuite } from './timelineLab';

// Clip drags, trims and the hint bar on the timeline lab page, driven by scripted pointer runs.

const lab = timelineLabSuite('timeline-drag');

const clip = (id: string, trackId: string, start: number, length: number, extra: Record<string, unknown> = {}) => ({
  id,
  assetId: `asset_${id}`,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 100,
  sourceOutFrame: 100 + length,
  label: id,
  source: 'user',
  linkGroupId: null,
  ...extra,
});
const asset = (id: string) => ({ id: `asset_${id}`, type: 'video', name: id, path: `/media/${id}.mp4`, durationFrames: 900, durationSeconds: 30 });

/** v2: title t; v1: a, b (b and c apart), c and d meeting at 300. */
const DOC = {
  fps: 30,
  tracks: [{ id: 'v2' }, { id: 'v1' }, { id: 'a1' }],
  assets: ['a', 'b', 'c', 'd'].map(asset),
  clips: [
    clip('a', 'v1', 0, 60),
    clip('b', 'v1', 120, 60),
    clip('c', 'v1', 240, 60),
    clip('d', 'v1', 300, 60),
    clip('t', 'v2', 400, 60, { text: '標題', assetId: 'asset_a' }),
  ],
};

async function open(): Promise<Page> {
  const page = await lab.browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 700 });
  await page.addInitScript((doc) => ((window as unknown as { __timelineLabDocument: unknown }).__timelineLabDocument = doc), DOC);
  await page.goto(`${lab.server.origin}/`);
  await page.waitForFunction(() => (window as unknown as { __timelineLab?: { ready: boolean } }).__timelineLab?.ready === true);
  await page.waitForSelector('.timeline-clip');
  // Snapping off: the frames follow the pointer exactly.
  await page.evaluate(() => {
    const { session } = (window as unknown as { __timelineLab: { session: { view: { snapEnabled: boolean } } } }).__timelineLab;
    session.view.snapEnabled = false;
  });
  return page;
}

interface Placed {
  start: number;
  end: number;
  track: string;
}

function state(page: Page): Promise<{ undo: number; clips: Record<string, Placed> }> {
  return page.evaluate(() => {
    type Doc = { clips: { id: string; trackId: string; timelineStartFrame: number; sourceInFrame: number; sourceOutFrame: number }[] };
    const { session } = (window as unknown as { __timelineLab: { session: { state: { document: Doc; history: { past: unknown[] } } } } }).__timelineLab;
    const clips: Record<string, Placed> = {};
    for (const one of session.state.document.clips) {
      clips[one.id] = { start: one.timelineStartFrame, end: one.timelineStartFrame + (one.sourceOutFrame - one.sourceInFrame), track: one.trackId };
    }
    return { undo: session.state.history.past.length, clips };
  });
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} is not on screen`);
  return found;
}

/** Pixels a frame takes on the lanes. */
async function pixelsPerFrame(page: Page): Promise<number> {
  const lane = await box(page, '.track-lane[data-track-id="v1"]');
  const duration = Number(await page.getAttribute('.track-lane[data-track-id="v1"]', 'data-canvas-duration-frames'));
  return lane.width / duration;
}

const hint = (page: Page) => page.textContent('.timeline-hint');

describe('clip drags in a browser', () => {
  it('a 3 px move commits nothing; 17 px up keeps the track and 18 px up changes it; each drag is one undo entry', async () => {
    const page = await open();
    const c = await box(page, '[data-clip-id="c"]');
    // Pressed 5 px below the top of the v1 row, so 17 and 18 px up both point at v2.
    const x = c.x + c.width / 2;
    const y = c.y + 5;
    const drag = async (dx: number, dy: number) => {
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx, y + dy, { steps: 4 });
      await page.mouse.up();
    };
    await drag(3, 0);
    expect(await state(page)).toMatchObject({ undo: 0, clips: { c: { start: 240, track: 'v1' } } });

    const f = await pixelsPerFrame(page);
    await drag(Math.round(10 * f) + 0.4, -17);
    let now = await state(page);
    expect(now.undo).toBe(1);
    expect(now.clips.c.track).toBe('v1');
    const moved = now.clips.c.start;
    expect(Math.abs(moved - 250)).toBeLessThanOrEqual(1);

    const c2 = await box(page, '[data-clip-id="c"]');
    await page.mouse.move(c2.x + c2.width / 2, c2.y + 5);
    await page.mouse.down();
    await page.mouse.move(c2.x + c2.width / 2, c2.y + 5 - 18, { steps: 4 });
    await page.screenshot({ path: join(lab.shots, 'move-to-v2.png') });
    await page.mouse.up();
    now = await state(page);
    expect(now.undo).toBe(2);
    expect(now.clips.c).toMatchObject({ track: 'v2', start: moved });

    // Undo takes back exactly one drag.
    await page.evaluate(() => (window as unknown as { __timelineLab: { session: { timeline: { handleUndo(): void } } } }).__timelineLab.session.timeline.handleUndo());
    expect((await state(page)).clips.c).toMatchObject({ track: 'v1', start: moved });
    await page.close();
  });

  it('Shift in the middle of an edge drag switches to a ripple and back; Escape cancels with its message', async () => {
    const page = await open();
    const f = await pixelsPerFrame(page);
    const handle = await box(page, '[data-clip-id="b"] .timeline-clip-trim.is-end');
    const x = handle.x + handle.width / 2;
    const y = handle.y + handle.height / 2;
    const previewStart = (id: string) => page.getAttribute(`[data-clip-id="${id}"]`, 'data-timeline-start-frame').then(Number);
    const previewEnd = (id: string) => page.getAttribute(`[data-clip-id="${id}"]`, 'data-timeline-end-frame').then(Number);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 30 * f, y, { steps: 5 });
    await expect.poll(() => previewEnd('b')).toBeGreaterThan(200);
    expect(await previewStart('c')).toBe(240);

    await page.keyboard.down('Shift');
    await expect.poll(() => previewStart('c')).toBeGreaterThan(260);
    await expect.poll(() => page.locator('.timeline-drag-readout').textContent()).toContain('波紋：結尾加長');
    await page.screenshot({ path: join(lab.shots, 'shift-ripple.png') });
    await page.keyboard.up('Shift');
    await expect.poll(() => previewStart('c')).toBe(240);

    // The editor's key map leaves keys to the drag while it lasts.
    expect(await page.getAttribute('.timeline-panel', 'data-editor-keyboard-scope')).toBe('local');
    await page.keyboard.press('Escape');
    await expect.poll(() => hint(page)).toBe('已取消拖曳。');
    expect(await page.getAttribute('.timeline-panel', 'data-editor-keyboard-scope')).toBeNull();
    expect(await page.textContent('.timeline-announcement')).toBe('已取消拖曳。');
    await page.mouse.up();
    expect(await state(page)).toMatchObject({ undo: 0, clips: { b: { end: 180 }, c: { start: 240 } } });
    expect(await previewEnd('b')).toBe(180);

    // The same drag released with Shift held commits the ripple as one step. (The announcement line
    // above the tracks now shows the message, so the handle is measured again.)
    const again = await box(page, '[data-clip-id="b"] .timeline-clip-trim.is-end');
    await page.mouse.move(again.x + again.width / 2, again.y + again.height / 2);
    await page.mouse.down();
    await page.keyboard.down('Shift');
    await page.mouse.move(again.x + again.width / 2 + 30 * f, again.y + again.height / 2, { steps: 5 });
    await page.mouse.up();
    await page.keyboard.up('Shift');
    const after = await state(page);
    expect(after.undo).toBe(1);
    expect(after.clips.c.start - 240).toBe(after.clips.b.end - 180);
    expect(after.clips.c.start).toBeGreaterThan(260);
    await page.close();
  });

  it('the ripple tool trims with the hint bar explaining the edge, and the mouse guide opens from the bar', async () => {
    const page = await open();
    const f = await pixelsPerFrame(page);
    await page.evaluate(() => {
      const { session } = (window as unknown as { __timelineLab: { session: { view: { tool: string }; timeline: { context: { services: { changed?: () => void } } } } } })
        .__timelineLab;
      session.view.tool = 'ripple';
      session.timeline.context.services.changed?.();
    });
    const handle = await box(page, '[data-clip-id="c"] .timeline-clip-trim.is-start');
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await expect.poll(() => hint(page)).toContain('波紋修剪「c」的開頭');
    await page.mouse.down();
    await page.mouse.move(handle.x + handle.width / 2 + 20 * f, handle.y + handle.height / 2, { steps: 4 });
    await expect.poll(() => page.locator('.timeline-ripple-ghost').count()).toBe(1);
    await page.screenshot({ path: join(lab.shots, 'ripple-tool.png') });
    await page.mouse.up();
    const after = await state(page);
    expect(after.undo).toBe(1);
    // c keeps its start and gets shorter; d closes up behind it.
    expect(after.clips.c.start).toBe(240);
    expect(after.clips.d.start).toBe(after.clips.c.end);
    expect(after.clips.d.start).toBeLessThan(300);

    await page.click('.timeline-hint-guide-button');
    const guide = page.getByRole('dialog', { name: '時間軸滑鼠操作說明' });
    await guide.waitFor();
    await page.screenshot({ path: join(lab.shots, 'mouse-guide.png') });
    await page.keyboard.press('Escape');
    await guide.waitFor({ state: 'detached' });
    await page.close();
  });
  it('the hint bar follows Shift on an edge at once, and a window blur clears the held keys', async () => {
    const page = await open();
    const handle = await box(page, '[data-clip-id="b"] .timeline-clip-trim.is-end');
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await expect.poll(() => hint(page)).toContain('拖：修剪「b」的結尾');
    await page.keyboard.down('Shift');
    await expect.poll(() => hint(page)).toContain('波紋修剪「b」的結尾：後面的片段（每條軌）一起前移／後推');
    expect(await page.getAttribute('.timeline-hint-bar', 'class')).toContain('is-ripple');
    expect(await hint(page)).toContain('放開 Shift＝只修這一段');
    expect(await page.getAttribute('.timeline-panel', 'data-mods')).toBe('shift');
    await page.screenshot({ path: join(lab.shots, 'hint-shift-edge.png') });
    await page.keyboard.up('Shift');
    await expect.poll(() => hint(page)).toContain('拖：修剪「b」的結尾');
    await page.keyboard.down('Shift');
    await expect.poll(() => page.getAttribute('.timeline-panel', 'data-mods')).toBe('shift');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await expect.poll(() => page.getAttribute('.timeline-panel', 'data-mods')).toBe('');
    await page.keyboard.up('Shift');
    await page.close();
  });
});
