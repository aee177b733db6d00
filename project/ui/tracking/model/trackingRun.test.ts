import { describe, expect, it } from 'vitest';
import { runPixelTracking, type TrackingRunDeps, type TrackingRunInput } from './trackingRun.ts';

const region = { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 };
const target = { assetId: 'a', sourcePath: '/clip.mp4', sourceInFrame: 0, sourceOutFrame: 100, sourceFps: 30, timelineDurationFrames: 100, timelineStartFrame: 0 };
const input = (extra: Partial<TrackingRunInput>): TrackingRunInput => ({
  mode: 'forward',
  target,
  domains: { position: true, scale: false, rotation: false, perspective: false },
  region,
  baseRegion: region,
  points: [],
  rotationBase: 0,
  currentFrameOffset: 10,
  projectFps: 30,
  ...extra,
});

// The core answering every request with one sample per frame, moving right by 0.1 % a frame.
function fakeCore(cuts: number[] = []) {
  const requests: Record<string, unknown>[] = [];
  const deps: TrackingRunDeps = {
    analyze: (request) => {
      requests.push(request);
      const start = request.timelineStartFrameOffset as number;
      const end = request.timelineEndFrameOffset as number;
      const points = Array.from({ length: end - start + 1 }, (_, i) => ({
        frameOffset: start + i,
        xPercent: (start + i) / 10,
        yPercent: 0,
        scale: 1,
        rotationDegrees: 0,
        confidence: 0.9,
      }));
      return Promise.resolve({
        points,
        analyzedFrames: points.length,
        averageConfidence: 0.9,
        startFrameOffset: start,
        endFrameOffset: end,
        cancelled: false,
        warning: null,
      });
    },
    subscribe: () => () => undefined,
    sceneCuts: () => Promise.resolve(cuts),
    newId: (index) => `r${index}`,
  };
  return { deps, requests };
}

describe('a tracking run', () => {
  it('steps one frame forward with the source rate', async () => {
    const core = fakeCore([50]);
    const outcome = await runPixelTracking(input({ mode: 'forwardFrame', target: { ...target, sourceFps: 24 } }), core.deps);
    expect(core.requests).toHaveLength(1);
    expect(core.requests[0]).toMatchObject({ timelineStartFrameOffset: 10, timelineEndFrameOffset: 11, direction: 'forward', analysisFps: 24 });
    expect(outcome.change?.points.map((p) => p.frameOffset)).toEqual([10, 11]);
    expect(outcome.message).toBe('已前進一格，更新 2 個分析點，平均可信度 90%');
  });

  it('stops at a scene cut and says so', async () => {
    const core = fakeCore([40]);
    const outcome = await runPixelTracking(input({}), core.deps);
    expect(core.requests.map((r) => [r.timelineStartFrameOffset, r.timelineEndFrameOffset, r.analysisFps])).toEqual([[10, 39, 8]]);
    expect(outcome.change?.cuts).toEqual({ forward: { frameOffset: 40, reason: 'scene' } });
    expect(outcome.message).toBe('已向前追蹤，更新 30 個分析點，平均可信度 90%。偵測到換鏡頭，往後追到 00:00:01:10 為止');
  });

  it('keeps what was found when stopped, and reports a refused request', async () => {
    const core = fakeCore();
    let stopped = false;
    const stopping: TrackingRunDeps = {
      ...core.deps,
      analyze: async (request) => {
        const answer = await core.deps.analyze(request);
        stopped = true;
        return answer;
      },
    };
    const outcome = await runPixelTracking(input({ mode: 'bidirectional', currentFrameOffset: 50, stopped: () => stopped }), stopping);
    expect(core.requests).toHaveLength(1);
    expect(outcome.message).toBe('已停止追蹤，保留 50 個完成的分析點，平均可信度 90%');
    expect(outcome.change?.points).toHaveLength(50);

    const refused = await runPixelTracking(input({}), { ...core.deps, analyze: () => Promise.reject(new Error('FFmpeg 無法解碼這段影片。')) });
    expect(refused).toEqual({ error: 'FFmpeg 無法解碼這段影片。' });
  });
});
