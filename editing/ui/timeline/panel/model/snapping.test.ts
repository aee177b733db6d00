import { describe, expect, it } from 'vitest';
import { makeClip } from '../../ops/fixtures.ts';
import {
  buildSnapTargets,
  editSnapPoints,
  panelDropFrame,
  pickSnapTarget,
  snapDropFrame,
  snapFrame,
  snapMoveDelta,
  snapTargetLabel,
  snapThresholdFrames,
  trackSnapPoints,
} from './snapping.ts';

describe('snapping', () => {
  it.each([
    ['1000 px over 3000 frames', 1000, 3000, 24],
    ['8000 px over 300 frames is never below one frame', 8000, 300, 1],
    ['a lane of no width counts as 1 px', 0, 10, 80],
  ])('threshold: %s', (_name, width, duration, want) => {
    expect(snapThresholdFrames(8, width, duration)).toBe(want);
  });

  it.each([
    ['exactly threshold away snaps', 96, [100], 4, 100],
    ['one frame further does not', 95, [100], 4, 95],
    ['equal distance: the first listed wins', 50, [40, 60], 20, 40],
    ['rounds the pointer frame first', 99.6, [102], 2, 102],
    ['no points keeps the frame', 12.2, [], 5, 12],
  ])('snapFrame: %s', (_name, frame, points, threshold, want) => {
    expect(snapFrame(frame, points, threshold)).toBe(want);
  });

  it('drop frames never go below 0 and do not snap without points or reach', () => {
    expect(snapDropFrame(-7)).toBe(0);
    expect(snapDropFrame(12.4, [10], 0)).toBe(12);
    expect(snapDropFrame(12.4, [10], 3)).toBe(10);
  });

  const clips = [makeClip('a', 'v1', 0, 0, 30), makeClip('b', 'v1', 40, 0, 20), makeClip('c', 'a1', 10, 0, 10)];

  it('builds point lists: 0, playhead, clip edges without duplicates, excluded clips left out', () => {
    expect(editSnapPoints(clips, ['c'], 30.4)).toEqual([0, 30, 40, 60]);
    expect(editSnapPoints(clips, [])).toEqual([0, 30, 40, 60, 10, 20]);
    expect(trackSnapPoints(clips, 'v1', ['b'])).toEqual([0, 30]);
  });

  it('several targets at one frame: playhead before marker before clip edge before the start', () => {
    const targets = buildSnapTargets({ clips, playheadFrame: 30, markers: [{ frame: 30, label: '高潮' }] });
    expect(pickSnapTarget([30], targets)?.kind).toBe('playhead');
    expect(pickSnapTarget([30], buildSnapTargets({ clips, markers: [{ frame: 30, label: '高潮' }] }))).toEqual({ frame: 30, kind: 'marker', label: '高潮' });
    expect(pickSnapTarget([0], targets)).toEqual({ frame: 0, kind: 'clip' });
    expect(pickSnapTarget([5], targets)).toBeUndefined();
    expect(['playhead', 'marker', 'timeline-start', 'clip'].map((kind) => snapTargetLabel({ frame: 0, kind } as never))).toEqual([
      '對齊播放頭',
      '對齊標記',
      '對齊開頭',
      '對齊剪接點',
    ]);
  });

  it('a move tries the grabbed clip’s own track first', () => {
    // Clip m (0..20) on v2 moved by 99: start 99 is 1 from the playhead 100, end 119 is 2 from an own-track edge 121.
    const moving = [makeClip('m', 'v2', 0, 0, 20), makeClip('n', 'v2', 121, 0, 10)];
    const starts = { m: 0 };
    expect(snapMoveDelta(moving, ['m'], 99, starts, [0, 100, 121, 131], 3, 'm', [0, 121, 131])).toBe(101);
    // Without own-track points the nearest edge over all points wins: start onto the playhead.
    expect(snapMoveDelta(moving, ['m'], 99, starts, [0, 100, 121, 131], 3, 'm')).toBe(100);
    // Out of reach: the raw delta.
    expect(snapMoveDelta(moving, ['m'], 50, starts, [0, 100], 3, 'm')).toBe(50);
    expect(snapMoveDelta(moving, ['gone'], 7, starts, [0], 3, 'gone')).toBe(7);
  });

  // 1000 px over 300 frames: the reach of 8 px is 3 frames.
  it.each([
    ['4 frames past a clip end on another track stays', 64, true, 64],
    ['3 frames past a clip end snaps onto it', 63, true, 60],
    ['near the playhead snaps onto it', 148, true, 150],
    ['near frame 0 snaps onto it', 2.4, true, 0],
    ['snapping off keeps the pointer frame', 63, false, 63],
    ['snapping off never goes below 0', -5, false, 0],
  ])('a drop over the panel (the new-track zone): %s', (_name, frame, snapEnabled, want) => {
    const clips = [makeClip('a', 'v1', 0, 0, 60), makeClip('b', 'a1', 200, 0, 30)];
    expect(panelDropFrame(frame, { clips, playheadFrame: 150, snapEnabled, laneWidthPx: 1000, durationFrames: 300 })).toBe(want);
  });
});
