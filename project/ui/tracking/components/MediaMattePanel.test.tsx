// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { normalizeMediaFill, normalizeTextMatte, type TextMediaFill } from '../../model/text/mediaFill.ts';
import { deletePenPoint, setMatteKeyframe } from '../model/matteKeyframes.ts';
import { MediaMattePanel } from './MediaMattePanel.tsx';

// The core as the panel reaches it: every request answers a sample at each end, moved 5 % right.
const requests: Record<string, unknown>[] = [];
vi.mock('../trackingClient.ts', () => ({
  analyzePixelTracking: (request: Record<string, unknown>) => {
    requests.push(request);
    const start = request.timelineStartFrameOffset as number;
    const end = request.timelineEndFrameOffset as number;
    const points = [start, end].map((frameOffset) => ({
      frameOffset,
      xPercent: frameOffset === start ? 0 : 5,
      yPercent: 0,
      scale: 1,
      rotationDegrees: 0,
      confidence: 0.8,
    }));
    return Promise.resolve({ points, analyzedFrames: 2, averageConfidence: 0.8, startFrameOffset: start, endFrameOffset: end, cancelled: false, warning: null });
  },
  cancelPixelTracking: () => Promise.resolve(true),
  subscribePixelTrackingProgress: () => () => undefined,
  fetchSceneCuts: () => Promise.resolve([]),
  newTrackingRequestId: (index: number) => `r${index}`,
}));
vi.mock('../../../../pages/ground/bridge/commands/previewCommands.ts', () => ({ prepareNativeVideoFrame: () => Promise.reject(new Error('no core')) }));

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  requests.length = 0;
});

const video = { id: 'fill', type: 'video', name: '海浪', path: '/media/fill.mp4', fps: 25, durationFrames: 250, width: 1280, height: 720 } as Asset;
const still = { id: 'pic', type: 'image', name: '紙紋', path: '/media/paper.png' } as Asset;
const title: Clip = { id: 't', assetId: 'title', trackId: 'v2', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 750, label: 't', source: 'user' };
const shapeFill = (assetId: string, extra: object = {}) =>
  normalizeMediaFill({ enabled: true, assetId, matte: { kind: 'shape', shape: 'rectangle', inverted: true, opacity: 0.4, ...extra } })!;

function button(container: HTMLElement, text: string): HTMLButtonElement {
  const found = [...container.querySelectorAll('button')].find((element) => element.textContent === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
}

async function choose(select: HTMLSelectElement, value: string): Promise<void> {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

describe('the media matte panel', () => {
  it('names the fill in its summary and switches a shape to the default pen path, keeping inversion and opacity', async () => {
    const fills: TextMediaFill[] = [];
    mounted = await mount(<MediaMattePanel assets={[video, still]} projectRootPath="/p" value={shapeFill('fill')} onChange={(fill) => fills.push(fill)} />);
    expect(mounted.container.querySelector('summary')?.textContent).toBe('媒體遮罩 影片 · 矩形遮罩 · 反相');
    const source = [...mounted.container.querySelectorAll('select')].find((select) => [...select.options].some((option) => option.text === '鋼筆路徑'))!;
    await choose(source, 'pen');
    expect(fills.at(-1)?.matte).toMatchObject({ kind: 'pen', closed: true, inverted: true, opacity: 0.4 });
    const pen = fills.at(-1)?.matte;
    expect(pen?.kind === 'pen' ? pen.points.map((point) => point.id) : []).toEqual(['pen_1', 'pen_2', 'pen_3', 'pen_4']);

    await mounted.rerender(<MediaMattePanel assets={[still]} projectRootPath="/p" value={shapeFill('gone')} onChange={() => undefined} />);
    expect(mounted.container.querySelector('summary')?.textContent).toBe('媒體遮罩 素材離線');
  });

  it('tracks the fill video from the playhead and writes the run as matte keyframes of the clip', async () => {
    const clips: Clip[] = [];
    const fill = shapeFill('fill', { xPercent: 50, yPercent: 50, widthPercent: 20, heightPercent: 20 });
    const render = (clip: Clip) => (
      <MediaMattePanel
        assets={[video]}
        clip={clip}
        onUpdateClip={(next) => clips.push(next)}
        playheadFrame={110}
        projectRootPath="/p"
        value={fill}
        onChange={() => undefined}
      />
    );
    mounted = await mount(render(title));
    expect(mounted.container.textContent).toContain('遮罩自動追蹤 待分析');
    await act(async () => {
      button(mounted!.container, '前進一格').click();
      await Promise.resolve();
    });
    expect(requests[0]).toMatchObject({ timelineStartFrameOffset: 10, timelineEndFrameOffset: 11, sourcePath: '/media/fill.mp4' });
    const written = clips.at(-1)!;
    // The looping 10 s fill restarts every 300 frames of the 750-frame clip: the run lands on each repeat.
    expect(written.motion?.map((keyframe) => keyframe.frameOffset)).toEqual([10, 11, 310, 311, 610, 611]);
    expect(written.motion?.every((keyframe) => keyframe.note === '遮罩自動追蹤 · 80%')).toBe(true);
    expect(written.motion?.[1].matte).toMatchObject({ kind: 'shape', xPercent: 55 });

    await mounted.rerender(render(written));
    expect(mounted.container.textContent).toContain('遮罩自動追蹤 6 個分析點');
    expect(mounted.container.textContent).toContain('追蹤已寫入遮罩關鍵影格，可直接在預覽畫面逐格修正。');
  });

  it('offers no tracking for a picture fill', async () => {
    mounted = await mount(
      <MediaMattePanel assets={[still]} clip={title} onUpdateClip={() => undefined} projectRootPath="/p" value={shapeFill('pic')} onChange={() => undefined} />,
    );
    expect(mounted.container.textContent).toContain('選擇本機影片作為遮罩素材後可用；圖片是靜止素材，不需進行影像追蹤。');
    expect([...mounted.container.querySelectorAll('button')].some((element) => element.textContent === '前進一格')).toBe(false);
  });
});

describe('matte keyframe edits', () => {
  it('keeps a closed four-point path closed when a point goes, and opens a closed triangle', () => {
    const path = (count: number) =>
      normalizeTextMatte({
        kind: 'pen',
        closed: true,
        points: Array.from({ length: count }, (_, index) => ({ id: `p${index}`, xPercent: index * 10, yPercent: index * 5 })),
      });
    expect(deletePenPoint(path(4), 'p1')).toMatchObject({ closed: true, points: [{ id: 'p0' }, { id: 'p2' }, { id: 'p3' }] });
    expect(deletePenPoint(path(3), 'p1')).toMatchObject({ closed: false });
  });

  it('records a matte at a frame: the keyframe there takes it, else a new one in frame order', () => {
    const matte = normalizeTextMatte({ kind: 'shape' });
    const moved = normalizeTextMatte({ kind: 'shape', xPercent: 20 });
    const once = setMatteKeyframe(title, 30, matte, undefined, 7);
    expect(once.motion).toEqual([{ id: 't_matte_30_7', frameOffset: 30, easing: 'ease_in_out', matte, note: '遮罩路徑' }]);
    const twice = setMatteKeyframe(setMatteKeyframe(once, 5, matte, 'linear', 8), 30, moved, 'hold');
    expect(twice.motion?.map((keyframe) => [keyframe.frameOffset, keyframe.easing, keyframe.matte === moved])).toEqual([
      [5, 'linear', false],
      [30, 'hold', true],
    ]);
    expect(setMatteKeyframe(title, 9999, matte, undefined, 1).motion?.[0].frameOffset).toBe(750);
  });
});
