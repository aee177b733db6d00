import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { timelineLabSuite } from './timelineLab';

// The timeline panel alone over an editor session (the lab page), in Chromium.

const lab = timelineLabSuite('timeline');

const clip = (id: string, trackId: string, start: number, length: number, extra: Record<string, unknown> = {}) => ({
  id,
  assetId: `asset_${id}`,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
  linkGroupId: null,
  ...extra,
});
const asset = (id: string, type: string) => ({ id: `asset_${id}`, type, name: id, path: `/media/${id}`, durationFrames: 900, durationSeconds: 30 });

/** A small sequence: a linked picture and sound pair, three loose clips on v1 (c and d meet at 300), a marker. */
const SMALL = {
  fps: 30,
  tracks: [{ id: 'v1' }, { id: 'a1' }],
  assets: [asset('pic', 'video'), asset('snd', 'video'), asset('b', 'video'), asset('c', 'video'), asset('d', 'video')],
  clips: [
    clip('pic', 'v1', 0, 60, { linkGroupId: 'pair', assetId: 'asset_pic' }),
    clip('snd', 'a1', 0, 60, { linkGroupId: 'pair', assetId: 'asset_pic' }),
    clip('b', 'v1', 120, 60),
    clip('c', 'v1', 240, 60),
    clip('d', 'v1', 300, 60),
  ],
  markers: [{ id: 'marker_1', frame: 30, label: '開場', color: 'yellow', source: 'user', createdAt: '2026-01-01T00:00:00Z' }],
};

async function open(document: unknown, query = '', size = { width: 1400, height: 700 }): Promise<Page> {
  const page = await lab.browser.context.newPage();
  await page.setViewportSize(size);
  if (document !== undefined) await page.addInitScript((doc) => ((window as unknown as { __timelineLabDocument: unknown }).__timelineLabDocument = doc), document);
  await page.goto(`${lab.server.origin}/${query}`);
  await page.waitForFunction(() => (window as unknown as { __timelineLab?: { ready: boolean } }).__timelineLab?.ready === true);
  await page.waitForSelector('.timeline-clip');
  return page;
}

interface LabState {
  selected: string[];
  playhead: number;
  heights: Record<string, unknown>;
}

function labState(page: Page): Promise<LabState> {
  return page.evaluate(() => {
    const { session } = (
      window as unknown as {
        __timelineLab: { session: { state: { selectedClipIds: string[]; playheadFrame: number; document: { tracks: { id: string; height?: unknown }[] } } } };
      }
    ).__timelineLab;
    return {
      selected: [...session.state.selectedClipIds],
      playhead: session.state.playheadFrame,
      heights: Object.fromEntries(session.state.document.tracks.map((track) => [track.id, track.height ?? null])),
    };
  });
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} is not on screen`);
  return found;
}

describe('timeline panel in a browser', () => {
  it('a 5 × 5 px drag on an empty lane is a click that moves the playhead; 6 × 1 px is a marquee that selects', async () => {
    const page = await open(SMALL);
    const lane = await box(page, '.track-lane[data-track-id="v1"]');
    const b = await box(page, '[data-clip-id="b"]');
    // Between pic (0..60) and b (120..180), snapping is on: the click lands on a frame, not on a clip edge.
    const x = b.x - 40;
    const y = lane.y + lane.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 5, y + 5, { steps: 3 });
    await page.mouse.up();
    let state = await labState(page);
    expect(state.selected).toEqual([]);
    const layer = await box(page, '.timeline-playhead-layer');
    const duration = Number(await page.getAttribute('.track-lane[data-track-id="v1"]', 'data-canvas-duration-frames'));
    expect(state.playhead).toBe(Math.round(((x - layer.x) / layer.width) * duration));

    // From just left of b, 6 px right and 1 px down: it overlaps b alone.
    await page.mouse.move(b.x - 3, y);
    await page.mouse.down();
    await page.mouse.move(b.x + 3, y + 1, { steps: 3 });
    await page.mouse.up();
    state = await labState(page);
    expect(state.selected).toEqual(['b']);

    // A marquee over empty lane touches no block: the selection stays, and the click the browser sends
    // after the drag is swallowed.
    await page.evaluate(() => {
      const scope = window as unknown as { __clicks: number };
      scope.__clicks = 0;
      document.querySelector('.timeline-scroll')!.addEventListener('click', () => (scope.__clicks += 1));
    });
    // (Right of the playhead's grip, which now stands at b.x - 40.)
    await page.mouse.move(b.x - 22, y);
    await page.mouse.down();
    await page.mouse.move(b.x - 8, y + 2, { steps: 3 });
    await page.mouse.up();
    expect((await labState(page)).selected).toEqual(['b']);
    expect(await page.evaluate(() => (window as unknown as { __clicks: number }).__clicks)).toBe(0);
    // The click after that reaches the lane again.
    await page.evaluate(() => document.querySelector<HTMLElement>('.track-lane[data-track-id="v1"]')!.click());
    expect(await page.evaluate(() => (window as unknown as { __clicks: number }).__clicks)).toBe(1);
    expect(state.playhead).not.toBe(Math.round(((b.x - 3 - layer.x) / layer.width) * duration));
    await page.close();
  });

  it('Ctrl-click on a linked pair adds both when only the sound is selected, and a second removes both', async () => {
    const page = await open(SMALL);
    await page.evaluate(() => {
      const { session } = (
        window as unknown as {
          __timelineLab: { session: { state: { selectedClipIds: string[]; selectedClipId: string }; timeline: { context: { services: { changed?: () => void } } } } };
        }
      ).__timelineLab;
      session.state.selectedClipId = 'snd';
      session.state.selectedClipIds = ['snd'];
      session.timeline.context.services.changed?.();
    });
    await page.click('[data-clip-id="pic"]', { modifiers: ['Control'] });
    expect((await labState(page)).selected.sort()).toEqual(['pic', 'snd']);
    expect(await page.getAttribute('[data-clip-id="pic"]', 'data-selected')).toBe('true');
    await page.click('[data-clip-id="pic"]', { modifiers: ['Control'] });
    expect((await labState(page)).selected).toEqual([]);
    await page.close();
  });

  it('a track’s height drag is clamped to 220 and 32 px; a press without movement stores nothing', async () => {
    const page = await open(SMALL);
    const handle = async () => box(page, '.timeline-track[data-track-id="v1"] .timeline-track-resize');
    const drag = async (dy: number) => {
      const at = await handle();
      await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
      await page.mouse.down();
      await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2 + dy, { steps: 4 });
      await page.mouse.up();
    };
    await drag(0);
    expect((await labState(page)).heights.v1).toBeNull();
    await drag(500);
    expect((await labState(page)).heights.v1).toBe(220);
    expect((await box(page, '.timeline-track[data-track-id="v1"]')).height).toBe(220);
    await drag(-400);
    expect((await labState(page)).heights.v1).toBe(32);
    expect(await page.textContent('.timeline-hint')).toBe('V1 狀態已更新。');
    await page.dblclick('.timeline-track[data-track-id="v1"] .timeline-track-resize');
    expect((await labState(page)).heights.v1).toBeNull();
    await page.close();
  });

  it('keeps the marker menu 8 px inside the window and the customise panel inside too', async () => {
    const page = await open(SMALL, '', { width: 900, height: 420 });
    const strip = await box(page, '.timeline-marker-strip');
    const scroll = await box(page, '.timeline-scroll');
    // The strip's visible right end, a few pixels from the window's edge.
    await page.mouse.click(Math.min(strip.x + strip.width, scroll.x + scroll.width) - 4, strip.y + strip.height / 2, { button: 'right' });
    const menu = page.getByRole('menu', { name: '標記選單' });
    await menu.waitFor();
    const placed = await menu.boundingBox();
    expect(placed!.x + placed!.width).toBeLessThanOrEqual(900 - 8 + 0.5);
    expect(placed!.x).toBeGreaterThanOrEqual(8);
    await menu.getByRole('menuitem', { name: '在這裡加標記' }).click();
    expect(await page.locator('.timeline-marker').count()).toBe(2);
    await page.keyboard.press('Escape');

    await page.click('.timeline-toolbar-customise');
    const panel = page.getByRole('dialog', { name: '自訂工具列' });
    await panel.waitFor();
    const rect = await panel.boundingBox();
    expect(rect!.x).toBeGreaterThanOrEqual(8);
    expect(rect!.x + rect!.width).toBeLessThanOrEqual(900 - 8 + 0.5);
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    await page.close();
  });

  it('selects an edit point from its roll handle, and offers single-side trim handles with the single-trim tool', async () => {
    const page = await open(SMALL);
    await page.click('.timeline-roll[data-frame="300"]');
    expect(await page.getAttribute('.timeline-roll[data-frame="300"]', 'aria-label')).toBe('V1 10秒 剪接點 已選取');
    expect(await page.textContent('.timeline-hint')).toBe('已選取 V1 10秒 的剪接點：←／→ 移一格、Shift+←／Shift+→ 移十格（滾動）');
    // A press elsewhere clears it.
    const lane = await box(page, '.track-lane[data-track-id="v1"]');
    await page.mouse.click(lane.x + lane.width - 20, lane.y + lane.height / 2);
    expect(await page.getAttribute('.timeline-roll[data-frame="300"]', 'aria-label')).toBe('V1 10秒 剪接點');

    await page.evaluate(() => {
      const { session } = (window as unknown as { __timelineLab: { session: { view: { tool: string }; timeline: { context: { services: { changed?: () => void } } } } } })
        .__timelineLab;
      session.view.tool = 'single-trim';
      session.timeline.context.services.changed?.();
    });
    expect(await page.locator('.timeline-roll').count()).toBe(0);
    expect(await page.$$eval('.timeline-single-trim', (handles) => handles.map((handle) => handle.getAttribute('aria-label')))).toEqual([
      'V1 frame 300 單邊修剪左側結束點',
      'V1 frame 300 單邊修剪右側開始點',
    ]);
    await page.close();
  });

  it('carries out each zoom request of the session once and reports the zoom back', async () => {
    const page = await open(SMALL);
    const zoomOf = async () => Number(await page.getAttribute('.timeline-content', 'data-pixels-per-second'));
    const request = (what: 'in' | 'out' | 'fit') =>
      page.evaluate((kind) => {
        const { session } = (
          window as unknown as {
            __timelineLab: { session: { transport: { requestTimelineZoomStep(direction: string): void; requestTimelineFit(): void } } };
          }
        ).__timelineLab;
        if (kind === 'fit') session.transport.requestTimelineFit();
        else session.transport.requestTimelineZoomStep(kind);
      }, what);
    const reported = () =>
      page.evaluate(() => (window as unknown as { __timelineLab: { session: { view: { pixelsPerSecond: number } } } }).__timelineLab.session.view.pixelsPerSecond);
    expect(await zoomOf()).toBe(96);
    await request('in');
    await page.waitForFunction(() => document.querySelector('.timeline-content')?.getAttribute('data-pixels-per-second') === '108');
    expect(await reported()).toBe(108);
    // A redraw without a new request changes nothing.
    await page.evaluate(() =>
      (
        window as unknown as { __timelineLab: { session: { timeline: { context: { services: { changed?: () => void } } } } } }
      ).__timelineLab.session.timeline.context.services.changed?.(),
    );
    expect(await zoomOf()).toBe(108);
    // Fit: the sequence (360 frames, 12 s) across the view less 140 px.
    await request('fit');
    const view = await page.$eval('.timeline-scroll', (scroll) => scroll.clientWidth);
    await page.waitForFunction(
      (want) => Math.abs(Number(document.querySelector('.timeline-content')?.getAttribute('data-pixels-per-second')) - want) < 1e-6,
      Math.min(240, Math.max(240, view - 140) / 12),
    );
    await page.close();
  });

  it('follows the playhead off screen, but not within 600 ms of a user scroll', async () => {
    const page = await open(undefined, '?clips=400&seed=6');
    const scrollLeft = () => page.$eval('.timeline-scroll', (scroll) => scroll.scrollLeft);
    const moveTo = (frame: number) =>
      page.evaluate((at) => {
        const { session } = (window as unknown as { __timelineLab: { session: { transport: { handleTimelinePlayheadChange(frame: number): void } } } }).__timelineLab;
        session.transport.handleTimelinePlayheadChange(at);
      }, frame);
    await moveTo(3000);
    await page.waitForFunction(() => document.querySelector('.timeline-scroll')!.scrollLeft > 0);
    const followed = await scrollLeft();
    const playhead = await box(page, '.timeline-playhead');
    const view = await box(page, '.timeline-scroll');
    expect(playhead.x).toBeGreaterThan(view.x + 96);
    expect(playhead.x).toBeLessThan(view.x + view.width - 96);

    // A wheel scroll by the user holds following off for a moment.
    await page.mouse.move(view.x + view.width / 2, view.y + 80);
    await page.mouse.wheel(0, 120);
    await moveTo(6000);
    await page.waitForTimeout(100);
    const held = await scrollLeft();
    expect(Math.abs(held - followed)).toBeLessThan(200);
    await page.waitForTimeout(700);
    await moveTo(6001);
    await page.waitForFunction((before) => document.querySelector('.timeline-scroll')!.scrollLeft > before + 1000, held);
    await page.close();
  });

  it('the readout switches the ruler between seconds and timecode and keeps the choice', async () => {
    const page = await open(SMALL);
    const labels = () => page.$$eval('.timeline-ruler-label', (spans) => spans.slice(0, 4).map((span) => span.textContent));
    expect(await labels()).toEqual(['0秒', '1秒', '2秒', '3秒']);
    expect(await page.textContent('.timeline-ruler-readout')).toBe('0.00秒');
    await page.locator('.timeline-ruler').screenshot({ path: join(lab.shots, 'ruler-seconds.png') });
    await page.dispatchEvent('.timeline-ruler-readout', 'mousedown');
    expect(await labels()).toEqual(['00:00', '00:01', '00:02', '00:03']);
    expect(await page.textContent('.timeline-ruler-readout')).toBe('00:00:00:00');
    expect(await page.evaluate(() => localStorage.getItem('korvel.timeline.timeDisplay'))).toBe('timecode');
    await page.locator('.timeline-ruler').screenshot({ path: join(lab.shots, 'ruler-timecode.png') });
    // The readout toggles the mode without moving the playhead.
    expect((await labState(page)).playhead).toBe(0);
    await page.dispatchEvent('.timeline-ruler-readout', 'mousedown');
    await page.close();
  });

  it('with 5,000 clips draws only the blocks in the visible window and the selected ones', async () => {
    const page = await open(undefined, '?clips=5000&seed=6');
    const drawn = async () =>
      page.$$eval('.timeline-clip', (blocks) =>
        blocks.map((block) => ({
          id: block.getAttribute('data-clip-id')!,
          start: Number(block.getAttribute('data-timeline-start-frame')),
          end: Number(block.getAttribute('data-timeline-end-frame')),
        })),
      );
    const windowOf = async () => (await page.getAttribute('.timeline-content', 'data-visible-window'))!.split('-').map(Number);

    const total = await page.evaluate(
      () => (window as unknown as { __timelineLab: { session: { state: { document: { clips: unknown[] } } } } }).__timelineLab.session.state.document.clips.length,
    );
    expect(total).toBeGreaterThanOrEqual(5000);
    let blocks = await drawn();
    let [start, end] = await windowOf();
    expect(blocks.length).toBeGreaterThan(0);
    expect(blocks.length).toBeLessThan(total / 10);
    for (const block of blocks) expect(block.start <= end && block.end >= start).toBe(true);
    const firstIds = new Set(blocks.map((block) => block.id));

    // Far to the right: another window, other blocks.
    await page.$eval('.timeline-scroll', (scroll) => (scroll.scrollLeft = scroll.scrollWidth / 2));
    await page.waitForFunction((old) => document.querySelector('.timeline-content')?.getAttribute('data-visible-window') !== old, `${start}-${end}`);
    blocks = await drawn();
    [start, end] = await windowOf();
    expect(start).toBeGreaterThan(0);
    for (const block of blocks) expect(block.start <= end && block.end >= start).toBe(true);
    expect(blocks.some((block) => firstIds.has(block.id))).toBe(false);

    // A selected clip far outside the window is still drawn.
    const far = await page.evaluate(() => {
      const { session } = (
        window as unknown as { __timelineLab: { session: { state: { document: { clips: { id: string }[] } }; selection: { handleSelectClip(id: string): void } } } }
      ).__timelineLab;
      const id = session.state.document.clips[0].id;
      session.selection.handleSelectClip(id);
      return id;
    });
    await page.waitForSelector(`[data-clip-id="${far}"]`);
    expect(await page.getAttribute(`[data-clip-id="${far}"]`, 'data-selected')).toBe('true');
    await page.screenshot({ path: join(lab.shots, 'busy-timeline.png') });
    await page.close();
  });
});
