import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { timelineLabSuite } from './timelineLab';

// The timeline's right-click menus and source drops on the lab page (the panel over an editor
// session), in Chromium: real right clicks, the menus' items, and source material released over lanes.

const lab = timelineLabSuite('timeline');

const clip = (id: string, trackId: string, start: number, length: number, extra: Record<string, unknown> = {}) => ({
  id,
  assetId: 'asset_cam',
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
  linkGroupId: null,
  ...extra,
});

const DOCUMENT = {
  fps: 30,
  tracks: [{ id: 'v2' }, { id: 'v1' }, { id: 'a1' }],
  assets: [
    { id: 'asset_cam', type: 'video', name: 'cam.mp4', path: '/media/cam.mp4', durationFrames: 900, audioStreams: 1 },
    { id: 'asset_pic', type: 'image', name: 'pic.png', path: '/media/pic.png', durationFrames: 150 },
    { id: 'asset_song', type: 'audio', name: 'song.wav', path: '/media/song.wav', durationFrames: 900 },
    { id: 'asset_take2', type: 'video', name: 'take2.mp4', path: '/media/take2.mp4', durationFrames: 30 },
  ],
  clips: [
    clip('pic', 'v1', 0, 60, { linkGroupId: 'pair', label: '開場' }),
    clip('snd', 'a1', 0, 60, { linkGroupId: 'pair' }),
    clip('next', 'v1', 150, 60),
    clip('top', 'v2', 300, 60),
    clip('tight', 'v2', 380, 30),
  ],
  markers: [],
};

interface LabClip {
  id: string;
  trackId: string;
  assetId: string;
  timelineStartFrame: number;
  speed?: number;
}

interface LabState {
  clips: LabClip[];
  tracks: string[];
  selected: string[];
  undo: number;
  status: [string, string];
}

async function open(): Promise<Page> {
  const page = await lab.browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 700 });
  await page.addInitScript((doc) => {
    const scope = window as unknown as { __timelineLabDocument: unknown; __labStatus: [string, string] };
    scope.__timelineLabDocument = doc;
    scope.__labStatus = ['idle', ''];
  }, DOCUMENT);
  await page.goto(`${lab.server.origin}/`);
  await page.waitForFunction(() => (window as unknown as { __timelineLab?: { ready: boolean } }).__timelineLab?.ready === true);
  await page.waitForSelector('.timeline-clip');
  // Keep the last status message the session reported (the lab has no status line).
  await page.evaluate(() => {
    type Scope = {
      __timelineLab: { session: { state: { statusTone: string; statusMessage: string }; subscribe: (listener: () => void) => () => void } };
      __labStatus: [string, string];
    };
    const scope = window as unknown as Scope;
    const { session } = scope.__timelineLab;
    // Every change of the session, not only timeline edits, can carry a status message.
    session.subscribe(() => {
      if (session.state.statusMessage !== '') scope.__labStatus = [session.state.statusTone, session.state.statusMessage];
    });
  });
  return page;
}

function labState(page: Page): Promise<LabState> {
  return page.evaluate(() => {
    type Session = {
      state: { selectedClipIds: string[]; history: { past: unknown[] }; document: { clips: LabClip[]; tracks: { id: string }[] } };
    };
    const scope = window as unknown as { __timelineLab: { session: Session }; __labStatus: [string, string] };
    const { state } = scope.__timelineLab.session;
    return {
      clips: state.document.clips.map(({ id, trackId, assetId, timelineStartFrame, speed }) => ({ id, trackId, assetId, timelineStartFrame, speed })),
      tracks: state.document.tracks.map((track) => track.id),
      selected: [...state.selectedClipIds].sort(),
      undo: state.history.past.length,
      status: scope.__labStatus,
    };
  });
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} is not on screen`);
  return found;
}

/** A point over a lane at a fraction of the lane's frames. */
async function laneAt(page: Page, trackId: string, frame: number) {
  const lane = await box(page, `.track-lane[data-track-id="${trackId}"]`);
  const duration = Number(await page.getAttribute(`.track-lane[data-track-id="${trackId}"]`, 'data-canvas-duration-frames'));
  return { x: lane.x + (frame / duration) * lane.width, y: lane.y + lane.height / 2 };
}

describe('timeline menus in a browser', () => {
  it('a right click on an unselected linked clip selects the pair; 0.5x slows both in one undo step; a slower clip that would hit the next is refused', async () => {
    const page = await open();
    const block = await box(page, '[data-clip-id="pic"]');
    await page.mouse.click(block.x + block.width / 2, block.y + block.height / 2, { button: 'right' });
    const menu = page.getByRole('menu', { name: '開場 片段選單' });
    await menu.waitFor();
    expect((await labState(page)).selected).toEqual(['pic', 'snd']);
    await expect(menu.getByRole('menuitem', { name: /取消影音連結/u }).count()).resolves.toBe(1);
    await expect(menu.getByRole('menuitem', { name: /影音分離/u }).count()).resolves.toBe(0);
    await page.screenshot({ path: join(lab.shots, 'timeline-clip-menu.png') });

    await menu.getByRole('menuitemradio', { name: '0.5x' }).click();
    let state = await labState(page);
    expect(state.clips.filter((entry) => entry.id === 'pic' || entry.id === 'snd').map((entry) => entry.speed)).toEqual([0.5, 0.5]);
    expect(state.status).toEqual(['success', '速度改成 0.5x（畫面和聲音一起）。']);
    expect(state.undo).toBe(1);
    expect(await menu.count()).toBe(0);

    // "top" (300..360) at 0.5x would last to 420 and run into "tight" at 380: refused, nothing changes.
    const top = await box(page, '[data-clip-id="top"]');
    await page.mouse.click(top.x + top.width / 2, top.y + top.height / 2, { button: 'right' });
    await page.getByRole('menu', { name: 'top 片段選單' }).getByRole('menuitemradio', { name: '0.5x' }).click();
    state = await labState(page);
    expect(state.clips.find((entry) => entry.id === 'top')?.speed).toBeUndefined();
    expect(state.status).toEqual(['error', '這裡會碰到同一軌的「tight」，所以沒有移動。']);
    expect(state.undo).toBe(1);
    await page.close();
  });

  it('a clip menu opened low in the window is drawn wholly inside it, so its last rows take a real click', async () => {
    const page = await open();
    // The clip menu is taller than the room below the pointer in a 700 px window: it must move up
    // by its drawn height so that its colour row still lies on screen.
    const block = await box(page, '[data-clip-id="next"]');
    const pointer = { x: block.x + block.width / 2, y: block.y + block.height / 2 };
    await page.mouse.click(pointer.x, pointer.y, { button: 'right' });
    const menu = page.getByRole('menu', { name: 'next 片段選單' });
    await menu.waitFor();
    const drawn = await box(page, '.timeline-context-menu');
    expect(pointer.y + drawn.height).toBeGreaterThan(700);
    expect(drawn.y).toBeGreaterThanOrEqual(8);
    expect(drawn.y + drawn.height).toBeLessThanOrEqual(700 - 8 + 1);
    const dot = await box(page, '.timeline-context-menu .timeline-color-dot.is-green');
    await page.mouse.click(dot.x + dot.width / 2, dot.y + dot.height / 2);
    await page.waitForSelector('[data-clip-id="next"] .timeline-clip-color-label.is-green');
    expect(await menu.count()).toBe(0);
    await page.close();
  });

  it('the gap menu ripple-deletes its gap and the track menu adds a track', async () => {
    const page = await open();
    const gap = await laneAt(page, 'v1', 100);
    await page.mouse.click(gap.x, gap.y, { button: 'right' });
    const gapMenu = page.getByRole('menu', { name: '空白選單' });
    await gapMenu.waitFor();
    await gapMenu.getByRole('menuitem', { name: /漣漪刪除空白/u }).click();
    let state = await labState(page);
    expect(state.clips.find((entry) => entry.id === 'next')?.timelineStartFrame).toBe(60);
    expect(state.undo).toBe(1);

    await page.locator('.timeline-track-label').first().click({ button: 'right' });
    const trackMenu = page.getByRole('menu', { name: 'V2 軌道選單' });
    await trackMenu.waitFor();
    await trackMenu.getByRole('menuitem', { name: /新增影片軌道/u }).click();
    state = await labState(page);
    expect(state.tracks).toContain('v3');
    await page.close();
  });

  it('source material released over a lane is placed there with its sound; over nothing it says why; Alt over a clip with a still replaces it', async () => {
    const page = await open();
    const release = (payload: unknown, point: { x: number; y: number }, altKey = false) =>
      page.evaluate(
        ({ payload, point, altKey }) =>
          (window as unknown as { __timelineLab: { dispatcher: { dispatch(id: string, args: unknown): unknown } } }).__timelineLab.dispatcher.dispatch(
            'source_release_drop',
            {
              payload,
              clientX: point.x,
              clientY: point.y,
              altKey,
            },
          ),
        { payload, point, altKey },
      );
    const cam = { type: 'source-clip', assetId: 'asset_cam', sourceInFrame: 0, sourceOutFrame: 45 };
    await release(cam, await laneAt(page, 'v1', 240));
    await page.waitForSelector('[data-clip-id^="clip_asset_cam_v1_"]');
    let state = await labState(page);
    const placed = state.clips.filter((entry) => entry.id.startsWith('clip_asset_cam_'));
    expect(placed.map((entry) => entry.trackId).sort()).toEqual(['a1', 'v1']);
    expect(state.undo).toBe(1);
    await page.screenshot({ path: join(lab.shots, 'timeline-source-drop.png') });

    await release({ ...cam, assetId: 'asset_song' }, await laneAt(page, 'v2', 100));
    expect((await labState(page)).status).toEqual(['error', '這份素材不能放到這條軌道上（影片素材要放影片軌）。']);
    await release(cam, { x: 5, y: 5 });
    expect((await labState(page)).status).toEqual(['error', '放開位置不在時間軸上：請拖到影片或音訊軌道再放開。']);

    const top = await box(page, '[data-clip-id="top"]');
    await release({ type: 'source-clip', assetId: 'asset_pic', sourceInFrame: 0, sourceOutFrame: 150 }, { x: top.x + 10, y: top.y + top.height / 2 }, true);
    state = await labState(page);
    expect(state.clips.find((entry) => entry.id === 'top')?.assetId).toBe('asset_pic');
    expect(state.undo).toBe(2);
    await page.close();
  });

  it('Alt over a clip with a video opens the replace dialog, which offers to shorten a clip the new video cannot fill', async () => {
    const page = await open();
    const next = await box(page, '[data-clip-id="next"]');
    await page.evaluate(
      (point) =>
        (window as unknown as { __timelineLab: { dispatcher: { dispatch(id: string, args: unknown): unknown } } }).__timelineLab.dispatcher.dispatch(
          'source_release_drop',
          {
            payload: { type: 'source-clip', assetId: 'asset_take2', sourceInFrame: 0, sourceOutFrame: 30 },
            clientX: point.x,
            clientY: point.y,
            altKey: true,
          },
        ),
      { x: next.x + next.width / 2, y: next.y + next.height / 2 },
    );
    const dialog = page.getByRole('dialog', { name: '取代片段' });
    await dialog.waitFor();
    await expect(dialog.textContent()).resolves.toContain('取代「next」');
    await dialog.getByRole('button', { name: '從頭開始' }).click();
    await expect(dialog.textContent()).resolves.toContain('新素材不夠長：這段需要 2.00 秒，新素材從這裡只剩 1.00 秒。');
    await page.screenshot({ path: join(lab.shots, 'timeline-replace-dialog.png') });
    await dialog.getByRole('button', { name: '縮短片段到新素材的長度' }).click();
    expect(await dialog.count()).toBe(0);
    const state = await labState(page);
    expect(state.clips.find((entry) => entry.id === 'next')?.assetId).toBe('asset_take2');
    expect(state.status).toEqual(['success', '片段縮短成 1.00 秒（新素材只有這麼長）。']);
    expect(state.undo).toBe(1);
    await page.close();
  });

  it('a native drag carrying a source range drops on the lane under it', async () => {
    const page = await open();
    const point = await laneAt(page, 'a1', 200);
    await page.evaluate(
      ({ point }) => {
        const lane = document.querySelector('.track-lane[data-track-id="a1"]')!;
        const data = new DataTransfer();
        data.setData('application/x-korvel-source-clip', JSON.stringify({ type: 'source-clip', assetId: 'asset_song', sourceInFrame: 30, sourceOutFrame: 90 }));
        const init = { bubbles: true, cancelable: true, dataTransfer: data, clientX: point.x, clientY: point.y };
        lane.dispatchEvent(new DragEvent('dragover', init));
        lane.dispatchEvent(new DragEvent('drop', init));
      },
      { point },
    );
    const state = await labState(page);
    const placed = state.clips.find((entry) => entry.assetId === 'asset_song');
    expect(placed?.trackId).toBe('a1');
    expect(Math.abs((placed?.timelineStartFrame ?? 0) - 200)).toBeLessThan(15);
    await page.close();
  });
});
