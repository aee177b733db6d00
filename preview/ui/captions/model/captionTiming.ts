// Placing a transcript on the timeline: cues timed in an asset's own frames move to where its clip
// sits, and aligned tokens are matched letter by letter against each caption so that it gets
// per-word timings for the dynamic caption styles.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipTimelineFrames, normalizeClipSpeed } from '../../../../project/ui/model/clipTiming.ts';
import { normalizeDynamicCaption, type CaptionTiming } from '../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';

export interface SourceSegment {
  readonly startFrame: number;
  readonly endFrame: number;
  readonly [key: string]: unknown;
}

export interface AlignedToken {
  readonly start: number;
  readonly end: number;
  readonly text: string;
}

type PlacedClip = Pick<Clip, 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame' | 'speed'> & { readonly id?: string; readonly trackId?: string };

const LETTER_OR_NUMBER = /[\p{L}\p{N}]/u;

/** Among the asset's clips that are not text clips: the preferred one, else the earliest placed. */
export function anchorClipForAsset<C extends Clip>(clips: readonly C[], assetId: string, preferredClipId?: string): C | undefined {
  const own = clips.filter((clip) => clip.assetId === assetId && clip.text === undefined);
  const preferred = preferredClipId === undefined ? undefined : own.find((clip) => clip.id === preferredClipId);
  if (preferred) return preferred;
  let first: C | undefined;
  for (const clip of own) if (!first || clip.timelineStartFrame < first.timelineStartFrame) first = clip;
  return first;
}

export function placeSourceSegmentsOnTimeline<S extends SourceSegment>(segments: readonly S[], clip?: PlacedClip): readonly S[] {
  if (!clip) return segments;
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  const start = clip.timelineStartFrame;
  const end = start + clipTimelineFrames({ id: '', trackId: '', ...clip, speed: normalizeClipSpeed(speed) });
  const placed: S[] = [];
  for (const segment of segments) {
    const s = Math.round(start + (segment.startFrame - clip.sourceInFrame) / speed);
    const e = Math.round(start + (segment.endFrame - clip.sourceInFrame) / speed);
    if (!(e > start && s < end)) continue;
    const from = Math.max(start, Math.min(end, s));
    const to = Math.max(start, Math.min(end, e));
    if (to <= from) continue;
    placed.push({ ...segment, startFrame: from, endFrame: to });
  }
  return placed;
}

function lettersOnly(text: string): string {
  return Array.from(text)
    .filter((character) => LETTER_OR_NUMBER.test(character))
    .join('');
}

interface CaptionCharacter {
  readonly character: string;
  readonly offset: number;
}

function captionCharacters(text: string): readonly CaptionCharacter[] {
  const out: CaptionCharacter[] = [];
  let offset = 0;
  for (const character of text) {
    if (LETTER_OR_NUMBER.test(character)) out.push({ character, offset });
    offset += character.length;
  }
  return out;
}

export function applyTranscriptTimings<C extends Clip>(
  captionClips: readonly C[],
  tokens: readonly AlignedToken[],
  fps: number,
  anchorClip?: PlacedClip,
  convert?: (text: string) => string,
): readonly C[] {
  const segments: (SourceSegment & { readonly id: string; readonly text: string })[] = [];
  tokens.forEach((token, index) => {
    if (!Number.isFinite(token.start) || !Number.isFinite(token.end) || token.start < 0 || token.end <= token.start) return;
    const text = lettersOnly(convert ? convert(token.text) : token.text);
    if (text === '') return;
    segments.push({ id: `asr_${index}`, text, startFrame: Math.round(token.start * fps), endFrame: Math.round(token.end * fps) });
  });
  const placed = placeSourceSegmentsOnTimeline(segments, anchorClip);
  return captionClips.map((clip) => {
    const text = typeof clip.text === 'string' ? clip.text : '';
    const length = Math.max(0, clip.sourceOutFrame - clip.sourceInFrame);
    const start = clip.timelineStartFrame;
    const own = placed.filter((token) => token.endFrame > start && token.startFrame < start + length);
    const characters = captionCharacters(text);
    if (characters.length === 0) return clip;
    if (own.map((token) => token.text).join('') !== characters.map((entry) => entry.character).join('')) return clip;
    const timings: CaptionTiming[] = [];
    let p = 0;
    let g = 0;
    for (const token of own) {
      const k = Array.from(token.text).length;
      const last = characters[p + k - 1];
      const timing = {
        id: token.id,
        startOffset: characters[p].offset,
        endOffset: last.offset + last.character.length,
        startFrame: Math.max(g, 0, token.startFrame - start),
        endFrame: Math.min(length, token.endFrame - start),
      };
      timings.push(timing);
      p += k;
      g = timing.endFrame;
    }
    if (timings.some((timing) => timing.endFrame <= timing.startFrame)) return clip;
    const existing = typeof clip.dynamicCaption === 'object' && clip.dynamicCaption !== null ? (clip.dynamicCaption as Record<string, unknown>) : {};
    const dynamicCaption = normalizeDynamicCaption(text, { ...existing, mode: existing.mode ?? 'off', timings, timedText: text, timingSource: 'asr' });
    return { ...clip, dynamicCaption };
  });
}
