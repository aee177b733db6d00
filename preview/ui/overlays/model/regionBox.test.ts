import { describe, expect, it } from 'vitest';
import { dragRegion, findRegionParams, letterboxedPicture, regionRect, shiftRegionTrack, trackedCentreAt, unrotate, type EffectRegion } from './regionBox.ts';

const centred: EffectRegion = { cx: 0, cy: 0, width: 40, height: 30 };
const limits = { minWidth: 5, maxWidth: 60, minHeight: 5, maxHeight: 60 };

describe('the effect region box', () => {
  it('places the box from its centre with y up', () => {
    expect(regionRect({ cx: 0.5, cy: 0.5, width: 20, height: 10 })).toEqual({ left: 65, top: 20, width: 20, height: 10 });
  });

  it.each([
    ['moving shifts the centre (y up)', centred, 'move', { x: 10, y: 10 }, { cx: 0.2, cy: -0.2, width: 40, height: 30 }],
    ['a centre dragged out of the picture stops at 1', centred, 'move', { x: 500, y: -500 }, { cx: 1, cy: 1, width: 40, height: 30 }],
    ['the east handle grows to the right, the west edge stays', centred, 'e', { x: 10, y: 0 }, { cx: 0.1, cy: 0, width: 50, height: 30 }],
    [
      'a box at the right edge cannot grow past its maximum width',
      { cx: 0.4, cy: 0, width: 55, height: 30 },
      'e',
      { x: 30, y: 0 },
      { cx: 0.45, cy: 0, width: 60, height: 30 },
    ],
    ['the north-west handle moves two edges, sizes whole', centred, 'nw', { x: -4.6, y: -2.2 }, { cx: -0.05, cy: 0.02, width: 45, height: 32 }],
    ['shrinking stops at the minimum', centred, 'w', { x: 80, y: 0 }, { cx: 0.35, cy: 0, width: 5, height: 30 }],
  ] as const)('%s', (_name, start, handle, delta, want) => {
    expect(dragRegion(start, handle, delta, limits)).toEqual(want);
  });

  it('turns a screen movement back by the clip rotation', () => {
    const turned = unrotate(0, 10, 90);
    expect(turned.dx).toBeCloseTo(10);
    expect(turned.dy).toBeCloseTo(0);
  });

  it('draws inside the letterboxed picture', () => {
    expect(letterboxedPicture({ x: 0, y: 0, width: 1920, height: 1080 }, 1)).toEqual({ x: 420, y: 0, width: 1080, height: 1080 });
    expect(letterboxedPicture({ x: 0, y: 0, width: 100, height: 100 }, 2)).toEqual({ x: 0, y: 25, width: 100, height: 50 });
  });

  it('is found from a pad with region width and height in its group only', () => {
    const pad = { key: 'center', type: 'pad', group: 'g', label: '中心' };
    const width = { key: 'regionWidth', type: 'number', group: 'g', min: 2, max: 80 };
    const height = { key: 'regionHeight', type: 'number', group: 'g' };
    expect(findRegionParams([pad, width, height])).toEqual({
      centerKey: 'center',
      centerLabel: '中心',
      limits: { minWidth: 2, maxWidth: 80, minHeight: 1, maxHeight: 100 },
    });
    expect(findRegionParams([pad, width, { ...height, group: 'other' }])).toBeUndefined();
  });
});

describe('a region track bound to the centre', () => {
  const points = [
    [1, -0.5, 0],
    [3, 0.5, 0.4],
  ] as const;

  it('gives the tracked centre at the playhead, held at both ends', () => {
    expect(trackedCentreAt(points, 2)).toEqual({ cx: 0, cy: 0.2 });
    expect(trackedCentreAt(points, 0)).toEqual({ cx: -0.5, cy: 0 });
    expect(trackedCentreAt(points, 9)).toEqual({ cx: 0.5, cy: 0.4 });
    expect(trackedCentreAt([], 1)).toBeUndefined();
  });

  it('moves as a whole, each sample stopping at the picture edge', () => {
    expect(shiftRegionTrack(points, 0.6, -0.1)).toEqual([
      [1, 0.1, -0.1],
      [3, 1, 0.3],
    ]);
  });
});
