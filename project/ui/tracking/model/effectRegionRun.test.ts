import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { effectRegionRunMessage, effectRegionTarget, effectRegionTrackingBox, runEffectRegionTracking, type EffectRegionRunAnswer } from './effectRegionRun.ts';
import type { TrackingRunDeps, TrackingRunTarget } from './trackingRun.ts';

const target: TrackingRunTarget = { assetId: 'a', sourcePath: '/m/clip.mp4', sourceInFrame: 0, sourceOutFrame: 100, sourceFps: 25, timelineDurationFrames: 100 };
const region = { centerXPercent: 30, centerYPercent: 40, widthPercent: 20, heightPercent: 20 };

/** A tracker that moves the box 1 % right per frame from the segment's first frame, and records its requests. */
function fakeDeps(cuts: Promise<number[]> = Promise.resolve([]), extra: Record<string, unknown> = {}) {
  const requests: Record<string, unknown>[] = [];
  const deps: TrackingRunDeps = {
    analyze: async (request) => {
      requests.push(request);
      const from = request.timelineStartFrameOffset as number;
      const to = request.timelineEndFrameOffset as number;
      const points = [from, to].map((frameOffset) => ({ frameOffset, xPercent: frameOffset - from, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 0.5 }));
      return { points, startFrameOffset: from, endFrameOffset: to, analyzedFrames: 2, averageConfidence: 0.5, ...extra };
    },
    subscribe: () => () => undefined,
    sceneCuts: () => cuts,
    newId: (index) => `run-${index}`,
  };
  return { deps, requests };
}

describe('effect region tracking', () => {
  it('tracks position both ways from the playhead over the whole clip and stops at a change of shot', async () => {
    const { deps, requests } = fakeDeps(Promise.resolve([70]));
    const answer = await runEffectRegionTracking({ target, region, anchor: 40 }, deps);
    expect(requests.map((r) => [r.direction, r.timelineStartFrameOffset, r.timelineEndFrameOffset])).toEqual([
      ['forward', 40, 69],
      ['backward', 0, 40],
    ]);
    expect(requests[0]).toMatchObject({
      trackPosition: true,
      trackScale: false,
      trackRotation: false,
      trackPerspective: false,
      analysisFps: 8,
      searchRadius: 28,
      region,
    });
    expect(answer.stops).toEqual({ forward: { frameOffset: 70, reason: 'scene' } });
    expect(answer).toMatchObject({ analyzedFrames: 4, averageConfidencePercent: 50, cancelled: false });
    expect(answer.samples.map((sample) => [sample.frameOffset, sample.xPercent])).toEqual([
      [0, 0],
      [40, 40],
      [69, 29],
    ]);
  });

  it('goes forward from the clip start without a playhead, and on without cuts when the service is slow', async () => {
    const { deps, requests } = fakeDeps(new Promise<number[]>(() => undefined));
    const answer = await runEffectRegionTracking({ target, region, anchor: undefined }, deps, 10);
    expect(requests.map((r) => [r.direction, r.timelineStartFrameOffset, r.timelineEndFrameOffset])).toEqual([['forward', 0, 99]]);
    expect(answer.stops).toBeUndefined();
  });

  it('keeps what a stopped run found but reports no stops', async () => {
    const { deps, requests } = fakeDeps(Promise.resolve([70]), { cancelled: true });
    const answer = await runEffectRegionTracking({ target, region, anchor: 40 }, deps);
    expect(requests).toHaveLength(1);
    expect(answer.cancelled).toBe(true);
    expect(answer.stops).toBeUndefined();
    expect(answer.samples).toHaveLength(2);
  });

  it.each<[string, Partial<EffectRegionRunAnswer>, string]>([
    ['stopped, nothing found', { cancelled: true }, '已停止，沒有追到東西。'],
    ['nothing found', {}, '沒有追到東西：把框縮小、貼緊要遮的東西再試一次。'],
    ['done', { samples: [{ frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }], averageConfidencePercent: 80 }, '追蹤完成。'],
    [
      'stopped, cut, unsure',
      {
        samples: [{ frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }],
        cancelled: true,
        stops: { forward: { frameOffset: 3, reason: 'scene' } },
        averageConfidencePercent: 59,
      },
      '已停止，保留追到的部分。遇到換鏡頭的地方停住。可信度偏低：可以把框貼緊一點再追一次。',
    ],
  ])('says what happened: %s', (_name, answer, text) => {
    expect(effectRegionRunMessage({ samples: [], analyzedFrames: 0, averageConfidencePercent: 0, warning: '', cancelled: false, ...answer })).toBe(text);
  });

  it('starts from the tracked centre at the playhead when the track belongs to the region', () => {
    const track = { key: 'center', points: [[0, -0.5, 0.5] as const, [2, 0.5, -0.5] as const] };
    const stored = { cx: 0, cy: 0, width: 120, height: 30 };
    expect(effectRegionTrackingBox(stored, track, 'center', 1)).toEqual({ centerXPercent: 50, centerYPercent: 50, widthPercent: 100, heightPercent: 30 });
    expect(effectRegionTrackingBox(stored, track, 'center', 0)).toMatchObject({ centerXPercent: 25, centerYPercent: 25 });
    expect(effectRegionTrackingBox(stored, { ...track, key: 'other' }, 'center', 0)).toMatchObject({ centerXPercent: 50, centerYPercent: 50 });
  });

  it('tracks only local videos, whose frames run at the project rate', () => {
    const clip = { id: 'c', sourceInFrame: 10, sourceOutFrame: 70, speed: 2, timelineStartFrame: 5 } as unknown as Clip;
    const video = { id: 'a', type: 'video', path: 'media/a.mp4' } as unknown as Asset;
    expect(effectRegionTarget(clip, video, 0, '/p')).toMatchObject({ sourcePath: '/p/media/a.mp4', sourceFps: 30, timelineDurationFrames: 30, timelineStartFrame: 5 });
    expect(effectRegionTarget(clip, video, 25, undefined)).toBeUndefined();
    expect(effectRegionTarget(clip, { ...video, type: 'image', path: '/a.png' } as Asset, 25, '/p')).toBeUndefined();
  });
});
