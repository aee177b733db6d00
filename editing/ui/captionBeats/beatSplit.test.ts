// The caption beat split: where the cuts fall (punctuation, reading amount, no punctuation at all),
// how frames are shared, the length cap, and applying at speed with runs, timings, motion and
// transitions carried to the right pieces; a stale proposal is refused.
import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeDynamicCaption } from '../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { applyCaptionBeatSplit, proposeCaptionBeatSplit, shareFramesByUnits, splitTextIntoBeats } from './beatSplit.ts';

const caption = (text: string, frames: number, extra: Partial<Clip> = {}): Clip =>
  ({ id: 'cap', assetId: 'a', trackId: 't1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: frames, label: text, text, source: 'user', ...extra }) as Clip;

const eighteen = '一二三四五六七八九十一二三四五六七八';
const nineteen = '甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬';

describe('splitting a caption into beats', () => {
  it('cuts right after the sentence end when the first beat would run past it', () => {
    const proposal = proposeCaptionBeatSplit({ clip: caption(`${eighteen}。${nineteen}`, 120), fps: 30, maxCharactersPerSegment: 20 })!;
    expect(proposal.segments.map((segment) => segment.text)).toEqual([`${eighteen}。`, nineteen]);
    expect(proposal).toMatchObject({ fps: 30, maxCharactersPerSegment: 20, minDurationFrames: 9, sourceText: `${eighteen}。${nineteen}` });
    expect(proposal.segments.map((segment) => [segment.startFrame, segment.endFrame])).toEqual([
      [0, 60],
      [60, 120],
    ]);
  });

  it.each([
    ['no punctuation: every max characters', '一二三四五六七八九十一二', 4, ['一二三四', '五六七八', '九十一二']],
    ['a comma beats a space, white space trimmed off each range', '  ab cd，ef gh ij  ', 5, ['ab cd，', 'ef gh', 'ij']],
    ['a content that fits is one range', '  短句。 ', 8, ['短句。']],
    ['blank text has none', '   ', 8, []],
  ])('%s', (_, text, max, beats) => {
    expect(splitTextIntoBeats(text, max).map((range) => text.slice(range.start, range.end))).toEqual(beats);
  });

  it('shares spare frames by characters, the first of equal remainders first', () => {
    expect(shareFramesByUnits([6, 2], 20, 9)).toEqual([11, 9]);
    expect(shareFramesByUnits([1, 1, 1], 11, 3)).toEqual([4, 4, 3]);
    expect(shareFramesByUnits([0, 3], 9, 3)).toEqual([4, 5]);
  });

  it('caps the beats by the length, merging the shortest neighbours, and refuses what stays one beat', () => {
    expect(proposeCaptionBeatSplit({ clip: caption('一二三四。五六七八。', 10), fps: 30, maxCharactersPerSegment: 4 })).toBeNull();
    const capped = proposeCaptionBeatSplit({ clip: caption('一二三四。五六。七八九十。', 18), fps: 30, maxCharactersPerSegment: 4 })!;
    expect(capped.segments.map((segment) => segment.text)).toEqual(['一二三四。五六。', '七八九十。']);
    expect(capped.segments.every((segment) => segment.endFrame - segment.startFrame >= 9)).toBe(true);
    expect(proposeCaptionBeatSplit({ clip: caption('短句', 120), fps: 30, maxCharactersPerSegment: 20 })).toBeNull();
  });
});

describe('applying a beat split', () => {
  const text = '第一句。第二句話';
  const clip = caption(text, 60, {
    speed: 2,
    sourceInFrame: 10,
    sourceOutFrame: 70,
    timelineDurationFrames: 60,
    transition: { type: 'fade', durationFrames: 5 },
    transitionOut: { type: 'fade', durationFrames: 6 },
    textRuns: [{ id: 'r', startOffset: 2, endOffset: 6, style: { color: '#f00' } }],
    dynamicCaption: {
      mode: 'highlight',
      timings: [
        { id: 'w1', startOffset: 0, endOffset: 4, startFrame: 0, endFrame: 12 },
        { id: 'w2', startOffset: 4, endOffset: 8, startFrame: 12, endFrame: 30 },
      ],
    },
    motion: [
      { id: 'k1', frameOffset: 0, easing: 'linear' },
      { id: 'k2', frameOffset: 20, easing: 'linear' },
    ],
  } as Partial<Clip>);
  const other = { ...clip, id: 'after', text: '別的' } as Clip;
  const proposal = proposeCaptionBeatSplit({ clip, fps: 30, maxCharactersPerSegment: 4 })!;

  it('makes consecutive pieces in the caption’s place, mapping frames through the speed and keeping the source end', () => {
    expect(proposal.segments.map((segment) => [segment.text, segment.startFrame, segment.endFrame])).toEqual([
      ['第一句。', 0, 15],
      ['第二句話', 15, 30],
    ]);
    const result = applyCaptionBeatSplit({ clips: [clip, other], proposal });
    expect(result.changed).toBe(true);
    const [first, second, third] = result.clips;
    expect(third).toBe(other);
    expect([first.id, second.id]).toEqual(['cap_beat_1_1', 'cap_beat_2_2']);
    expect(result).toMatchObject({ selectedClipId: 'cap_beat_1_1', selectedClipIds: ['cap_beat_1_1', 'cap_beat_2_2'] });
    expect([first.timelineStartFrame, first.sourceInFrame, first.sourceOutFrame, second.timelineStartFrame, second.sourceInFrame, second.sourceOutFrame]).toEqual([
      100, 10, 40, 115, 40, 70,
    ]);
    expect([first.text, first.label, second.text]).toEqual(['第一句。', '第一句。', '第二句話']);
    expect('timelineDurationFrames' in first).toBe(false);
    // The entrance stays on the first piece, the exit moves to the last.
    expect([first.transition, second.transition, first.transitionOut]).toEqual([clip.transition, undefined, undefined]);
    expect(second.transitionOut).toEqual(clip.transitionOut);
    expect([first.textRuns, second.textRuns]).toEqual([
      [{ id: 'r_beat_1', startOffset: 2, endOffset: 4, style: { color: '#f00' } }],
      [{ id: 'r_beat_1', startOffset: 0, endOffset: 2, style: { color: '#f00' } }],
    ]);
    expect((first.dynamicCaption as { timings: unknown }).timings).toEqual([{ id: 'w1_beat_1', startOffset: 0, endOffset: 4, startFrame: 0, endFrame: 12 }]);
    expect((second.dynamicCaption as { timings: unknown }).timings).toEqual([{ id: 'w2_beat_2', startOffset: 0, endOffset: 4, startFrame: 0, endFrame: 15 }]);
    expect([first.motion, second.motion]).toEqual([[{ id: 'k1_beat_1', frameOffset: 0, easing: 'linear' }], [{ id: 'k2_beat_1', frameOffset: 5, easing: 'linear' }]]);
  });

  it('keeps word timings in force on each piece: the text they were timed against becomes the piece text', () => {
    const timed = { ...clip, dynamicCaption: { ...(clip.dynamicCaption as object), timedText: clip.text } } as Clip;
    const stale = { ...clip, dynamicCaption: { ...(clip.dynamicCaption as object), timedText: '更早的字' } } as Clip;
    const inForce = (piece: Clip) => normalizeDynamicCaption(String(piece.text), piece.dynamicCaption).timings?.map((timing) => timing.id) ?? [];
    const [first, second] = applyCaptionBeatSplit({ clips: [timed], proposal: proposeCaptionBeatSplit({ clip: timed, fps: 30, maxCharactersPerSegment: 4 })! }).clips;
    expect([inForce(first), inForce(second)]).toEqual([['w1_beat_1'], ['w2_beat_2']]);
    // Timings that were already out of date before the split stay out of date on the pieces.
    const stalePieces = applyCaptionBeatSplit({ clips: [stale], proposal: proposeCaptionBeatSplit({ clip: stale, fps: 30, maxCharactersPerSegment: 4 })! }).clips;
    expect(stalePieces.map(inForce)).toEqual([[], []]);
  });

  it('refuses a missing caption, a caption edited since the preview, and a one-beat proposal', () => {
    expect(applyCaptionBeatSplit({ clips: [other], proposal })).toMatchObject({ changed: false, reason: 'caption clip not found', clips: [other] });
    expect(applyCaptionBeatSplit({ clips: [{ ...clip, text: '改過了' }], proposal })).toMatchObject({ changed: false, reason: 'caption text changed after preview' });
    expect(applyCaptionBeatSplit({ clips: [clip], proposal: { ...proposal, segments: proposal.segments.slice(0, 1) } })).toMatchObject({
      reason: 'caption does not need splitting',
    });
  });
});
