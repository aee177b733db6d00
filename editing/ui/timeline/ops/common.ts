// Counting rules every timeline operation shares: whole frames, timeline ↔ source conversion at a
// clip's speed, link groups, listed tracks, new ids and the refusal and placement checks.
import { clipEndFrame, clipTimelineFrames, normalizeClipSpeed, validateClipPlacements } from '../../../../project/ui/model/clipTiming.ts';
import { trackOrderIndex } from '../../../../project/ui/model/tracks.ts';
import type { Clip, EditResult, Track } from './types.ts';

export { clipEndFrame, clipTimelineFrames, normalizeClipSpeed, trackOrderIndex };

/** A caller's frame: rounded, halves up (2.5 → 3, −2.5 → −2); not a finite number counts as 0. */
export function wholeFrame(value: number | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.round(value) : 0;
}

/** Frames and lengths from callers must be numbers; a NaN or an infinity refuses the edit rather than landing at 0. */
export const NOT_A_FRAME = 'frame is not a number';

export function anyNotAFrame(...values: readonly (number | undefined)[]): boolean {
  return values.some((value) => value !== undefined && !Number.isFinite(value));
}

/** Source frames a timeline stretch of `frames` covers on the clip: round(frames × speed). */
export function toSourceFrames(clip: Pick<Clip, 'speed'>, frames: number): number {
  return Math.round(frames * normalizeClipSpeed(clip.speed));
}

/** Timeline frames that `frames` source frames cover: floor(frames ÷ speed); unlimited stays unlimited. */
export function toTimelineFrames(clip: Pick<Clip, 'speed'>, frames: number): number {
  if (!Number.isFinite(frames)) return frames;
  return Math.floor(frames / normalizeClipSpeed(clip.speed));
}

/** Timeline length where an empty clip counts as 0. */
export const clipLength = clipTimelineFrames;

export const clipEnd = clipEndFrame;

/** A clip with `text` (any string) is a title clip for the trims and the roll. */
export function hasText(clip: Clip): boolean {
  return typeof clip.text === 'string';
}

// ---- results ---------------------------------------------------------------------------------

export function refuse(clips: readonly Clip[], reason: string): EditResult {
  return { clips, changed: false, reason };
}

export function changedResult(clips: readonly Clip[], selectedClipId?: string, selectedClipIds?: readonly string[]): EditResult {
  return {
    clips,
    changed: true,
    ...(selectedClipId === undefined ? {} : { selectedClipId }),
    ...(selectedClipIds === undefined ? {} : { selectedClipIds }),
  };
}

/** The first placement reason of the changed clips against the list, or undefined when all fit. */
export function placementProblem(changed: readonly Clip[], clips: readonly Clip[]): string | undefined {
  if (changed.length === 0) return undefined;
  const check = validateClipPlacements(changed, clips);
  return check.valid ? undefined : check.reason;
}

// ---- clip copies -----------------------------------------------------------------------------

/**
 * A copy with a new source range. A stored placed length belongs to the old range, so it goes.
 */
export function withSourceRange(clip: Clip, sourceInFrame: number, sourceOutFrame: number): Clip {
  const { timelineDurationFrames: _placed, ...rest } = clip;
  return { ...rest, sourceInFrame, sourceOutFrame } as Clip;
}

/** The left part of a cut at `frame`: same id, out = in + source frames of (frame − start). */
export function leftPartAt(clip: Clip, frame: number): Clip {
  return withSourceRange(clip, clip.sourceInFrame, clip.sourceInFrame + toSourceFrames(clip, frame - clip.timelineStartFrame));
}

/** The group of a right-hand piece cut at `frame`: a string group gets "_right_{frame}", null and absent stay. */
export function rightLinkGroupId(group: unknown, frame: number): unknown {
  return typeof group === 'string' ? `${group}_right_${frame}` : group;
}

/** A copy of `clip` with another link group; an absent group stays absent. */
export function withLinkGroup(clip: Clip, group: unknown): Clip {
  if (group === undefined) {
    if (!('linkGroupId' in clip)) return clip;
    const { linkGroupId: _group, ...rest } = clip;
    return rest as Clip;
  }
  return { ...clip, linkGroupId: group };
}

/** The tail of a cut at `frame` as a new clip: new id, right-hand group, the given start and in point. */
export function rightPieceAt(clip: Clip, id: string, frame: number, start: number, sourceInFrame: number): Clip {
  const piece = withSourceRange(clip, sourceInFrame, clip.sourceOutFrame);
  return withLinkGroup({ ...piece, id, timelineStartFrame: start }, rightLinkGroupId(clip.linkGroupId, frame));
}

// ---- ids ---------------------------------------------------------------------------------------

/**
 * Hands out new clip ids that no clip of the list has and no earlier id of this operation took:
 * a taken id gets "_2", "_3" … so two clips never share an id, whatever id maker the caller passed.
 */
export class IdClaims {
  private readonly taken: Set<string>;

  constructor(clips: readonly Clip[]) {
    this.taken = new Set(clips.map((clip) => clip.id));
  }

  claim(wanted: string): string {
    let id = wanted;
    for (let n = 2; this.taken.has(id); n += 1) id = `${wanted}_${n}`;
    this.taken.add(id);
    return id;
  }
}

// ---- tracks and links --------------------------------------------------------------------------

/** The listed tracks: the given ids, or every track when none are given. */
export function trackFilter(trackIds: readonly string[] | undefined): (trackId: string) => boolean {
  if (!trackIds || trackIds.length === 0) return () => true;
  const listed = new Set(trackIds);
  return (trackId) => listed.has(trackId);
}

export function isLocked(tracks: readonly Track[] | undefined, trackId: string): boolean {
  return tracks?.some((track) => track.id === trackId && track.locked === true) ?? false;
}

/** Start, then track order, then list position. */
export function byStartThenTrack(a: Clip, b: Clip): number {
  return a.timelineStartFrame - b.timelineStartFrame || trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId);
}

function otherLetter(trackId: string): string | undefined {
  if (trackId.startsWith('v')) return 'a';
  if (trackId.startsWith('a')) return 'v';
  return undefined;
}

/** Clips with the same asset, start and source range (candidates for legacy pairing). */
function placementKey(clip: Clip): string {
  return JSON.stringify([clip.assetId, clip.timelineStartFrame, clip.sourceInFrame, clip.sourceOutFrame]);
}

/**
 * Link partners of any clip of one list, indexed once. A string group makes all its clips partners;
 * null means no partner; an absent group pairs the clip with every clip that is not explicitly
 * unlinked and has the same asset, start and source range on a track of the other letter (v against a).
 */
export class LinkIndex {
  private readonly byId = new Map<string, Clip>();
  private readonly byGroup = new Map<string, Clip[]>();
  private readonly byPlacement = new Map<string, Clip[]>();

  constructor(clips: readonly Clip[]) {
    for (const clip of clips) {
      if (!this.byId.has(clip.id)) this.byId.set(clip.id, clip);
      if (typeof clip.linkGroupId === 'string') push(this.byGroup, clip.linkGroupId, clip);
      push(this.byPlacement, placementKey(clip), clip);
    }
  }

  /** The clip and its partners, the clip first, the others in list order, no repeats; nothing for a missing clip. */
  partners(clipId: string): readonly string[] {
    const clip = this.byId.get(clipId);
    if (!clip) return [];
    const group = clip.linkGroupId;
    if (group === null) return [clip.id];
    const letter = otherLetter(clip.trackId);
    const others =
      typeof group === 'string'
        ? (this.byGroup.get(group) ?? [])
        : group === undefined && letter !== undefined
          ? (this.byPlacement.get(placementKey(clip)) ?? []).filter((other) => other.linkGroupId !== null && other.trackId.startsWith(letter))
          : [];
    return [...new Set([clip.id, ...others.map((other) => other.id)])];
  }
}

function push<K, V>(map: Map<K, V[]>, key: K, value: V): void {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/** The clip and its link partners, the clip first, no repeats; nothing for a missing clip. */
export function linkPartnerIds(clips: readonly Clip[], clipId: string): readonly string[] {
  return new LinkIndex(clips).partners(clipId);
}

/** Ids in document order. */
export function inDocumentOrder(clips: readonly Clip[], ids: Iterable<string>): readonly string[] {
  const wanted = new Set(ids);
  return clips.filter((clip) => wanted.has(clip.id)).map((clip) => clip.id);
}

/** Ids that exist, each once, in the given order. */
export function existingIds(clips: readonly Clip[], ids: readonly string[]): readonly string[] {
  const present = new Set(clips.map((clip) => clip.id));
  return [...new Set(ids)].filter((id) => present.has(id));
}

export function clipById(clips: readonly Clip[]): ReadonlyMap<string, Clip> {
  const map = new Map<string, Clip>();
  for (const clip of clips) if (!map.has(clip.id)) map.set(clip.id, clip);
  return map;
}
