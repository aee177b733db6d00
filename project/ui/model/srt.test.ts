import { describe, expect, it } from 'vitest';
import { cleanCues, readSrt, srtTime, writeSrt, type SrtTitleClip } from './srt.ts';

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

const title = (id: string, start: number, length: number, text: unknown, speed?: number): SrtTitleClip => ({
  id,
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  text,
  ...(speed === undefined ? {} : { speed }),
});

describe('SRT writing', () => {
  it('writes two touching titles as cues parted by one empty line, without a final line feed', () => {
    expect(writeSrt([title('b', 30, 15, '第二句'), title('a', 0, 30, '  第一句\n')], 30)).toBe(
      '1\n00:00:00,000 --> 00:00:01,000\n第一句\n\n2\n00:00:01,000 --> 00:00:01,500\n第二句',
    );
  });

  it('leaves out clips without text, orders ties by id, lasts the timeline length, and keeps a cue in one block', () => {
    const clips = [title('z', 60, 30, '後'), title('y', 60, 30, '前'), title('x', 0, 30, '   '), title('w', 0, 30, undefined), title('v', 90, 60, '快\r\n\n  \n轉', 2)];
    expect(writeSrt(clips, 30)).toBe('1\n00:00:02,000 --> 00:00:03,000\n前\n\n2\n00:00:02,000 --> 00:00:03,000\n後\n\n3\n00:00:03,000 --> 00:00:04,000\n快\n轉');
    expect(writeSrt([], 30)).toBe('');
  });

  it.each([
    [0, 30, '00:00:00,000'],
    [-5, 30, '00:00:00,000'],
    [1, 30, '00:00:00,033'],
    [45, 0, '00:00:45,000'],
    [(3600 * 2 + 61) * 25 + 12, 25, '02:01:01,480'],
  ])('frame %d at %d fps is %s', (frames, fps, text) => {
    expect(srtTime(frames, fps)).toBe(text);
  });

  it('reads back what it wrote and writes the same bytes again, for 200 cues', () => {
    const clips = Array.from({ length: 200 }, (_, n) => title(`c${n}`, n * 47 + (n % 3), 20 + (n % 17), n % 5 === 0 ? `第 ${n} 句\n第二行` : `cue ${n}`));
    const written = writeSrt(clips, 30);
    const cues = readSrt(written, 30);
    expect(cues).toHaveLength(200);
    const again = writeSrt(
      cues.map((cue, n) => title(`r${n}`, cue.startFrame, cue.endFrame - cue.startFrame, cue.text)),
      30,
    );
    expect(again).toBe(written);
  });
});
