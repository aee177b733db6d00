// Clip timing: how long a clip lasts on the timeline, where it ends and whether two clips collide.
// Every part of the editor counts with these, so they live beside the clip record.
import { isFiniteNumber } from './records.ts';

/** The clip fields that timing reads. */
export interface ClipTimingFields {
  readonly id: string;
  readonly trackId: string;
  readonly timelineStartFrame: number;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly speed?: unknown;
}

export const MIN_CLIP_SPEED = 0.25;
export const MAX_CLIP_SPEED = 4;

/** Effective speed: clamped 0.25..4; 1 when missing or not a finite number. */
export function normalizeClipSpeed(speed: unknown): number {
  if (!isFiniteNumber(speed)) return 1;
  return Math.min(MAX_CLIP_SPEED, Math.max(MIN_CLIP_SPEED, speed));
}

export function clipSourceFrames(clip: ClipTimingFields): number {
  return Math.max(0, clip.sourceOutFrame - clip.sourceInFrame);
}

/** Timeline length: 0 for an empty source range, else at least one frame. */
export function clipTimelineFrames(clip: ClipTimingFields): number {
  const span = clipSourceFrames(clip);
  if (span === 0) return 0;
  return Math.max(1, Math.round(span / normalizeClipSpeed(clip.speed)));
}

/** Frames the clip occupies: like the timeline length, but never 0. */
export function clipPlacedFrames(clip: ClipTimingFields): number {
  return Math.max(1, Math.round(clipSourceFrames(clip) / normalizeClipSpeed(clip.speed)));
}

/** Exclusive end frame; a clip always covers at least one frame. */
export function clipEndFrame(clip: ClipTimingFields): number {
  return clip.timelineStartFrame + clipPlacedFrames(clip);
}

/** Largest clip start plus timeline length; 0 without clips. */
export function sequenceEndFrame(clips: readonly ClipTimingFields[]): number {
  let end = 0;
  for (const clip of clips) end = Math.max(end, clip.timelineStartFrame + clipTimelineFrames(clip));
  return end;
}

export function frameSpan(start: number, end: number): number {
  return Math.max(0, Math.round(end) - Math.round(start));
}

/** round(frame) + round(delta) limited to 0..max(0, limit); non-finite inputs count as 0. */
export function offsetFrameClamped(frame: number, delta: number, limit: number): number {
  const from = Number.isFinite(frame) ? Math.round(frame) : 0;
  const by = Number.isFinite(delta) ? Math.round(delta) : 0;
  const upper = Number.isFinite(limit) ? Math.max(0, limit) : 0;
  return Math.min(upper, Math.max(0, from + by));
}

export function clipsOverlap(a: ClipTimingFields, b: ClipTimingFields): boolean {
  return a.trackId === b.trackId && a.timelineStartFrame < clipEndFrame(b) && b.timelineStartFrame < clipEndFrame(a);
}

export type PlacementCheck = { readonly valid: true } | { readonly valid: false; readonly reason: string };

const VALID: PlacementCheck = { valid: true };

export function validateClipPlacement(clip: ClipTimingFields, clips: readonly ClipTimingFields[]): PlacementCheck {
  if (!(clip.timelineStartFrame >= 0)) return { valid: false, reason: 'timelineStartFrame must be non-negative' };
  if (!(clipSourceFrames(clip) > 0)) return { valid: false, reason: 'clip duration must be positive' };
  const other = clips.find((candidate) => candidate.id !== clip.id && clipsOverlap(clip, candidate));
  return other ? { valid: false, reason: `clip overlaps ${other.id}` } : VALID;
}

/** More than this many changed clips are checked with one sorted sweep per track first. */
const SWEEP_THRESHOLD = 16;

export function validateClipPlacements(changed: readonly ClipTimingFields[], clips: readonly ClipTimingFields[]): PlacementCheck {
  const sweepable = changed.length > SWEEP_THRESHOLD && changed.every((clip) => clip.timelineStartFrame >= 0 && clipSourceFrames(clip) > 0);
  if (sweepable && !sweepFindsPossibleOverlap(changed, clips)) return VALID;
  for (const clip of changed) {
    const check = validateClipPlacement(clip, clips);
    if (!check.valid) return check;
  }
  return VALID;
}

function sweepFindsPossibleOverlap(changed: readonly ClipTimingFields[], clips: readonly ClipTimingFields[]): boolean {
  const changedById = new Map(changed.map((clip) => [clip.id, clip]));
  const tracks = new Set(changed.map((clip) => clip.trackId));
  const byTrack = new Map<string, { clip: ClipTimingFields; isChanged: boolean }[]>();
  const add = (clip: ClipTimingFields, isChanged: boolean): void => {
    if (!tracks.has(clip.trackId)) return;
    const group = byTrack.get(clip.trackId) ?? [];
    group.push({ clip, isChanged });
    byTrack.set(clip.trackId, group);
  };
  for (const clip of clips) {
    if (!changedById.has(clip.id)) add(clip, false);
  }
  for (const clip of changed) add(clip, true);
  for (const group of byTrack.values()) {
    group.sort((a, b) => a.clip.timelineStartFrame - b.clip.timelineStartFrame);
    let endOfAll = Number.NEGATIVE_INFINITY;
    let endOfChanged = Number.NEGATIVE_INFINITY;
    for (const { clip, isChanged } of group) {
      const start = clip.timelineStartFrame;
      if (isChanged ? start < endOfAll : start < endOfChanged) return true;
      const end = clipEndFrame(clip);
      endOfAll = Math.max(endOfAll, end);
      if (isChanged) endOfChanged = Math.max(endOfChanged, end);
    }
  }
  return false;
}
