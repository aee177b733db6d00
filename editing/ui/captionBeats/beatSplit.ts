// Caption beat split: a caption holding more text than its layout shows comfortably becomes short
// consecutive beats that share its time in proportion to their text. The cut points come from
// natural punctuation and reading amount; the split is only made from a proposal the user saw.
import { clipEndFrame, normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';

export type CaptionBeatSegment = {
  readonly id: string;
  /** UTF-16 offsets into the source text; the range has no white space at either end. */
  readonly startOffset: number;
  readonly endOffset: number;
  readonly text: string;
  /** Relative to the clip's start; consecutive from 0 to the clip's timeline length. */
  readonly startFrame: number;
  readonly endFrame: number;
};

export type CaptionBeatSplitProposal = {
  readonly clipId: string;
  readonly sourceText: string;
  readonly fps: number;
  readonly maxCharactersPerSegment: number;
  readonly minDurationFrames: number;
  readonly segments: readonly CaptionBeatSegment[];
};

export type BeatSplitRefusal = 'caption clip not found' | 'caption text changed after preview' | 'caption does not need splitting';

export type CaptionBeatSplitResult =
  | { readonly clips: readonly Clip[]; readonly changed: true; readonly selectedClipId: string; readonly selectedClipIds: readonly string[] }
  | { readonly clips: readonly Clip[]; readonly changed: false; readonly selectedClipIds: readonly string[]; readonly reason: BeatSplitRefusal };

const SPACE = /\s/u;
const STRONG_BREAK = new Set(['。', '！', '？', '!', '?', '；', ';', '：', ':', '\n']);
const SOFT_BREAK = new Set(['，', '、', ',']);

/** A caption's text as the split reads it: its text, else its label, else empty. */
export function captionSplitText(clip: Clip): string {
  if (typeof clip.text === 'string' && clip.text !== '') return clip.text;
  return typeof clip.label === 'string' ? clip.label : '';
}

/** Characters as the split counts them: code points other than white space. */
export function beatCharacterCount(text: string): number {
  let count = 0;
  for (const point of text) if (!SPACE.test(point)) count += 1;
  return count;
}

interface Range {
  readonly start: number;
  readonly end: number;
}

/** Text ranges of at most `max` characters, cut after the strongest break in the second half of each. */
export function splitTextIntoBeats(text: string, max: number): Range[] {
  const points: { readonly offset: number; readonly end: number; readonly point: string }[] = [];
  let offset = 0;
  for (const point of text) {
    points.push({ offset, end: offset + point.length, point });
    offset += point.length;
  }
  const first = points.findIndex((entry) => !SPACE.test(entry.point));
  if (first < 0) return [];
  let last = points.length - 1;
  while (SPACE.test(points[last].point)) last -= 1;
  const contentEnd = points[last].end;
  if (beatCharacterCount(text.slice(points[first].offset, contentEnd)) <= max) return [{ start: points[first].offset, end: contentEnd }];

  const priority = (point: string) => (STRONG_BREAK.has(point) ? 3 : SOFT_BREAK.has(point) ? 2 : SPACE.test(point) ? 1 : 0);
  const ranges: Range[] = [];
  const halfCount = Math.max(2, Math.floor(max * 0.5));
  let p = first;
  while (p <= last) {
    // Index of the point that ends the n-th counted character from p, or -1 when fewer remain.
    const after = (n: number) => {
      let counted = 0;
      for (let index = p; index <= last; index += 1) {
        if (!SPACE.test(points[index].point)) counted += 1;
        if (counted === n) return index;
      }
      return -1;
    };
    const full = after(max);
    let cut: number;
    if (full < 0 || full === last) cut = last;
    else {
      const half = after(halfCount);
      cut = full;
      let best = 0;
      for (let index = half; index <= full; index += 1) {
        const rank = priority(points[index].point);
        if (rank > 0 && rank >= best) {
          best = rank;
          cut = index;
        }
      }
    }
    let from = p;
    let to = cut;
    while (from <= to && SPACE.test(points[from].point)) from += 1;
    while (to >= from && SPACE.test(points[to].point)) to -= 1;
    if (from <= to) ranges.push({ start: points[from].offset, end: points[to].end });
    p = cut + 1;
    while (p <= last && SPACE.test(points[p].point)) p += 1;
  }
  return ranges;
}

/** Frames per beat: `min` each, the rest in proportion to max(1, count), spare frames to the largest remainders. */
export function shareFramesByUnits(counts: readonly number[], length: number, min: number): number[] {
  const weights = counts.map((count) => Math.max(1, count));
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  const rest = Math.max(0, length - counts.length * min);
  const frames = weights.map((weight) => min + Math.floor((rest * weight) / total));
  // Remainders in whole units of 1 / total, so equal parts compare equal.
  const remainders = weights.map((weight) => (rest * weight) % total);
  let spare = rest - frames.reduce((sum, value) => sum + value - min, 0);
  const order = remainders.map((_, index) => index).sort((a, b) => remainders[b] - remainders[a] || a - b);
  for (let turn = 0; spare > 0 && order.length > 0; turn += 1, spare -= 1) frames[order[turn % order.length]] += 1;
  return frames;
}

/** The split of a caption into beats, or null when it fits in one beat or its length allows only one. */
export function proposeCaptionBeatSplit(request: {
  readonly clip: Clip;
  readonly fps: number;
  readonly maxCharactersPerSegment: number;
}): CaptionBeatSplitProposal | null {
  const { clip } = request;
  const sourceText = captionSplitText(clip);
  const fps = Math.max(1, Math.round(request.fps));
  const maxCharactersPerSegment = Math.max(4, Math.round(request.maxCharactersPerSegment));
  const minDurationFrames = Math.max(1, Math.ceil(fps * 0.3));
  const length = Math.max(1, clipEndFrame(clip) - clip.timelineStartFrame);
  const allowed = Math.max(1, Math.floor(length / minDurationFrames));
  const ranges = splitTextIntoBeats(sourceText, maxCharactersPerSegment);
  while (ranges.length > allowed && ranges.length > 1) {
    let pick = 0;
    for (let index = 1; index < ranges.length - 1; index += 1) {
      const size = (at: number) => ranges[at].end - ranges[at].start + ranges[at + 1].end - ranges[at + 1].start;
      if (size(index) < size(pick)) pick = index;
    }
    ranges.splice(pick, 2, { start: ranges[pick].start, end: ranges[pick + 1].end });
  }
  if (ranges.length <= 1) return null;
  const frames = shareFramesByUnits(
    ranges.map((range) => beatCharacterCount(sourceText.slice(range.start, range.end))),
    length,
    minDurationFrames,
  );
  let at = 0;
  const segments = ranges.map((range, index) => {
    const startFrame = at;
    at = index === ranges.length - 1 ? length : at + frames[index];
    const text = sourceText.slice(range.start, range.end).trim();
    return { id: `beat_${index + 1}`, startOffset: range.start, endOffset: range.end, text, startFrame, endFrame: at };
  });
  return { clipId: clip.id, sourceText, fps, maxCharactersPerSegment, minDurationFrames, segments };
}

interface Spanned {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
}

function clipRuns<T extends Spanned>(runs: readonly T[], segment: CaptionBeatSegment): T[] {
  return runs.flatMap((run, position) => {
    const start = Math.max(run.startOffset, segment.startOffset);
    const end = Math.min(run.endOffset, segment.endOffset);
    if (end <= start) return [];
    return [{ ...run, id: `${run.id}_beat_${position + 1}`, startOffset: start - segment.startOffset, endOffset: end - segment.startOffset }];
  });
}

function splitDynamicCaption(caption: unknown, segment: CaptionBeatSegment, sourceText: string): unknown {
  if (!isRecord(caption)) return caption;
  const { timings, ...kept } = caption;
  // Timings count only against the text they were timed on: timed on the whole caption, they are
  // now timed on the piece; timings already out of date stay so.
  const rest = kept.timedText === sourceText ? { ...kept, timedText: segment.text } : kept;
  if (!Array.isArray(timings)) return rest;
  const pieceTimings = timings.flatMap((timing: unknown, position) => {
    if (!isRecord(timing)) return [];
    const { startOffset, endOffset, startFrame, endFrame, id } = timing as Record<string, number & string>;
    const start = Math.max(startOffset, segment.startOffset);
    const end = Math.min(endOffset, segment.endOffset);
    const from = Math.max(startFrame, segment.startFrame);
    const to = Math.min(endFrame, segment.endFrame);
    if (end <= start || to <= from) return [];
    return [
      {
        ...timing,
        id: `${id}_beat_${position + 1}`,
        startOffset: start - segment.startOffset,
        endOffset: end - segment.startOffset,
        startFrame: from - segment.startFrame,
        endFrame: to - segment.startFrame,
      },
    ];
  });
  return pieceTimings.length > 0 ? { ...rest, timings: pieceTimings } : rest;
}

/**
 * The caption replaced by its beats, at its place in the clip list, the pieces selected. The
 * incoming transition stays on the first piece and the outgoing one moves to the last, so the
 * caption still enters and leaves as it did.
 */
export function applyCaptionBeatSplit(request: {
  readonly clips: readonly Clip[];
  readonly proposal: CaptionBeatSplitProposal;
  readonly makeClipId?: (segment: CaptionBeatSegment, index: number) => string;
}): CaptionBeatSplitResult {
  const { clips, proposal } = request;
  const refuse = (reason: BeatSplitRefusal) => ({ clips, changed: false as const, selectedClipIds: [], reason });
  const place = clips.findIndex((clip) => clip.id === proposal.clipId);
  if (place < 0) return refuse('caption clip not found');
  const clip = clips[place];
  if (captionSplitText(clip) !== proposal.sourceText) return refuse('caption text changed after preview');
  if (proposal.segments.length <= 1) return refuse('caption does not need splitting');
  const makeId = request.makeClipId ?? ((segment, index) => `${clip.id}_${segment.id}_${index + 1}`);
  const speed = normalizeClipSpeed(clip.speed);
  const length = Math.max(1, clipEndFrame(clip) - clip.timelineStartFrame);
  const runs = Array.isArray(clip.textRuns) ? (clip.textRuns as readonly Spanned[]) : [];
  const lastIndex = proposal.segments.length - 1;
  const pieces = proposal.segments.map((segment, index) => {
    const { timelineDurationFrames: _placed, transition, transitionOut, textRuns: _runs, motion, dynamicCaption, ...rest } = clip;
    const piece: Record<string, unknown> = {
      ...rest,
      id: makeId(segment, index),
      timelineStartFrame: clip.timelineStartFrame + segment.startFrame,
      sourceInFrame: clip.sourceInFrame + Math.round(segment.startFrame * speed),
      sourceOutFrame: segment.endFrame >= length ? clip.sourceOutFrame : clip.sourceInFrame + Math.round(segment.endFrame * speed),
      label: segment.text,
      text: segment.text,
    };
    if (index === 0 && transition !== undefined) piece.transition = transition;
    if (index === lastIndex && transitionOut !== undefined) piece.transitionOut = transitionOut;
    const pieceRuns = clipRuns(runs, segment);
    if (pieceRuns.length > 0) piece.textRuns = pieceRuns;
    if (dynamicCaption !== undefined) piece.dynamicCaption = splitDynamicCaption(dynamicCaption, segment, proposal.sourceText);
    const keyframes = (motion ?? []).filter((keyframe) => keyframe.frameOffset >= segment.startFrame && keyframe.frameOffset < segment.endFrame);
    if (keyframes.length > 0)
      piece.motion = keyframes.map((keyframe, position) => ({
        ...keyframe,
        id: `${keyframe.id}_beat_${position + 1}`,
        frameOffset: keyframe.frameOffset - segment.startFrame,
      }));
    return piece as Clip;
  });
  const ids = pieces.map((piece) => piece.id);
  return { clips: [...clips.slice(0, place), ...pieces, ...clips.slice(place + 1)], changed: true, selectedClipId: ids[0], selectedClipIds: ids };
}
