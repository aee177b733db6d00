import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip';
import { anchorClipForAsset, applyTranscriptTimings, placeSourceSegmentsOnTimeline } from './captionTiming';

const clip = (extra: Partial<Clip>): Clip =>
  ({ id: 'clip_v', assetId: 'asset_a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: '', source: 'user', ...extra }) as Clip;
const caption = (text: string, extra: Partial<Clip> = {}) => clip({ id: 'clip_c', trackId: 'v2', text, sourceInFrame: 0, sourceOutFrame: 60, ...extra });

describe('placing source segments', () => {
  it('moves segments to the clip, dropping those before it and cutting those past its end', () => {
    const anchor = clip({ timelineStartFrame: 300, sourceInFrame: 60, sourceOutFrame: 260, speed: 2 });
    const placed = placeSourceSegmentsOnTimeline(
      [
        { startFrame: 100, endFrame: 140, text: 'a' },
        { startFrame: 0, endFrame: 50, text: 'b' },
        { startFrame: 240, endFrame: 400, text: 'c' },
      ],
      anchor,
    );
    expect(placed).toEqual([
      { startFrame: 320, endFrame: 340, text: 'a' },
      { startFrame: 390, endFrame: 400, text: 'c' },
    ]);
  });

  it('anchors on the preferred clip of the asset, else the earliest, never a text clip', () => {
    const clips = [clip({ id: 'late', timelineStartFrame: 90 }), clip({ id: 'early', timelineStartFrame: 10 }), clip({ id: 'title', timelineStartFrame: 0, text: 'x' })];
    expect(anchorClipForAsset(clips, 'asset_a')?.id).toBe('early');
    expect(anchorClipForAsset(clips, 'asset_a', 'late')?.id).toBe('late');
    expect(anchorClipForAsset(clips, 'asset_a', 'title')?.id).toBe('early');
  });
});

describe('word timings', () => {
  const timingsOf = (result: readonly Clip[]) => (result[0].dynamicCaption as { timings: unknown }).timings;

  it('matches tokens letter by letter, ignoring punctuation and spaces on both sides', () => {
    const [out] = applyTranscriptTimings(
      [caption('Hello, world!')],
      [
        { start: 0, end: 0.5, text: 'Hello,' },
        { start: 0.5, end: 1, text: 'world!' },
      ],
      30,
    );
    expect((out.dynamicCaption as { timings: unknown }).timings).toEqual([
      { id: 'asr_0', startOffset: 0, endOffset: 5, startFrame: 0, endFrame: 15 },
      { id: 'asr_1', startOffset: 7, endOffset: 12, startFrame: 15, endFrame: 30 },
    ]);
    expect(out.dynamicCaption).toMatchObject({ mode: 'off', timingSource: 'asr', timedText: 'Hello, world!' });
  });

  it('counts a character outside the BMP as two code units', () => {
    const result = applyTranscriptTimings(
      [caption('𠀋好 天')],
      [
        { start: 0, end: 0.5, text: '𠀋好' },
        { start: 0.5, end: 1, text: '天' },
      ],
      30,
    );
    expect(timingsOf(result)).toEqual([
      { id: 'asr_0', startOffset: 0, endOffset: 3, startFrame: 0, endFrame: 15 },
      { id: 'asr_1', startOffset: 4, endOffset: 5, startFrame: 15, endFrame: 30 },
    ]);
  });

  it.each([
    [
      'a simplified token without conversion',
      '說話了',
      [
        { start: 0, end: 0.5, text: '說話' },
        { start: 0.5, end: 1, text: '了' },
      ],
      undefined,
      true,
    ],
    [
      'the same with the conversion',
      '說話囉',
      [
        { start: 0, end: 0.5, text: '說話' },
        { start: 0.5, end: 1, text: '啰' },
      ],
      (text: string) => text.replace('啰', '囉'),
      true,
    ],
    [
      'the same, unconverted',
      '說話囉',
      [
        { start: 0, end: 0.5, text: '說話' },
        { start: 0.5, end: 1, text: '啰' },
      ],
      undefined,
      false,
    ],
    [
      'bad and punctuation-only tokens skipped',
      'ab',
      [
        { start: 0.4, end: 0.4, text: 'x' },
        { start: 0, end: 0.2, text: 'a' },
        { start: 0.2, end: 0.3, text: '…' },
        { start: 0.3, end: 0.6, text: 'b' },
      ],
      undefined,
      true,
    ],
    [
      'an overlap that empties a token',
      'ab',
      [
        { start: 0, end: 1, text: 'a' },
        { start: 0.2, end: 0.9, text: 'b' },
      ],
      undefined,
      false,
    ],
  ])('%s', (_name, text, tokens, convert, timed) => {
    const before = caption(text);
    const [after] = applyTranscriptTimings([before], tokens, 30, undefined, convert);
    if (timed) expect(after.dynamicCaption).toMatchObject({ timingSource: 'asr' });
    else expect(after).toBe(before);
  });
});
