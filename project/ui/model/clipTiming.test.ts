import { describe, expect, it } from 'vitest';
import {
  clipEndFrame,
  clipPlacedFrames,
  clipsOverlap,
  clipTimelineFrames,
  frameSpan,
  offsetFrameClamped,
  sequenceEndFrame,
  validateClipPlacement,
  validateClipPlacements,
} from './clipTiming.ts';
import { formatTimecode } from './timeDisplay.ts';

const span = (start: number, end: number, extra: Record<string, unknown> = {}) => ({
  id: `c${start}`,
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: end - start,
  ...extra,
});

describe('clip measures', () => {
  it.each([
    ['speed 2 rounds 22.5 up', 2, 23],
    ['speed 8 counts as 4', 8, 11],
    ['speed 0 counts as 0.25', 0, 180],
    ['no speed', undefined, 45],
    ['a non-numeric speed', '2', 45],
  ])('a 45-frame source at %s lasts %d frames', (_name, speed, frames) => {
    const clip = { ...span(0, 45), speed };
    expect(clipTimelineFrames(clip)).toBe(frames);
    expect(clipPlacedFrames(clip)).toBe(frames);
  });

  it('gives an empty source range length 0 but one placed frame', () => {
    const clip = span(10, 10);
    expect([clipTimelineFrames(clip), clipPlacedFrames(clip), clipEndFrame(clip)]).toEqual([0, 1, 11]);
    expect(sequenceEndFrame([clip])).toBe(10);
    expect(sequenceEndFrame([])).toBe(0);
  });

  it.each([
    [[2.4, 7.6], 6],
    [[9, 3], 0],
  ])('frameSpan %j is %d', ([a, b], expected) => {
    expect(frameSpan(a, b)).toBe(expected);
  });

  it.each([
    [10, 5, 100, 15],
    [10, -50, 100, 0],
    [90, 20, 100, 100],
    [Number.NaN, 3, 100, 3],
    [10, 5, Number.NaN, 0],
    [10, 5, -8, 0],
  ])('offsetFrameClamped(%s, %s, %s) is %d', (frame, delta, limit, expected) => {
    expect(offsetFrameClamped(frame, delta, limit)).toBe(expected);
  });

  it.each([
    [3725, 25, '00:02:29:00'],
    [3725, 0, '01:02:05:00'],
    [90, 30, '00:00:03:00'],
    [30 * 3600 * 100 + 7, 30, '100:00:00:07'],
  ])('formatTimecode(%d, %d) is %s', (frames, fps, text) => {
    expect(formatTimecode(frames, fps)).toBe(text);
  });
});

describe('placement checks', () => {
  it.each([
    [span(0, 100), span(100, 150), false],
    [span(0, 100), span(99, 150), true],
    [span(0, 100), span(99, 150, { trackId: 'v2' }), false],
    [span(10, 10), span(10, 20), true],
  ])('overlap of %j and %j is %s', (a, b, expected) => {
    expect(clipsOverlap(a, b)).toBe(expected);
    expect(clipsOverlap(b, a)).toBe(expected);
  });

  it.each([
    ['a negative start', span(-5, 10), 'timelineStartFrame must be non-negative'],
    ['an empty range', span(200, 200), 'clip duration must be positive'],
    ['an overlap', { ...span(40, 60), id: 'new' }, 'clip overlaps c0'],
  ])('refuses %s', (_name, clip, reason) => {
    expect(validateClipPlacement(clip, [span(0, 50), span(100, 150)])).toEqual({ valid: false, reason });
  });

  it('agrees with the clip-by-clip check when many clips change', () => {
    const clips = Array.from({ length: 30 }, (_, index) => span(index * 10, index * 10 + 10));
    const replace = (changed: readonly ReturnType<typeof span>[]) => clips.map((clip) => changed.find((candidate) => candidate.id === clip.id) ?? clip);
    const moved = clips.map((clip) => ({ ...clip, timelineStartFrame: clip.timelineStartFrame + 1000 }));
    expect(validateClipPlacements(moved, replace(moved))).toEqual({ valid: true });
    const colliding = moved.map((clip, index) => (index === 29 ? { ...clip, timelineStartFrame: 1285 } : clip));
    expect(validateClipPlacements(colliding, replace(colliding))).toEqual({ valid: false, reason: `clip overlaps ${colliding[29].id}` });
    const ontoUnchanged = [...moved.slice(0, 20), { ...clips[25], timelineStartFrame: 245 }];
    expect(validateClipPlacements(ontoUnchanged, replace(ontoUnchanged))).toEqual({ valid: false, reason: 'clip overlaps c240' });
  });
});
