import { describe, expect, it } from 'vitest';
import { formatSeconds } from './timeDisplay.ts';

describe('formatSeconds', () => {
  it('keeps trailing zeros in the playhead label when asked', () => {
    expect(formatSeconds(90, 30, 2, true)).toBe('3.00秒');
    expect(formatSeconds(45, 30, 2, true)).toBe('1.50秒');
    expect(formatSeconds(45, 30, 2)).toBe('1.5秒');
  });
});
