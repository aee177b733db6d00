// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import { normalizeTextTracking, type TextTracking } from '../../model/textTracking.ts';
import type { TrackingTargetCandidate } from '../model/trackingTargets.ts';
import { TextTrackingPanel } from './TextTrackingPanel.tsx';

// The core and the service as the panel reaches them: every request answers one sample per frame.
const requests: Record<string, unknown>[] = [];
vi.mock('../trackingClient.ts', () => ({
  analyzePixelTracking: (request: Record<string, unknown>) => {
    requests.push(request);
    const start = request.timelineStartFrameOffset as number;
    const end = request.timelineEndFrameOffset as number;
    const points = [start, end].map((frameOffset) => ({ frameOffset, xPercent: frameOffset - start, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 0.8 }));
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

const target: TrackingTargetCandidate = {
  id: 'v',
  assetId: 'a',
  label: '街景',
  trackId: 'V1',
  sourcePath: '/clip.mp4',
  sourceInFrame: 0,
  sourceOutFrame: 100,
  sourceFps: 30,
  timelineDurationFrames: 100,
  timelineStartFrame: 0,
  supportsPixelTracking: true,
};

function button(container: HTMLElement, text: string): HTMLButtonElement {
  const found = [...container.querySelectorAll('button')].find((element) => element.textContent === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
}

describe('the text tracking panel', () => {
  it('follows the chosen clip, and a step forward stores the samples of that frame pair', async () => {
    const changes: (TextTracking | undefined)[] = [];
    let value: TextTracking | undefined;
    const render = () => <TextTrackingPanel targets={[target]} playheadFrame={10} projectFps={30} value={value} onChange={(next) => changes.push(next)} />;
    mounted = await mount(render());
    const select = mounted.container.querySelector('select') as HTMLSelectElement;
    await act(async () => {
      select.value = 'v';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(changes.at(-1)).toMatchObject({ targetClipId: 'v', enabled: true, points: [] });

    value = normalizeTextTracking({ ...changes.at(-1), mode: 'pixel' });
    await mounted.rerender(render());
    expect(mounted.container.textContent).toContain('目前保存 0 個可插值追蹤點。');
    await act(async () => {
      button(mounted!.container, '前進一格').click();
      await Promise.resolve();
    });
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ timelineStartFrameOffset: 10, timelineEndFrameOffset: 11, analysisFps: 30, trackPosition: true });
    expect(changes.at(-1)?.points.map((p) => p.frameOffset)).toEqual([10, 11]);
    expect(mounted.container.textContent).toContain('已前進一格，更新 2 個分析點，平均可信度 80%');
  });

  it('adds a hand correction at the current frame, kept apart from the samples', async () => {
    const changes: (TextTracking | undefined)[] = [];
    const value = normalizeTextTracking({ targetClipId: 'v', enabled: true, mode: 'pixel', points: [{ frameOffset: 0, confidence: 1 }] });
    mounted = await mount(<TextTrackingPanel targets={[target]} playheadFrame={12} projectFps={30} value={value} onChange={(next) => changes.push(next)} />);
    await act(async () => button(mounted!.container, '＋ 目前影格校正點').click());
    expect(changes.at(-1)?.corrections).toEqual([{ frameOffset: 12, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0 }]);
    expect(changes.at(-1)?.points).toEqual(value.points);
  });

  it('removes the record with 解除追蹤', async () => {
    const changes: (TextTracking | undefined)[] = [];
    const value = normalizeTextTracking({ targetClipId: 'v', enabled: true });
    mounted = await mount(<TextTrackingPanel targets={[target]} playheadFrame={0} projectFps={30} value={value} onChange={(next) => changes.push(next)} />);
    await act(async () => button(mounted!.container, '解除追蹤').click());
    expect(changes).toEqual([undefined]);
  });
});
