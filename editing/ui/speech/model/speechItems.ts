// What text to speech voices and where the voice clips go: the spoken text of a caption (its source
// line when it was translated, its lines joined into one sentence), the voiced items in time order,
// and the sound track that takes every clip of one request. Pure.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

export interface SpeechItem {
  readonly text: string;
  readonly startFrame: number;
}

/** A frame span [start, end). */
export interface FrameSpan {
  readonly start: number;
  readonly end: number;
}

/** The speeds offered: value and label; 1 is the default. */
export const SPEECH_SPEEDS: readonly { readonly value: number; readonly label: string }[] = [
  { value: 0.85, label: '慢' },
  { value: 1, label: '正常' },
  { value: 1.15, label: '快' },
];

/** The voice locales offered, in display order, with their group labels; other locales are not offered. */
export const SPEECH_LOCALE_GROUPS: readonly { readonly locale: string; readonly label: string }[] = [
  { locale: 'zh_TW', label: '中文（台灣）' },
  { locale: 'zh_CN', label: '中文（中國）' },
  { locale: 'zh_HK', label: '粵語（香港）' },
  { locale: 'en_US', label: '英文（美國）' },
  { locale: 'en_GB', label: '英文（英國）' },
  { locale: 'ja_JP', label: '日文' },
  { locale: 'ko_KR', label: '韓文' },
];

/** The order in which sound tracks are tried for voice clips. */
export const SPEECH_TRACK_ORDER: readonly string[] = ['a2', 'a3', 'a4', 'a1'];

/** The text a caption is voiced with: a translated caption's source line, its line breaks read as "，". */
export function speechText(caption: { readonly text?: unknown; readonly translation?: unknown }): string {
  const source = isRecord(caption.translation) && typeof caption.translation.source === 'string' ? caption.translation.source : undefined;
  const text = source ?? (typeof caption.text === 'string' ? caption.text : '');
  return text.replace(/[^\S\r\n]*(?:\r\n|\r|\n)[^\S\r\n]*/g, '，').trim();
}

/** The clips that have something to say, earliest first, each voiced from its start. */
export function collectSpeechItems(clips: readonly Clip[]): readonly SpeechItem[] {
  return clips
    .map((clip) => ({ text: speechText(clip), startFrame: clip.timelineStartFrame }))
    .filter((item) => item.text !== '')
    .sort((a, b) => a.startFrame - b.startFrame);
}

interface TrackDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
}

/** Whether a track takes clips over all the spans: not locked, and none of its clips overlaps a span. */
export function isTrackFreeForSpans(project: TrackDocument, trackId: string, spans: readonly FrameSpan[]): boolean {
  if (project.tracks.some((track) => track.id === trackId && track.locked === true)) return false;
  return !project.clips.some((clip) => clip.trackId === trackId && spans.some((span) => clip.timelineStartFrame < span.end && clipEndFrame(clip) > span.start));
}

/** The unlocked candidates among a2, a3, a4, a1 (the four ids themselves when the document has no sound track). */
export function speechTrackCandidates(project: TrackDocument): readonly string[] {
  const audio = project.tracks.filter((track) => track.type === 'audio');
  if (audio.length === 0) return SPEECH_TRACK_ORDER;
  return SPEECH_TRACK_ORDER.filter((id) => audio.some((track) => track.id === id && track.locked !== true));
}

export type SpeechTrackChoice = { readonly kind: 'free'; readonly trackId: string } | { readonly kind: 'busy' } | { readonly kind: 'locked' };

/**
 * The track for every voice clip of one request: the first candidate free over all the spans. When
 * every candidate has something under a span the answer is `busy`, never an occupied track: the clips
 * would land on top of what is there.
 */
export function pickSpeechTrack(project: TrackDocument, spans: readonly FrameSpan[]): SpeechTrackChoice {
  const candidates = speechTrackCandidates(project);
  if (candidates.length === 0) return { kind: 'locked' };
  const free = candidates.find((id) => isTrackFreeForSpans(project, id, spans));
  return free ? { kind: 'free', trackId: free } : { kind: 'busy' };
}
