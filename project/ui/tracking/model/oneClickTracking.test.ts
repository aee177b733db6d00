import { describe, expect, it } from 'vitest';
import { resetTrackingPoints, runOneClickTracking, trackingStaleness, type OneClickDeps } from './oneClickTracking.ts';

const region = { centerXPercent: 40, centerYPercent: 50, widthPercent: 20, heightPercent: 20 };
const target = { assetId: 'a', sourcePath: '/clip.mp4', sourceInFrame: 0, sourceOutFrame: 100, sourceFps: 30, timelineDurationFrames: 100, timelineStartFrame: 0 };

// A tracker answering one sample per frame at the given confidence; scene cuts as given.
function fakeTracker(options: { cuts?: Promise<number[]>; confidence?: number; warning?: string; hold?: boolean } = {}) {
  const requests: Record<string, unknown>[] = [];
  const cancelled: string[] = [];
  let release: () => void = () => undefined;
  const deps: OneClickDeps = {
    analyze: async (request) => {
      requests.push(request);
      if (options.hold) await new Promise<void>((resolve) => (release = resolve));
      const start = request.timelineStartFrameOffset as number;
      const end = request.timelineEndFrameOffset as number;
      const points = Array.from({ length: end - start + 1 }, (_, i) => ({
        frameOffset: start + i,
        xPercent: i,
        yPercent: 0,
        scale: 1,
        rotationDegrees: 0,
        confidence: 0.5,
      }));
      return {
        points,
        analyzedFrames: points.length,
        averageConfidence: options.confidence ?? 0.9,
        startFrameOffset: start,
        endFrameOffset: end,
        ...(options.warning ? { warning: options.warning } : {}),
      };
    },
    subscribe: () => () => undefined,
    sceneCuts: () => options.cuts ?? Promise.resolve([]),
    newId: (index) => `req-${index}`,
    cancel: (id) => {
      cancelled.push(id);
      release();
      return Promise.resolve();
    },
    sceneCutTimeoutMs: 20,
  };
  return { deps, requests, cancelled };
}

describe('one-click tracking', () => {
  it('tracks forward from the range start to the frame before the first scene cut, position only, and reports the cut', async () => {
    const tracker = fakeTracker({ cuts: Promise.resolve([30]), confidence: 0.59, warning: '畫面太暗' });
    const phases: string[] = [];
    const result = await runOneClickTracking(
      { target, region, ownerRange: { startFrameOffset: 10, endFrameOffset: 49 } },
      () => undefined,
      tracker.deps,
      (phase) => phases.push(phase),
    ).promise;
    expect(phases).toEqual(['cuts', 'analyze']);
    expect(tracker.requests).toHaveLength(1);
    expect(tracker.requests[0]).toMatchObject({
      timelineStartFrameOffset: 10,
      timelineEndFrameOffset: 29,
      trackPosition: true,
      trackScale: false,
      trackRotation: false,
      analysisFps: 8,
      searchRadius: 28,
      region,
    });
    expect(result.points.map((point) => point.frameOffset)).toEqual(Array.from({ length: 20 }, (_, i) => 10 + i));
    expect(result).toMatchObject({
      analyzedFrames: 20,
      averageConfidencePercent: 59,
      cuts: { forward: { frameOffset: 30, reason: 'scene' } },
      warning: '畫面太暗',
      cancelled: false,
      nothingToTrack: false,
    });
  });

  it('reports an edit cut at the target end when the owner runs past it, and goes on without cuts when the lookup hangs', async () => {
    const tracker = fakeTracker({ cuts: new Promise(() => undefined) });
    const result = await runOneClickTracking({ target, region, ownerRange: { startFrameOffset: 80, endFrameOffset: 130 } }, () => undefined, tracker.deps).promise;
    expect(tracker.requests[0]).toMatchObject({ timelineStartFrameOffset: 80, timelineEndFrameOffset: 99 });
    expect(result.cuts).toEqual({ forward: { frameOffset: 100, reason: 'edit' } });
  });

  it('finds nothing to track in a one-frame range', async () => {
    const tracker = fakeTracker();
    const result = await runOneClickTracking({ target, region, ownerRange: { startFrameOffset: 99, endFrameOffset: 120 } }, () => undefined, tracker.deps).promise;
    expect(result.nothingToTrack).toBe(true);
    expect(tracker.requests).toHaveLength(0);
  });

  it('a cancel asks the tracker to stop the running request and reports no cuts', async () => {
    const tracker = fakeTracker({ cuts: Promise.resolve([30]), hold: true });
    const run = runOneClickTracking({ target, region, ownerRange: { startFrameOffset: 0, endFrameOffset: 49 } }, () => undefined, tracker.deps);
    await new Promise((resolve) => setTimeout(resolve, 5));
    run.cancel();
    const result = await run.promise;
    expect(tracker.cancelled).toEqual(['req-0']);
    expect(result.cancelled).toBe(true);
    expect(result.cuts).toEqual({});
  });
});

describe('tracking staleness', () => {
  const project = { clips: [{ id: 'video', timelineStartFrame: 100 }] };
  const points = Array.from({ length: 30 }, (_, i) => ({ frameOffset: 20 + i, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }));
  // A 30-frame sticker tracked from its first frame (offset 20 in the video starting at 100).
  const sticker = (start: number, length = 30) => ({
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: length,
    textTracking: { targetClipId: 'video', enabled: true, mode: 'pixel', points, corrections: [] },
  });

  it.each([
    ['in place', sticker(120), undefined],
    ['moved one frame', sticker(121), undefined],
    ['moved two frames', sticker(122), { trackedStartFrame: 120, currentStartFrame: 122, startMoved: true, endUncovered: false }],
    ['15 frames longer', sticker(120, 45), undefined],
    ['16 frames longer', sticker(120, 46), { trackedStartFrame: 120, currentStartFrame: 120, startMoved: false, endUncovered: true }],
  ])('%s', (_name, clip, want) => {
    expect(trackingStaleness(clip, project)).toEqual(want);
  });

  it('says nothing for linked motion, a missing target or no points', () => {
    const moved = sticker(140);
    expect(trackingStaleness({ ...moved, textTracking: { ...moved.textTracking, mode: 'transform' } }, project)).toBeUndefined();
    expect(trackingStaleness(moved, { clips: [] })).toBeUndefined();
    expect(trackingStaleness(resetTrackingPoints(moved), project)).toBeUndefined();
    expect(resetTrackingPoints(moved).textTracking).toMatchObject({ targetClipId: 'video', points: [], corrections: [] });
  });
});
