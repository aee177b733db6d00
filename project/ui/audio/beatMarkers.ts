// Beats to timeline markers: the stored options of the beat detection, the choice of beats by mode
// and confidence, and the markers of one clip's chosen beats (a clip's earlier beat markers are
// replaced; other markers stay).
import type { Clip } from '../model/clip.ts';
import { clipTimelineFrames } from '../model/clipTiming.ts';
import { isRecord } from '../model/records.ts';

export const BEAT_OPTIONS_KEY = 'korvel.beatDetection.options.v1';
export const BEAT_RESOURCE_IDS = ['beat-this-model', 'beat-this-filterbank'] as const;
export const MAX_BEAT_MARKERS = 2000;

export type BeatMode = 'downbeats' | 'beats' | 'every2' | 'every4' | 'every8';
export const BEAT_MODES: readonly { readonly mode: BeatMode; readonly label: string }[] = [
  { mode: 'downbeats', label: '每小節第一拍' },
  { mode: 'beats', label: '每一拍（小節第一拍用紅色）' },
  { mode: 'every2', label: '每 2 拍' },
  { mode: 'every4', label: '每 4 拍' },
  { mode: 'every8', label: '每 8 拍' },
];

export interface BeatOptions {
  readonly mode: BeatMode;
  readonly offsetMs: number;
  readonly minConfidence: number;
}

export interface Beat {
  readonly time: number;
  readonly confidence: number;
  readonly downbeat: boolean;
}

export interface BeatMarker {
  readonly id: string;
  readonly frame: number;
  readonly label: string;
  readonly color: 'red' | 'blue';
  readonly note: string;
  readonly source: 'ai';
  readonly createdAt: string;
}

const roundedWithin = (value: unknown, min: number, max: number, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, Math.round(value))) : fallback;

/** Options from their stored text; anything unreadable gives the defaults. */
export function readBeatOptions(stored: string | null | undefined): BeatOptions {
  let value: unknown;
  try {
    value = stored ? JSON.parse(stored) : undefined;
  } catch {
    value = undefined;
  }
  const record = isRecord(value) ? value : {};
  const mode = BEAT_MODES.some((entry) => entry.mode === record.mode) ? (record.mode as BeatMode) : 'downbeats';
  return { mode, offsetMs: roundedWithin(record.offsetMs, -300, 300, 0), minConfidence: roundedWithin(record.minConfidence, 50, 99, 50) };
}

const EVERY: Partial<Record<BeatMode, number>> = { every2: 2, every4: 4, every8: 8 };

/** The beats the options keep, in order. */
export function chooseBeats(beats: readonly Beat[], options: BeatOptions): readonly Beat[] {
  const kept = beats.filter((beat) => beat.confidence * 100 >= options.minConfidence);
  if (options.mode === 'downbeats') return kept.filter((beat) => beat.downbeat);
  const every = EVERY[options.mode];
  if (!every) return kept;
  const first = Math.max(
    0,
    kept.findIndex((beat) => beat.downbeat),
  );
  return kept.filter((_, index) => index >= first && (index - first) % every === 0);
}

/** The "note" that marks a clip's beat markers. */
export const beatNoteOf = (clipId: string) => `節拍:${clipId}`;

export interface PlacedBeats {
  readonly markers: readonly unknown[];
  readonly added: number;
  readonly downbeats: number;
  readonly truncated: boolean;
}

/** The marker list with the clip's earlier beat markers replaced by markers at the chosen beats. */
export function placeBeatMarkers(
  markers: readonly unknown[],
  clip: Clip,
  chosen: readonly Beat[],
  options: BeatOptions,
  fps: number,
  now: Date = new Date(),
  random: () => number = Math.random,
): PlacedBeats {
  const note = beatNoteOf(clip.id);
  const kept = markers.filter((marker) => !(isRecord(marker) && marker.note === note));
  const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
  const length = Math.max(0, clipTimelineFrames(clip));
  const used = new Set<number>();
  const added: BeatMarker[] = [];
  let truncated = false;
  for (const beat of chosen) {
    if (added.length >= MAX_BEAT_MARKERS) {
      truncated = true;
      break;
    }
    const sourceFrame = (beat.time + options.offsetMs / 1000) * fps;
    const frame = Math.round(clip.timelineStartFrame + (sourceFrame - clip.sourceInFrame) / speed);
    if (frame < clip.timelineStartFrame || frame >= clip.timelineStartFrame + length || used.has(frame)) continue;
    used.add(frame);
    const randomPart = Array.from({ length: 8 }, () => Math.floor(random() * 36).toString(36)).join('');
    added.push({
      id: `marker_beat_${randomPart}${now.getTime().toString(36)}`,
      frame,
      label: beat.downbeat ? '小節' : '拍',
      color: beat.downbeat ? 'red' : 'blue',
      note,
      source: 'ai',
      createdAt: now.toISOString(),
    });
  }
  const frameOf = (marker: unknown) => (isRecord(marker) && typeof marker.frame === 'number' ? marker.frame : 0);
  return {
    markers: [...kept, ...added].sort((a, b) => frameOf(a) - frameOf(b)),
    added: added.length,
    downbeats: added.filter((marker) => marker.color === 'red').length,
    truncated,
  };
}
