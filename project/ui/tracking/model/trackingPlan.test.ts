import { describe, expect, it } from 'vitest';
import { normalizeTrackingRegion, normalizeTrackingSamples, type TrackingPoint } from '../../model/textTracking.ts';
import { fetchSceneCuts, type TrackingTarget } from '../trackingClient.ts';
import { regionCorners, trackedPointAt } from './trackedPath.ts';
import {
  clampOwnerRange,
  intersectSegments,
  mergeTrackingRun,
  perspectiveMatrixCss,
  planTrackingSegments,
  rebaseTrackingSamples,
  regionAtFrame,
  segmentSourceRange,
  splitSegmentsAtCuts,
  type TrackingMode,
} from './trackingPlan.ts';

const sample = (frameOffset: number, extra: Partial<TrackingPoint> = {}): TrackingPoint => ({
  frameOffset,
  xPercent: 0,
  yPercent: 0,
  scale: 1,
  rotationDegrees: 0,
  confidence: 1,
  ...extra,
});

describe('planning a run', () => {
  it.each<[TrackingMode, number, [string, number, number][]]>([
    ['forwardFrame', 10, [['forward', 10, 11]]],
    ['forwardFrame', 99, []],
    ['backwardFrame', 0, []],
    ['backwardFrame', 10, [['backward', 9, 10]]],
    ['forward', 10, [['forward', 10, 99]]],
    ['backward', 10, [['backward', 0, 10]]],
    ['bidirectional', 0, [['forward', 0, 99]]],
  ])('%s at offset %i of 100 frames', (mode, frame, want) => {
    const segments = intersectSegments(planTrackingSegments(mode, frame, 100), clampOwnerRange(undefined, 100));
    expect(segments.map((s) => [s.direction, s.startFrameOffset, s.endFrameOffset])).toEqual(want);
  });

  it('stops a forward run before a scene cut and a backward run after it', () => {
    const forward = splitSegmentsAtCuts(planTrackingSegments('forward', 10, 100), [40, 70]);
    expect(forward.segments).toEqual([{ direction: 'forward', startFrameOffset: 10, endFrameOffset: 39 }]);
    expect(forward.forwardCut).toBe(40);
    const backward = splitSegmentsAtCuts(planTrackingSegments('backward', 60, 100), [20, 40]);
    expect(backward.segments).toEqual([{ direction: 'backward', startFrameOffset: 40, endFrameOffset: 60 }]);
    expect(backward.backwardCut).toBe(40);
  });

  it('maps a segment to the source frames it shows, its last frame included', () => {
    const target = { sourceInFrame: 100, sourceOutFrame: 300, sourceFps: 50, timelineDurationFrames: 100 };
    expect(segmentSourceRange(target, { direction: 'forward', startFrameOffset: 10, endFrameOffset: 11 })).toEqual({ sourceInFrame: 120, sourceOutFrame: 124 });
  });
});

describe('samples', () => {
  it('turn the short way round between 170 and -170 degrees', () => {
    const points = normalizeTrackingSamples([sample(0, { rotationDegrees: 170 }), sample(10, { rotationDegrees: -170 })]);
    expect(trackedPointAt(points, 5)?.rotationDegrees).toBeCloseTo(180);
  });

  it('keep one per frame: the higher confidence, the later on a tie', () => {
    const points = normalizeTrackingSamples([
      sample(3, { xPercent: 1, confidence: 0.5 }),
      sample(3, { xPercent: 2, confidence: 0.5 }),
      sample(3, { xPercent: 3, confidence: 0.4 }),
    ]);
    expect(points.map((p) => p.xPercent)).toEqual([2]);
  });

  it('keep the region inside the frame', () => {
    expect(normalizeTrackingRegion({ centerXPercent: 99, centerYPercent: 50, widthPercent: 24, heightPercent: 2 })).toEqual({
      centerXPercent: 88,
      centerYPercent: 50,
      widthPercent: 24,
      heightPercent: 4,
    });
    expect(normalizeTrackingRegion({ centerXPercent: 10, centerYPercent: 50, widthPercent: 100, heightPercent: 10 }).widthPercent).toBe(80);
  });

  it('of a rerun replace only the rerun range, and a scale-only rerun keeps the positions there', () => {
    const stored = normalizeTrackingSamples([0, 20, 30, 40, 50, 60].map((f) => sample(f, { xPercent: f / 10 })));
    const rerun = [30, 40, 50].map((f) => sample(f, { xPercent: 99, scale: 2 }));
    const merged = mergeTrackingRun(stored, rerun, 30, 50, { position: false, scale: true, rotation: false, perspective: false });
    expect(merged.map((p) => [p.frameOffset, p.xPercent, p.scale])).toEqual([
      [0, 0, 1],
      [20, 2, 1],
      [30, 3, 2],
      [40, 4, 2],
      [50, 5, 2],
      [60, 6, 1],
    ]);
  });

  it('measured against one region keep their place when restated against another', () => {
    const from = { centerXPercent: 40, centerYPercent: 50, widthPercent: 20, heightPercent: 20 };
    const to = { centerXPercent: 50, centerYPercent: 50, widthPercent: 10, heightPercent: 10 };
    const [point] = rebaseTrackingSamples([sample(0, { xPercent: 5, scale: 1 })], from, to, 15);
    expect(point).toMatchObject({ xPercent: -5, scale: 2, rotationDegrees: 15 });
    expect(regionAtFrame(to, [point], 0)).toMatchObject({ centerXPercent: 45, widthPercent: 20 });
  });
});

describe('the corner pin as CSS', () => {
  const region = { centerXPercent: 50, centerYPercent: 50, widthPercent: 40, heightPercent: 30 };
  it('is the identity when source and destination agree', () => {
    const quad = regionCorners(region);
    expect(perspectiveMatrixCss({ source: quad, destination: quad }, 1920, 1080)).toBe('matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)');
  });

  it('moves the plane with its destination and refuses collinear corners', () => {
    const quad = regionCorners(region);
    const moved = regionCorners({ ...region, centerXPercent: 60 });
    expect(perspectiveMatrixCss({ source: quad, destination: moved }, 1000, 500)).toBe('matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1)');
    const line = { ...quad, topRight: { xPercent: 50, yPercent: 35 }, topLeft: { xPercent: 30, yPercent: 35 }, bottomRight: { xPercent: 70, yPercent: 35 } };
    expect(perspectiveMatrixCss({ source: line, destination: quad }, 1000, 500)).toBeUndefined();
  });
});

describe('scene cuts', () => {
  const target: TrackingTarget = { assetId: 'a', sourcePath: '/v.mp4', sourceInFrame: 0, sourceOutFrame: 250, sourceFps: 25, timelineDurationFrames: 300 };
  it('become clip offsets inside the asked range', async () => {
    const asked: string[] = [];
    const fetcher = (url: string) => {
      asked.push(url);
      return Promise.resolve(new Response(JSON.stringify({ cuts: [1.6, 1.6, 9, 'x', 0.1] })));
    };
    expect(await fetchSceneCuts(target, { startFrameOffset: 10, endFrameOffset: 200 }, fetcher, 'http://svc')).toEqual([48]);
    expect(asked[0]).toBe('http://svc/media/scene-cuts?path=%2Fv.mp4&start=0.3333&end=6.7000');
  });

  it('are none for a failed reply or a source that is not a local file', async () => {
    const failing = () => Promise.resolve(new Response('{}', { status: 500 }));
    expect(await fetchSceneCuts(target, { startFrameOffset: 0, endFrameOffset: 100 }, failing, 'http://svc')).toEqual([]);
    expect(await fetchSceneCuts({ ...target, sourcePath: 'v.mp4' }, { startFrameOffset: 0, endFrameOffset: 100 }, failing, 'http://svc')).toEqual([]);
  });
});
