// Tracks of a sequence: the fixed id space and display order, the factory tracks, adding a track and
// which tracks are seen or heard.
import { isRecord, reuseList, reuseRecord, type JsonRecord } from './records.ts';

export type TrackType = 'video' | 'audio' | 'text';
export type TrackKind = 'video' | 'audio';

export interface Track {
  readonly id: string;
  readonly type: TrackType;
  readonly name: string;
  readonly locked?: boolean;
  readonly muted?: boolean;
  readonly solo: boolean;
  readonly targeted?: boolean;
  readonly [key: string]: unknown;
}

/** Display order, top to bottom; any other id comes after these. */
export const TRACK_DISPLAY_ORDER = ['v6', 'v5', 'v4', 'v3', 'v2', 'v1', 'a1', 'a2', 'a3', 'a4'] as const;
const VIDEO_CREATION_ORDER = ['v1', 'v2', 'v3', 'v4', 'v5', 'v6'] as const;
const AUDIO_CREATION_ORDER = ['a1', 'a2', 'a3', 'a4'] as const;

export function trackOrderIndex(id: string): number {
  const index = (TRACK_DISPLAY_ORDER as readonly string[]).indexOf(id);
  return index < 0 ? TRACK_DISPLAY_ORDER.length : index;
}

/** A copy sorted into display order; equal indices keep their order. */
export function sortTracks<T extends { readonly id: string }>(tracks: readonly T[]): readonly T[] {
  return [...tracks].sort((a, b) => trackOrderIndex(a.id) - trackOrderIndex(b.id));
}

/** A fresh track record as the editor makes it. */
export function newTrack(id: string): Track {
  const kind: TrackKind = id.startsWith('a') ? 'audio' : 'video';
  return {
    id,
    type: kind,
    name: `${id.toUpperCase()} ${kind === 'video' ? 'Video' : 'Audio'}`,
    locked: false,
    muted: false,
    solo: false,
    targeted: id === 'v1' || id === 'a1',
  };
}

export function factoryTracks(): readonly Track[] {
  return [
    { ...newTrack('v1'), name: 'V1 Main Video' },
    { ...newTrack('a1'), name: 'A1 Source Audio' },
  ];
}

export function isPictureTrack(track: { readonly type: string }): boolean {
  return track.type === 'video' || track.type === 'text';
}

export function trackTypeOf(tracks: readonly Track[], id: string): TrackType | undefined {
  return tracks.find((track) => track.id === id)?.type;
}

/**
 * The track a title goes to: the first targeted picture track; else v1 when it is a picture track;
 * else the first picture track; else "v1".
 */
function firstPictureTrack(tracks: readonly Track[]): string | undefined {
  const targeted = tracks.find((track) => track.targeted === true && isPictureTrack(track));
  if (targeted) return targeted.id;
  const v1 = tracks.find((track) => track.id === 'v1');
  if (v1 && isPictureTrack(v1)) return v1.id;
  return tracks.find(isPictureTrack)?.id;
}

/**
 * The track a title goes to when none is named: the first targeted video or text track, else v1
 * when it is one, else the first video or text track, else "v1". Unlocked tracks are looked at
 * first, so a title never lands on a locked track while a free one exists.
 */
export function targetVideoTrackId(document: { readonly tracks: readonly Track[] }): string {
  const { tracks } = document;
  return firstPictureTrack(tracks.filter((track) => track.locked !== true)) ?? firstPictureTrack(tracks) ?? 'v1';
}

function sameGroup(a: Track, b: Track): boolean {
  return (a.type === 'audio') === (b.type === 'audio');
}

/** A track plays when it is not muted and either it is solo or no track of its group is solo. */
export function isTrackPlaying(track: Track, tracks: readonly Track[]): boolean {
  if (track.muted === true) return false;
  if (track.solo) return true;
  return !tracks.some((other) => other.solo && sameGroup(other, track));
}

export type AddTrackResult<D> = { readonly ok: true; readonly track: Track; readonly project: D } | { readonly ok: false; readonly reason: string };

/**
 * Adds the first free track id of the kind; with `beforeId`, only ids displayed above that track
 * qualify. The new document has its tracks in display order and a fresh `updatedAt`.
 */
export function addTrack<D extends { readonly tracks: readonly Track[] }>(document: D, kind: TrackKind, beforeId?: string, now: Date = new Date()): AddTrackResult<D> {
  const used = new Set(document.tracks.map((track) => track.id));
  const limit = beforeId === undefined ? Number.POSITIVE_INFINITY : trackOrderIndex(beforeId);
  const order = kind === 'video' ? VIDEO_CREATION_ORDER : AUDIO_CREATION_ORDER;
  const id = order.find((candidate) => !used.has(candidate) && trackOrderIndex(candidate) < limit);
  if (id === undefined) {
    return { ok: false, reason: kind === 'video' ? '已經沒有可新增的影片軌。' : '已經沒有可新增的音訊軌。' };
  }
  const track = newTrack(id);
  const project = { ...document, tracks: sortTracks([...document.tracks, track]), updatedAt: now.toISOString() };
  return { ok: true, track, project };
}

function normalizeTrackType(value: unknown, id: string): TrackType {
  if (value === 'video' || value === 'audio' || value === 'text') return value;
  return id.startsWith('a') ? 'audio' : 'video';
}

function normalizeTrack(stored: JsonRecord, base: Track | undefined): Track | undefined {
  const merged: JsonRecord = base ? { ...base, ...stored } : stored;
  const id = typeof merged.id === 'string' ? merged.id : undefined;
  if (id === undefined || id === '') return undefined;
  const normal: Record<string, unknown> = { ...merged };
  normal.type = normalizeTrackType(merged.type, id);
  normal.name = typeof merged.name === 'string' ? merged.name : newTrack(id).name;
  if (merged.locked !== undefined) normal.locked = merged.locked === true;
  if (merged.muted !== undefined) normal.muted = merged.muted === true;
  normal.solo = merged.solo === true;
  if (merged.targeted === undefined) normal.targeted = id === 'v1' || id === 'a1';
  else normal.targeted = merged.targeted === true;
  return reuseRecord(stored, normal as Track);
}

/**
 * Tracks of a stored document: the factory tracks v1 and a1 overlaid with the stored tracks of the
 * same id, then the stored tracks with other ids in stored order, sorted into display order. v1 and
 * a1 therefore always exist. Stored entries without an id are dropped.
 */
export function normalizeTracks(stored: unknown): readonly Track[] {
  const storedTracks = Array.isArray(stored) ? stored.filter(isRecord) : [];
  const factory = factoryTracks();
  const factoryIds = new Set(factory.map((track) => track.id));
  const result: Track[] = [];
  for (const base of factory) {
    const overlay = storedTracks.find((track) => track.id === base.id);
    result.push((overlay && normalizeTrack(overlay, base)) ?? base);
  }
  for (const track of storedTracks) {
    if (typeof track.id === 'string' && factoryIds.has(track.id)) continue;
    const normal = normalizeTrack(track, undefined);
    if (normal) result.push(normal);
  }
  return reuseList(stored, sortTracks(result));
}

/** A sound track is heard, and a picture track seen, by the same solo and mute rule. */
export const isTrackAudible = isTrackPlaying;
export const isTrackVisible = isTrackPlaying;
