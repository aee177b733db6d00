// The floating workspace in Chromium: the arrangements the page draws and stores, moving a panel,
// merging by title bar and extracting again, and resizing against minimum sizes and snap lines.
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { PANELS } from '../../app/ui/workspace/panels';
import { ONBOARDING_DONE_KEY } from '../../update/ui/model/onboardingState.ts';
import { pagesInBrowser } from './pagesInBrowser';

interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
  z: number;
}

interface Snapshot {
  // The workspace's inner size and its corner in the viewport.
  size: { w: number; h: number };
  origin: { x: number; y: number };
  // Every drawn panel window, relative to the workspace.
  drawn: Record<string, Rect>;
  stored: Record<string, Rect>;
  groups: { id: string; panelIds: string[] }[];
  activePreset: unknown;
}

const MIN_SIZE = Object.fromEntries(PANELS.map((panel) => [panel.id, panel]));

describe('floating workspace in a browser', () => {
  const site = pagesInBrowser();
  const problems: string[] = [];

  afterEach(() => {
    expect(problems.splice(0)).toEqual([]);
  });

  // A tab with empty storage, switched to the floating mode, its panels laid out by the reset button.
  async function openFloating(width: number, height: number): Promise<Page> {
    const page = await site.context.newPage();
    await page.setViewportSize({ width, height });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.addInitScript((onboardingDone) => {
      if (sessionStorage.getItem('floating-test-seeded')) return;
      sessionStorage.setItem('floating-test-seeded', '1');
      localStorage.clear();
      localStorage.setItem('korvel-window-preferences-v1', JSON.stringify({ layoutMode: 'floating' }));
      // Clearing took the harness's "onboarding seen" too; without it the welcome opens over the panels.
      localStorage.setItem(onboardingDone, '1');
    }, ONBOARDING_DONE_KEY);
    await page.goto(`${site.origin}/`, { waitUntil: 'load' });
    await page.locator('.floating-workspace > .floating-panel').first().waitFor({ state: 'visible', timeout: 10_000 });
    await page.locator('.floating-panel[data-panel-id="media-bin"] .floating-panel-reset').click();
    return page;
  }

  // The monitor's workspace layout popover, opened when it is not. At small sizes the centred marker
  // index lies over the monitor's header, so its controls are clicked where they are, not under the pointer.
  async function openLayoutPopover(page: Page): Promise<void> {
    if ((await page.locator('.workspace-layout-popover').count()) === 0) await page.locator('.workspace-layout-button').evaluate((button: HTMLElement) => button.click());
    await page.locator('.workspace-layout-popover').waitFor({ state: 'visible', timeout: 10_000 });
  }

  async function choosePreset(page: Page, id: string): Promise<void> {
    await openLayoutPopover(page);
    await page.locator(`.workspace-layout-item[data-preset-id="${id}"]`).evaluate((item: HTMLElement) => item.click());
  }

  function snapshot(page: Page): Promise<Snapshot> {
    return page.evaluate(() => {
      const workspace = document.querySelector<HTMLElement>('.floating-workspace')!;
      const box = workspace.getBoundingClientRect();
      const drawn: Record<string, Rect> = {};
      for (const frame of workspace.querySelectorAll<HTMLElement>(':scope > .floating-panel')) {
        const r = frame.getBoundingClientRect();
        drawn[frame.dataset.panelId!] = {
          x: Math.round(r.left - box.left),
          y: Math.round(r.top - box.top),
          w: Math.round(r.width),
          h: Math.round(r.height),
          z: Number(getComputedStyle(frame).zIndex),
        };
      }
      const read = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');
      return {
        size: { w: workspace.clientWidth, h: workspace.clientHeight },
        origin: { x: box.left, y: box.top },
        drawn,
        stored: read('floating-workspace-layout-v4'),
        groups: read('floating-workspace-tab-groups-v1') ?? [],
        activePreset: read('workspace-layout-active-preset-v1'),
      };
    });
  }

  // What the page draws is what it stored, and every panel is inside the workspace at no less than its
  // minimum size.
  function expectDrawnAsStored(shot: Snapshot) {
    expect(Object.keys(shot.drawn).length).toBeGreaterThan(0);
    for (const [id, drawn] of Object.entries(shot.drawn)) {
      const stored = shot.stored[id];
      expect({ id, ...drawn }).toEqual({ id, x: Math.round(stored.x), y: Math.round(stored.y), w: Math.round(stored.w), h: Math.round(stored.h), z: stored.z });
      expect(drawn.x).toBeGreaterThanOrEqual(0);
      expect(drawn.y).toBeGreaterThanOrEqual(0);
      expect(drawn.x + drawn.w).toBeLessThanOrEqual(shot.size.w);
      expect(drawn.y + drawn.h).toBeLessThanOrEqual(shot.size.h);
      expect(drawn.w).toBeGreaterThanOrEqual(Math.min(MIN_SIZE[id].minW, shot.size.w));
      expect(drawn.h).toBeGreaterThanOrEqual(Math.min(MIN_SIZE[id].minH, shot.size.h));
    }
  }

  async function drag(page: Page, from: { x: number; y: number }, by: { x: number; y: number }, beforeRelease?: () => Promise<void>) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + by.x, from.y + by.y, { steps: 8 });
    await beforeRelease?.();
    await page.mouse.up();
  }

  function centreOf(box: { x: number; y: number; width: number; height: number } | null) {
    expect(box).not.toBeNull();
    return { x: box!.x + box!.width / 2, y: box!.y + box!.height / 2 };
  }

  it.each([
    [1600, 900],
    [1200, 700],
  ])('resets to the horizontal arrangement at %i×%i and draws what it stores', async (width, height) => {
    const page = await openFloating(width, height);
    const shot = await snapshot(page);
    expectDrawnAsStored(shot);
    const { w: W } = shot.size;
    const s = shot.stored;
    // Hand-checked structure: margins and gaps of 12; the left column about 21.5 % of the width; the
    // monitor and the inspector next to it; the timeline and the API panel below, 12 from the right.
    // (Columns narrower than a panel's minimum grow to it, so only unclamped edges are compared.)
    expect([s['media-bin'].x, s['media-bin'].y, s['program-monitor'].y, s['inspector-panel'].y]).toEqual([12, 12, 12, 12]);
    expect(Math.abs(s['program-monitor'].x - 24 - 0.215 * W)).toBeLessThanOrEqual(0.5);
    expect(s['inspector-panel'].x).toBe(s['program-monitor'].x + s['program-monitor'].w + 12);
    expect(s['timeline-panel'].x).toBe(12);
    expect(s['timeline-panel'].y).toBe(s['inspector-panel'].y + s['inspector-panel'].h + 12);
    expect(s['side-workspace'].x + s['side-workspace'].w).toBe(W - 12);
    expect(s['side-workspace'].x).toBe(s['timeline-panel'].x + s['timeline-panel'].w + 12);
    expect(s['program-monitor'].w).toBeGreaterThanOrEqual(320);
    expect(s['timeline-panel'].w).toBeGreaterThanOrEqual(420);
    // Resetting shows every panel, the marker index centred.
    expect(Object.keys(shot.drawn)).toHaveLength(10);
    const marker = s['marker-index-panel'];
    expect(Math.abs(marker.x + marker.w / 2 - W / 2)).toBeLessThanOrEqual(0.5);
    await page.close();
  });

  it.each([
    [1600, 900],
    [1200, 700],
  ])('applies the vertical and 16:9 arrangements from the layout picker at %i×%i', async (width, height) => {
    const page = await openFloating(width, height);
    await choosePreset(page, 'vertical');
    let shot = await snapshot(page);
    expectDrawnAsStored(shot);
    expect(shot.activePreset).toBe('vertical');
    let s = shot.stored;
    const { w: W, h: H } = shot.size;
    // A full-height monitor on the left, about 62 % of the inner width; the column to its right.
    expect(s['program-monitor']).toMatchObject({ x: 12, y: 12, h: H - 24 });
    expect(Math.abs(s['program-monitor'].w - 0.62 * (W - 36))).toBeLessThanOrEqual(0.5);
    for (const id of ['media-bin', 'timeline-panel', 'inspector-panel', 'side-workspace', 'export-panel']) {
      expect(s[id].x).toBe(24 + s['program-monitor'].w);
    }
    expect(s['media-bin'].y).toBe(12);
    expect(s['inspector-panel'].y).toBeGreaterThan(s['timeline-panel'].y);
    expect(s['export-panel'].y).toBeGreaterThan(s['side-workspace'].y);

    await choosePreset(page, 'sixteen-nine');
    shot = await snapshot(page);
    expectDrawnAsStored(shot);
    expect(shot.activePreset).toBe('sixteen-nine');
    s = shot.stored;
    // A whole-unit 16:9 monitor; the timeline across the bottom; the left column at x 12, one width.
    expect(s['program-monitor'].w % 16).toBe(0);
    expect(s['program-monitor'].w / 16).toBe(s['program-monitor'].h / 9);
    expect(s['timeline-panel']).toMatchObject({ x: 12, w: W - 24 });
    expect(s['timeline-panel'].y + s['timeline-panel'].h).toBe(H);
    for (const id of ['media-bin', 'inspector-panel', 'text-style-panel', 'text-motion-panel', 'side-workspace', 'export-panel']) {
      expect([s[id].x, s[id].w]).toEqual([12, Math.max(s['media-bin'].w, MIN_SIZE[id].minW)]);
    }
    expect(s['program-monitor'].x).toBeGreaterThan(s['media-bin'].x + s['media-bin'].w);
    await page.close();
  });

  it('keeps a moved panel across a reload and scales the layout with the window without storing it', async () => {
    const page = await openFloating(1600, 900);
    let shot = await snapshot(page);
    const box = await page.locator('.floating-panel[data-panel-id="side-workspace"] .floating-panel-titlebar').boundingBox();
    await drag(page, { x: box!.x + 60, y: box!.y + 14 }, { x: -200, y: 30 });
    const moved = (await snapshot(page)).stored;
    expect(moved['side-workspace'].x).toBe(shot.stored['side-workspace'].x - 200);

    await page.reload({ waitUntil: 'load' });
    await page.locator('.floating-workspace > .floating-panel').first().waitFor({ state: 'visible', timeout: 10_000 });
    shot = await snapshot(page);
    expect(shot.stored).toEqual(moved);
    expectDrawnAsStored(shot);

    const before = shot.size;
    const unscaledX = shot.drawn['side-workspace'].x;
    await page.setViewportSize({ width: 1200, height: 700 });
    // The page measures the workspace once per frame after it changes size.
    await expect.poll(async () => (await snapshot(page)).drawn['side-workspace'].x).not.toBe(unscaledX);
    shot = await snapshot(page);
    const sx = shot.size.w / before.w;
    const sy = shot.size.h / before.h;
    // Positions scale with the workspace (within a pixel of rounding); nothing new is stored.
    expect(shot.stored).toEqual(moved);
    expect(Math.abs(shot.drawn['side-workspace'].x - moved['side-workspace'].x * sx)).toBeLessThanOrEqual(1);
    expect(Math.abs(shot.drawn['side-workspace'].y - moved['side-workspace'].y * sy)).toBeLessThanOrEqual(1);
    for (const [id, drawn] of Object.entries(shot.drawn)) {
      expect(drawn.x + drawn.w, id).toBeLessThanOrEqual(shot.size.w);
      expect(drawn.y + drawn.h, id).toBeLessThanOrEqual(shot.size.h);
    }
    await page.close();
  });

  it('saves custom layouts: a repeated name is numbered, one applies again, an eleventh asks first', async () => {
    const page = await openFloating(1600, 900);
    const name = page.locator('.workspace-layout-save input');
    const storedNames = () =>
      page.evaluate(() => (JSON.parse(localStorage.getItem('workspace-layout-custom-presets-v1') ?? '[]') as { name: string }[]).map((p) => p.name));
    // Saves under `text`; `taken` says when the page has acted on it (by default: the stored list changed).
    const saveAs = async (text: string, taken?: () => boolean) => {
      const before = JSON.stringify(await storedNames());
      const acted = async () => (taken ? taken() : JSON.stringify(await storedNames()) !== before);
      await openLayoutPopover(page);
      await name.fill(text);
      // Enter saves from the popover's field.
      await name.press('Enter');
      // A save typed while the popover still redraws after the one before is at times not taken in
      // this Chromium (the field loses its words or the key): the name is typed and saved once more.
      const deadline = Date.now() + 3000;
      while (!(await acted()) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
      if (!(await acted())) {
        await name.fill(text);
        await name.press('Enter');
      }
      await expect.poll(acted).toBe(true);
    };

    const box = await page.locator('.floating-panel[data-panel-id="timeline-panel"] .floating-panel-titlebar').boundingBox();
    await drag(page, { x: box!.x + 200, y: box!.y + 14 }, { x: 30, y: -40 });
    const moved = (await snapshot(page)).stored['timeline-panel'];
    await saveAs('A');
    await saveAs('A');
    expect(await storedNames()).toEqual(['A', 'A 2']);

    // Back to the default, then the saved layout again from the picker (saved at this very size).
    await page.locator('.floating-panel[data-panel-id="media-bin"] .floating-panel-reset').click();
    expect((await snapshot(page)).stored['timeline-panel']).not.toEqual(moved);
    await openLayoutPopover(page);
    await page.locator('.workspace-layout-saved .workspace-layout-item', { hasText: /^A$/ }).evaluate((item: HTMLElement) => item.click());
    const shot = await snapshot(page);
    expect(shot.stored['timeline-panel']).toEqual(moved);
    expect(shot.activePreset).toMatch(/^custom-\d+$/);

    for (let n = 3; n <= 10; n += 1) await saveAs(`P${n}`);
    const ten = await storedNames();
    expect(ten).toHaveLength(10);

    // An eleventh: the page asks, naming the oldest; "no" keeps all ten.
    const asked: string[] = [];
    page.once('dialog', (dialog) => {
      asked.push(dialog.message());
      void dialog.dismiss();
    });
    await saveAs('Eleven', () => asked.length > 0);
    expect(asked).toHaveLength(1);
    expect(asked[0]).toContain('「A」');
    expect(await storedNames()).toEqual(ten);

    page.once('dialog', (dialog) => void dialog.accept());
    await saveAs('Eleven');
    expect(await storedNames()).toEqual([...ten.slice(1), 'Eleven']);
    await page.close();
  });

  it('moves a panel by its title bar, merges it into another by title bar, switches tabs and extracts it', async () => {
    const page = await openFloating(1600, 900);
    let shot = await snapshot(page);
    const at = (id: string, dx: number, dy: number) => ({
      x: shot.origin.x + shot.drawn[id].x + dx,
      y: shot.origin.y + shot.drawn[id].y + dy,
    });

    // Dropped away from every title bar: only a move.
    const timeline = shot.stored['timeline-panel'];
    await drag(page, at('timeline-panel', 200, 14), { x: 40, y: -20 });
    shot = await snapshot(page);
    expect(shot.stored['timeline-panel']).toMatchObject({ x: timeline.x + 40, y: timeline.y - 20, w: timeline.w, h: timeline.h });
    expect(shot.groups).toEqual([]);

    // The media bin's title bar dropped on the monitor's: the monitor lights up while the pointer is
    // there, and on release the two become one window showing the media bin.
    const monitor = shot.stored['program-monitor'];
    const from = at('media-bin', 150, 14);
    const to = at('program-monitor', 30, 14);
    await drag(page, from, { x: to.x - from.x, y: to.y - from.y }, async () => {
      expect(await page.locator('.floating-panel.floating-panel-merge-target').getAttribute('data-panel-id')).toBe('program-monitor');
      expect(await page.locator('.floating-panel.floating-panel-dragging').getAttribute('data-panel-id')).toBe('media-bin');
    });
    shot = await snapshot(page);
    expect(shot.groups).toEqual([{ id: expect.stringMatching(/^tg_[0-9a-z]+_\d+$/), panelIds: ['program-monitor', 'media-bin'] }]);
    expect(await page.locator('.floating-panel-merge-target').count()).toBe(0);
    const frame = (id: string) => page.locator(`.floating-panel[data-panel-id="${id}"]`);
    // Both drawn where the monitor was; the media bin on top, the only one with content.
    for (const id of ['program-monitor', 'media-bin']) {
      expect(shot.drawn[id]).toMatchObject({ x: monitor.x, y: monitor.y, w: monitor.w, h: monitor.h });
    }
    expect(shot.drawn['media-bin'].z).toBe(shot.drawn['program-monitor'].z + 1);
    expect(await frame('media-bin').locator('.floating-panel-body > *').count()).toBe(1);
    expect(await frame('program-monitor').locator('.floating-panel-body > *').count()).toBe(0);
    const tabs = frame('media-bin').locator('.floating-panel-tab');
    expect(await tabs.evaluateAll((els) => els.map((el) => [el.textContent, el.getAttribute('title'), el.classList.contains('active')]))).toEqual([
      ['預覽↗', '預覽（點擊切換）', false],
      ['素材庫↗', '素材庫（點擊切換）', true],
    ]);
    expect(await frame('media-bin').locator('.floating-panel-tab-extract').nth(1).getAttribute('title')).toBe('把「素材庫」分離成獨立視窗');

    // Choosing the other tab shows the monitor instead.
    await tabs.nth(0).click();
    expect(await frame('program-monitor').locator('.floating-panel-body > *').count()).toBe(1);
    expect(await frame('media-bin').locator('.floating-panel-body > *').count()).toBe(0);
    shot = await snapshot(page);
    expect(shot.drawn['program-monitor'].z).toBe(shot.drawn['media-bin'].z + 1);

    // After a reload the group is still there; the chosen tab is not kept, the first one shows.
    await frame('program-monitor').locator('.floating-panel-tab').nth(1).click();
    expect(await frame('media-bin').locator('.floating-panel-body > *').count()).toBe(1);
    await page.reload({ waitUntil: 'load' });
    await frame('media-bin').locator('.floating-panel-tab').first().waitFor({ state: 'visible', timeout: 10_000 });
    expect(await frame('program-monitor').locator('.floating-panel-body > *').count()).toBe(1);
    expect(await frame('media-bin').locator('.floating-panel-body > *').count()).toBe(0);
    expect((await snapshot(page)).groups).toHaveLength(1);

    // ↗ on the media bin's tab: the group dissolves and the media bin stands 24 px below and right of it,
    // above it.
    await frame('program-monitor').locator('.floating-panel-tab-extract').nth(1).click();
    shot = await snapshot(page);
    expect(shot.groups).toEqual([]);
    expect(shot.stored['media-bin']).toMatchObject({ x: monitor.x + 24, y: monitor.y + 24, w: monitor.w, h: monitor.h });
    expect(shot.drawn['media-bin'].z).toBeGreaterThan(shot.drawn['program-monitor'].z);
    expect(await page.locator('.floating-panel-tab').count()).toBe(0);
    expectDrawnAsStored(shot);

    // ✕ hides a panel; it is no longer drawn.
    const close = frame('export-panel').locator('.floating-panel-close');
    expect(await close.getAttribute('title')).toBe('關閉輸出（Window 選單可再開啟）');
    await close.click();
    expect(await frame('export-panel').count()).toBe(0);
    await page.close();
  });

  it('snaps an edge near another panel and stops a resize at the minimum size', async () => {
    const page = await openFloating(1600, 900);
    let shot = await snapshot(page);
    const media = shot.stored['media-bin'];
    const monitor = shot.stored['program-monitor'];
    const handle = (edge: string) => page.locator(`.floating-panel[data-panel-id="media-bin"] .floating-panel-resize-${edge}`);

    // The east edge brought within 10 px of the monitor's left edge (12 px away at the start) snaps onto
    // it and shows a guide line there while dragging; the line goes away on release.
    await drag(page, centreOf(await handle('e').boundingBox()), { x: 6, y: 0 }, async () => {
      const lines = page.locator('.floating-snap-line-v');
      expect(await lines.count()).toBe(1);
      expect(await lines.evaluate((el) => (el as HTMLElement).style.left)).toBe(`${monitor.x}px`);
    });
    shot = await snapshot(page);
    expect(shot.stored['media-bin']).toMatchObject({ x: media.x, w: monitor.x - media.x });
    expect(await page.locator('.floating-snap-line').count()).toBe(0);

    // With every other panel closed only the workspace's borders could snap.
    const others = page.locator('.floating-panel:not([data-panel-id="media-bin"]) .floating-panel-close');
    while ((await others.count()) > 0) await others.first().evaluate((button) => (button as HTMLButtonElement).click());
    expect(await page.locator('.floating-panel').count()).toBe(1);

    // The east edge dragged 400 px left: the media bin stays 280 wide.
    await drag(page, centreOf(await handle('e').boundingBox()), { x: -400, y: 0 });
    shot = await snapshot(page);
    expect(shot.stored['media-bin']).toMatchObject({ x: media.x, y: media.y, w: 280, h: media.h });

    // The south-east corner dragged far up and left: 280 × 200, its minimum.
    await drag(page, centreOf(await handle('se').boundingBox()), { x: -600, y: -900 });
    shot = await snapshot(page);
    expect(shot.stored['media-bin']).toMatchObject({ x: media.x, y: media.y, w: 280, h: 200 });

    // The north-west corner dragged far down and right: the opposite corner stays put.
    await drag(page, centreOf(await handle('nw').boundingBox()), { x: 700, y: 700 });
    shot = await snapshot(page);
    expect(shot.stored['media-bin']).toMatchObject({ x: media.x, y: media.y, w: 280, h: 200 });
    expectDrawnAsStored(shot);
    await page.close();
  });
});
