import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { normalizeTextMatte } from '../../model/text/mediaFill.ts';
import { matteAtSample, matteTrackingTarget, readMatteTrackingSamples, writeMatteTrackingRun } from './matteTracking.ts';

const video = { id: 'fill', type: 'video', name: 'fill', path: '/fill.mp4', fps: 25, durationFrames: 250, width: 1280, height: 720 } as Asset;
const clip = (extra: Partial<Clip> = {}): Clip => ({
  id: 't',
  assetId: 'title',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 750,
  label: 't',
  source: 'user',
  ...extra,
});
const domains = { position: true, scale: true, rotation: true, perspective: false };

describe('matte auto-tracking', () => {
  it('repeats a run over a looping 10 s fill on a 25 s clip', () => {
    const target = matteTrackingTarget(video, clip(), true, { fps: 30 });
    expect(target).toMatchObject({ sourceOutFrame: 250, timelineDurationFrames: 300, repeatEveryFrames: 300 });
    const matte = normalizeTextMatte({ kind: 'shape', shape: 'rectangle', xPercent: 50, yPercent: 50, widthPercent: 20, heightPercent: 20 });
    const samples = [0, 150, 299].map((frameOffset) => ({ frameOffset, xPercent: frameOffset / 30, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 0.9 }));
    const written = writeMatteTrackingRun(clip(), {
      samples,
      matte,
      region: { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 },
      domains,
      target: target!,
    });
    expect(written.motion?.map((keyframe) => keyframe.frameOffset)).toEqual([0, 150, 299, 300, 450, 599, 600]);
    expect(written.motion?.[4]).toMatchObject({ note: '遮罩自動追蹤 · 90%', trackingConfidence: 0.9, matte: { xPercent: 55 } });
  });

  it('reads samples back from keyframe notes', () => {
    const matte = normalizeTextMatte({ kind: 'shape' });
    const samples = readMatteTrackingSamples(
      clip({
        motion: [
          { id: 'a', frameOffset: 3, easing: 'linear', matte, note: '遮罩自動追蹤 · 7%' },
          { id: 'b', frameOffset: 5, easing: 'linear', matte, note: '遮罩路徑' },
          { id: 'c', frameOffset: 9, easing: 'linear', matte, trackingConfidence: 0.5 },
        ],
      }),
    );
    expect(samples.map((sample) => [sample.frameOffset, sample.confidence])).toEqual([
      [3, 0.07],
      [9, 0.5],
    ]);
  });

  it('turns a tracked rectangle into a pen path through the pinned corners', () => {
    const matte = normalizeTextMatte({ kind: 'shape', shape: 'rectangle', xPercent: 50, yPercent: 50, widthPercent: 20, heightPercent: 20 });
    const region = { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 };
    const cornerPin = {
      topLeft: { xPercent: 45, yPercent: 40 },
      topRight: { xPercent: 65, yPercent: 40 },
      bottomRight: { xPercent: 65, yPercent: 60 },
      bottomLeft: { xPercent: 45, yPercent: 60 },
    };
    const moved = matteAtSample(
      matte,
      region,
      { frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1, cornerPin },
      { ...domains, perspective: true },
      1280,
      720,
    );
    expect(moved.kind).toBe('pen');
    if (moved.kind !== 'pen') return;
    expect(moved.points.map((point) => point.id)).toEqual(['shape_top_left', 'shape_top_right', 'shape_bottom_right', 'shape_bottom_left']);
    expect(moved.points[0].xPercent).toBeCloseTo(45);
    expect(moved.points[2].yPercent).toBeCloseTo(60);
  });
});
