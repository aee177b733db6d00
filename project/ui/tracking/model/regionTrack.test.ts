import { describe, expect, it } from 'vitest';
import { normalizeRegionTrack, offsetRegionTrack, regionTrackFromSamples, regionTrackValueAt } from './regionTrack.ts';

describe('region tracks', () => {
  const target = { sourceInFrame: 0, sourceOutFrame: 100, sourceFps: 25, timelineDurationFrames: 100 };

  it('turn samples into centres in −1..1 with y up, the top-left corner of the canvas at (−1, 1)', () => {
    const track = regionTrackFromSamples({
      key: 'center',
      points: [
        { frameOffset: 25, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 },
        { frameOffset: 0, xPercent: -50, yPercent: -50, scale: 1, rotationDegrees: 0, confidence: 1 },
      ],
      baseRegion: { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 },
      target,
      confidencePercent: 87.6,
    });
    expect(track).toEqual({
      key: 'center',
      points: [
        [0, -1, 1],
        [1, 0, 0],
      ],
      confidence: 88,
    });
    expect(regionTrackValueAt(track!, 0.5)).toEqual([-0.5, 0.5]);
    expect(regionTrackValueAt(track!, 9)).toEqual([0, 0]);
    expect(offsetRegionTrack(track!, -0.5, 0.5).points).toEqual([
      [0, -1, 1],
      [1, -0.5, 0.5],
    ]);
  });

  it('keeps only usable stored tracks', () => {
    expect(normalizeRegionTrack({ key: ' ', points: [[0, 0, 0]] })).toBeUndefined();
    expect(
      normalizeRegionTrack({
        key: 'c',
        points: [
          [1, 2, 0],
          [1, 0, 0],
          ['x', 0, 0],
        ],
      }),
    ).toEqual({ key: 'c', points: [[1, 1, 0]] });
  });
});
