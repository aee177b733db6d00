import { describe, expect, it } from 'vitest';
import { cleanCues, readSrt } from './srt.ts';

describe('SRT reading', () => {
  it('reads numbered and unnumbered cues, fractions padded on the right, and leaves out what is no cue', () => {
    const text =
      '1\r\n00:00:01,000 --> 00:00:02,5\r\n你好\r\n世界\r\n\r\n00:00:03.250-->00:00:04.000\n再見\n\n\n2\n00:00:05,000 --> 00:00:04,000\n倒過來\n\n只有一行\n\n3\n00:00:06,000 --> 00:00:07,000\n';
    expect(readSrt(text, 30)).toEqual([
      { index: 1, startFrame: 30, endFrame: 75, text: '你好\n世界' },
      { index: 0, startFrame: 98, endFrame: 120, text: '再見' },
    ]);
  });

  it('orders the cues and ends each where the next starts', () => {
    const cues = [
      { index: 2, startFrame: 50, endFrame: 80, text: 'b' },
      { index: 1, startFrame: 10, endFrame: 60, text: 'a' },
      { index: 3, startFrame: 50, endFrame: 50, text: 'c' },
    ];
    expect(cleanCues(cues).map((cue) => [cue.text, cue.startFrame, cue.endFrame])).toEqual([
      ['a', 10, 50],
      ['b', 50, 80],
    ]);
  });
});
