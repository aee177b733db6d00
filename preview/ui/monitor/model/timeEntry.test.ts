import { describe, expect, it } from 'vitest';
import { clampSeekFrame, parseTimeEntry } from './timeEntry.ts';

describe('parseTimeEntry at 30 fps', () => {
  it.each([
    ['12.87秒', 'seconds', 0, 386, false],
    ['1分05秒', 'seconds', 0, 1950, false],
    ['00:00:12:26', 'seconds', 0, 386, false],
    ['00:00:12;26', 'timecode', 0, 386, false],
    ['386格', 'seconds', 0, 386, false],
    ['１２．５', 'seconds', 0, 375, false],
    ['1:30', 'seconds', 0, 2700, false],
    ['1:30', 'timecode', 0, 60, false],
    ['1:02:03', 'seconds', 0, 3723 * 30, false],
    ['0:12:05', 'timecode', 0, 365, false],
    ['+10格', 'seconds', 100, 110, true],
    ['-2秒', 'seconds', 100, 40, true],
    ['−2秒', 'seconds', 100, 40, true],
    ['-200f', 'seconds', 100, -100, true],
    ['1h2m3s', 'seconds', 0, 3723 * 30, false],
    ['1時2分', 'seconds', 0, 3720 * 30, false],
    ['2m', 'seconds', 0, 60, false],
    ['2m30s', 'seconds', 0, 4500, false],
    ['12,5', 'seconds', 0, 375, false],
    ['  3 sec ', 'seconds', 0, 90, false],
    ['.5', 'seconds', 0, 15, false],
  ] as const)('%s (%s, at %i) → %i', (text, mode, currentFrame, frame, relative) => {
    expect(parseTimeEntry(text, 30, { mode, currentFrame })).toEqual({ frame, relative });
  });

  it.each(['', '   ', '快一點', 'abc'])('understands nothing in %j', (text) => {
    expect(parseTimeEntry(text, 30)).toBeUndefined();
  });

  it('counts at 30 fps when the rate is not a positive number', () => {
    expect(parseTimeEntry('1秒', 0)).toEqual({ frame: 30, relative: false });
    expect(parseTimeEntry('1秒', 24)).toEqual({ frame: 24, relative: false });
  });

  it('seeks inside the timeline: past the end to the last frame, an empty timeline to 0', () => {
    expect(clampSeekFrame(-100, 900)).toBe(0);
    expect(clampSeekFrame(5000, 900)).toBe(899);
    expect(clampSeekFrame(12, 0)).toBe(0);
  });
});
