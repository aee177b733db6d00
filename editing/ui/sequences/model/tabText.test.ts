import { describe, expect, it } from 'vitest';
import { sequenceDurationText, sequenceTabTooltip } from './tabText.ts';

describe('sequence tab texts', () => {
  it.each([
    [0, 25, '0:00'],
    [3725, 25, '2:29'],
    [89_999, 25, '1:00:00'],
    [90_000, 25, '1:00:00'],
    [93_725, 25, '1:02:29'],
  ])('%i frames at %i fps read %s', (frames, fps, text) => {
    expect(sequenceDurationText(frames, fps)).toBe(text);
  });

  it('names the count and length in the tooltip', () => {
    expect(sequenceTabTooltip({ id: 's', name: '序列 2', active: false, clipCount: 3, durationFrames: 3725 }, 25)).toBe('序列 2：3 段 · 長度 2:29（雙擊改名，右鍵更多）');
  });
});
