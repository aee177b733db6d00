import { describe, expect, it } from 'vitest';
import { sourceFrameRange } from './sourceFrames.ts';

describe('the source frame range of a clip', () => {
  it('numbers the source frames at the media rate', () => {
    // A 30 fps project showing source frames 30..90 (1 s to 3 s) of 24 fps media.
    const range = sourceFrameRange(30, 24, 30, 90);
    expect(range.last).toBe(47);
    expect(range.first).toBe(24);
    expect(range.indexAt(1)).toBe(0);
    expect(range.indexAt(2)).toBe(24);
    expect(range.indexAt(99)).toBe(47);
    expect(range.indexAt(0)).toBe(0);
    expect(range.timeOf(0)).toBeCloseTo(24.25 / 24);
    expect(range.timeOf(1000)).toBeCloseTo(3 - 0.000001, 6);
  });

  it('uses the project rate for a source without one', () => {
    expect(sourceFrameRange(30, 0, 0, 30).sourceFps).toBe(30);
  });

  it.each([
    ['a zero project rate', 0, 30, 0, 10],
    ['a rate that is not a number', Number.NaN, 30, 0, 10],
    ['a negative in-frame', 30, 30, -1, 10],
    ['out at in', 30, 30, 10, 10],
  ])('refuses %s', (_name, fps, sourceFps, sourceIn, sourceOut) => {
    expect(() => sourceFrameRange(fps, sourceFps, sourceIn, sourceOut)).toThrow('外掛來源時間範圍不合理。');
  });
});
