// Moving and copying clips: moves (with or without overwrite), moves that open space by inserting a
// gap, duplicates, moves to another track by the anchor clip's offset, and plain shifts in time.
import {
  IdClaims,
  NOT_A_FRAME,
  anyNotAFrame,
  changedResult,
  clipById,
  clipEnd,
  existingIds,
  hasText,
  placementProblem,
  refuse,
  withLinkGroup,
  wholeFrame,
} from './common.ts';
import { changedClips, cutRange, defaultInsertClipId, defaultOverwriteClipId, insertGap } from './ranges.ts';
import type { Clip, ClipMoveRequest, EditResult, MakeClipId, Track, TrackMovePlan } from './types.ts';

export type MoveKind = 'text' | 'audio' | 'video';

/** The clip's move kind: "text" for a clip with text, "audio" on an audio track, else "video". */
export function clipMoveKind(clip: Clip, track: Track | undefined): MoveKind {
  if (hasText(clip)) return 'text';
  return track?.type === 'audio' ? 'audio' : 'video';
}

/**
 * A clip with text may go between any two non-audio tracks; any other clip only between two tracks
 * of the same type, neither of them a text track.
 */
export function canMoveBetween(clip: Clip, from: Track, to: Track): boolean {
  if (hasText(clip)) return from.type !== 'audio' && to.type !== 'audio';
  return from.type !== 'text' && to.type !== 'text' && from.type === to.type;
}

/** The tracks, in list order, that the clip may go to from the track it is on. */
export function compatibleTracks(clip: Clip, tracks: readonly Track[]): readonly Track[] {
  const from = tracks.find((track) => track.id === clip.trackId);
  if (!from) return [];
  return tracks.filter((track) => canMoveBetween(clip, from, track));
}

interface RequestTexts {
  readonly empty: string;
  readonly noClipId: string;
  readonly noTarget: string;
  readonly repeated: string;
}

const MOVE_TEXTS: RequestTexts = {
  empty: 'moves is empty',
  noClipId: 'move clipId is required',
  noTarget: 'move requires toFrame or toTrackId',
  repeated: 'duplicate move for',
};

const DUPLICATE_TEXTS: RequestTexts = {
  empty: 'requests is empty',
  noClipId: 'duplicate clipId is required',
  noTarget: 'duplicate requires toFrame or toTrackId',
  repeated: 'duplicate request for',
};

function requestProblem(requests: readonly ClipMoveRequest[], texts: RequestTexts): string | undefined {
  if (requests.length === 0) return texts.empty;
  const seen = new Set<string>();
  for (const request of requests) {
    if (typeof request.clipId !== 'string' || request.clipId.trim() === '') return texts.noClipId;
    if (request.toFrame === undefined && request.toTrackId === undefined) return texts.noTarget;
    if (anyNotAFrame(request.toFrame)) return NOT_A_FRAME;
    if (seen.has(request.clipId)) return `${texts.repeated} ${request.clipId}`;
    seen.add(request.clipId);
  }
  return undefined;
}

type Resolved = { readonly clip: Clip; readonly moved: Clip } | { readonly reason: string };

/** Checks one request against clips and tracks and makes the moved copy. */
function resolveRequest(
  request: ClipMoveRequest,
  byId: ReadonlyMap<string, Clip>,
  tracks: readonly Track[],
  options: { readonly sourceMayBeLocked: boolean; readonly bareTrackNotFound?: boolean },
): Resolved {
  const clip = byId.get(request.clipId);
  if (!clip) return { reason: `clip not found: ${request.clipId}` };
  const from = tracks.find((track) => track.id === clip.trackId);
  if (!from) return { reason: options.bareTrackNotFound ? 'track not found' : `track not found: ${clip.trackId}` };
  const targetId = request.toTrackId ?? clip.trackId;
  const to = tracks.find((track) => track.id === targetId);
  if (!to) return { reason: options.bareTrackNotFound ? 'track not found' : `target track not found: ${targetId}` };
  if (!options.sourceMayBeLocked && from.locked === true) return { reason: `source track is locked: ${from.id}` };
  if (to.locked === true) return { reason: `target track is locked: ${to.id}` };
  if (!canMoveBetween(clip, from, to)) return { reason: `target track type mismatch: ${to.id}` };
  const start = request.toFrame === undefined ? clip.timelineStartFrame : Math.max(0, wholeFrame(request.toFrame));
  return { clip, moved: { ...clip, timelineStartFrame: start, trackId: to.id } };
}

function resolveAll(
  requests: readonly ClipMoveRequest[],
  clips: readonly Clip[],
  tracks: readonly Track[],
  options: { readonly sourceMayBeLocked: boolean; readonly bareTrackNotFound?: boolean },
): { readonly moved: readonly Clip[]; readonly originals: readonly Clip[] } | { readonly reason: string } {
  const byId = clipById(clips);
  const moved: Clip[] = [];
  const originals: Clip[] = [];
  for (const request of requests) {
    const resolved = resolveRequest(request, byId, tracks, options);
    if ('reason' in resolved) return resolved;
    moved.push(resolved.moved);
    originals.push(resolved.clip);
  }
  return { moved, originals };
}

function selectionOf(requests: readonly ClipMoveRequest[]): { selectedClipId: string; selectedClipIds: readonly string[] } {
  return { selectedClipId: requests[0].clipId, selectedClipIds: requests.map((request) => request.clipId) };
}

/** Checks the moved clips against each other only. */
function movedOverlap(moved: readonly Clip[]): string | undefined {
  const problem = placementProblem(moved, moved);
  return problem ? `moved clips overlap: ${problem}` : undefined;
}

export function moveClips(
  clips: readonly Clip[],
  moves: readonly ClipMoveRequest[],
  tracks: readonly Track[],
  options: { readonly overwrite?: boolean; readonly makeClipId?: MakeClipId } = {},
): EditResult {
  const invalid = requestProblem(moves, MOVE_TEXTS);
  if (invalid) return refuse(clips, invalid);
  const resolved = resolveAll(moves, clips, tracks, { sourceMayBeLocked: false });
  if ('reason' in resolved) return refuse(clips, resolved.reason);
  const { moved, originals } = resolved;
  const changedPlace = moved.some((copy, index) => copy.timelineStartFrame !== originals[index].timelineStartFrame || copy.trackId !== originals[index].trackId);
  const { selectedClipId, selectedClipIds } = selectionOf(moves);
  if (!options.overwrite) {
    const movedById = new Map(moved.map((copy) => [copy.id, copy]));
    const next = clips.map((clip) => movedById.get(clip.id) ?? clip);
    const problem = placementProblem(moved, next);
    if (problem) return refuse(clips, problem);
    if (!changedPlace) return refuse(clips, 'moves do not change clips');
    return changedResult(next, selectedClipId, selectedClipIds);
  }
  const overlap = movedOverlap(moved);
  if (overlap) return refuse(clips, overlap);
  const movedIds = new Set(moved.map((copy) => copy.id));
  let rest: readonly Clip[] = clips.filter((clip) => !movedIds.has(clip.id));
  const claims = new IdClaims(clips);
  let cleared = false;
  for (const copy of moved) {
    const result = cutRange(rest, copy.timelineStartFrame, clipEnd(copy), [copy.trackId], options.makeClipId ?? defaultOverwriteClipId, 'overwrite', claims);
    // At speeds other than 1 a kept tail can come out a frame longer and run into the clip after it.
    if (placementProblem(changedClips(rest, result.clips), result.clips)) return refuse(clips, 'overwriting range would overlap clips');
    rest = result.clips;
    cleared ||= result.changed;
  }
  const next = [...rest, ...moved];
  const problem = placementProblem(moved, next);
  if (problem) return refuse(clips, problem);
  if (!changedPlace && !cleared) return refuse(clips, 'moves do not change clips');
  return changedResult(next, selectedClipId, selectedClipIds);
}

export function insertMoveClips(
  clips: readonly Clip[],
  moves: readonly ClipMoveRequest[],
  tracks: readonly Track[],
  rippleTrackIds: readonly string[] = [],
  makeClipId?: MakeClipId,
): EditResult {
  if (moves.length === 0) return refuse(clips, 'moves is empty');
  if (moves.some((move) => anyNotAFrame(move.toFrame))) return refuse(clips, NOT_A_FRAME);
  // The same clip listed twice would come back twice under one id.
  const repeated = moves.find((move, index) => moves.findIndex((other) => other.clipId === move.clipId) !== index);
  if (repeated) return refuse(clips, `${MOVE_TEXTS.repeated} ${repeated.clipId}`);
  const resolved = resolveAll(moves, clips, tracks, { sourceMayBeLocked: false, bareTrackNotFound: true });
  if ('reason' in resolved) return refuse(clips, resolved.reason);
  const { moved } = resolved;
  const overlap = movedOverlap(moved);
  if (overlap) return refuse(clips, overlap);
  const movedIds = new Set(moved.map((copy) => copy.id));
  let rest: readonly Clip[] = clips.filter((clip) => !movedIds.has(clip.id));
  const start = Math.min(...moved.map((copy) => copy.timelineStartFrame));
  const end = Math.max(...moved.map((copy) => clipEnd(copy)));
  const wanted = rippleTrackIds.length > 0 ? rippleTrackIds : tracks.map((track) => track.id);
  const open = wanted.filter((id) => !tracks.some((track) => track.id === id && track.locked === true));
  if (open.length > 0) {
    // Pieces cut for the gap take ids that no clip has, the moved clips (out of the list for now) included.
    const claims = new IdClaims(clips);
    const maker = makeClipId ?? defaultInsertClipId;
    const gap = insertGap(rest, start, end - start, open, (clip, frame) => claims.claim(maker(clip, frame)));
    if (gap.changed) rest = gap.clips;
    else if (gap.reason !== 'gap has no clips to shift') return refuse(clips, gap.reason ?? 'inserting gap would overlap clips');
  }
  const next = [...rest, ...moved];
  const problem = placementProblem(moved, next);
  if (problem) return refuse(clips, problem);
  const { selectedClipId, selectedClipIds } = selectionOf(moves);
  return changedResult(next, selectedClipId, selectedClipIds);
}

/** Maps each explicit source group to one new group per call, so copies of partners stay partners. */
export class LinkGroupMapper {
  private readonly groups = new Map<string, string>();

  constructor(private readonly name: (group: string, n: number) => string) {}

  map(group: unknown): unknown {
    if (typeof group !== 'string') return group;
    let mapped = this.groups.get(group);
    if (mapped === undefined) {
      mapped = this.name(group, this.groups.size);
      this.groups.set(group, mapped);
    }
    return mapped;
  }
}

export function duplicateClips(clips: readonly Clip[], requests: readonly ClipMoveRequest[], tracks: readonly Track[], stamp: number | string): EditResult {
  const invalid = requestProblem(requests, DUPLICATE_TEXTS);
  if (invalid) return refuse(clips, invalid);
  const byId = clipById(clips);
  const claims = new IdClaims(clips);
  const groups = new LinkGroupMapper((group, n) => `${group}_dup_${stamp}_${n}`);
  let next: readonly Clip[] = clips;
  const copies: string[] = [];
  for (const [index, request] of requests.entries()) {
    const resolved = resolveRequest(request, byId, tracks, { sourceMayBeLocked: true });
    if ('reason' in resolved) return refuse(clips, resolved.reason);
    const { clip, moved } = resolved;
    const copy = withLinkGroup({ ...moved, id: claims.claim(`clip_${clip.id}_dup_${stamp}_${index}`), label: `${clip.label} copy` }, groups.map(clip.linkGroupId));
    next = [...next, copy];
    const problem = placementProblem([copy], next);
    if (problem) return refuse(clips, problem);
    copies.push(copy.id);
  }
  return changedResult(next, copies[0], copies);
}

// ---- moves to another track --------------------------------------------------------------------------

type TrackPlan =
  { readonly ok: true; readonly moves: ReadonlyMap<string, string>; readonly anchor: Clip; readonly zero?: boolean } | { readonly ok: false; readonly reason: string };

function planByOffset(clips: readonly Clip[], selectedIds: readonly string[], tracks: readonly Track[], anchor: Clip, offset: number): TrackPlan {
  const trackOf = (clip: Clip) => tracks.find((track) => track.id === clip.trackId);
  const kind = clipMoveKind(anchor, trackOf(anchor));
  const ids = existingIds(clips, selectedIds);
  const byId = clipById(clips);
  const moves = new Map<string, string>();
  for (const id of ids) {
    const clip = byId.get(id) as Clip;
    if (clipMoveKind(clip, trackOf(clip)) !== kind) continue;
    const list = compatibleTracks(clip, tracks);
    const position = list.findIndex((track) => track.id === clip.trackId);
    const target = position < 0 ? undefined : list[position + offset];
    if (!target) return { ok: false, reason: 'target track out of range' };
    if (target.locked === true) return { ok: false, reason: 'target track is locked' };
    moves.set(clip.id, target.id);
  }
  if (moves.size === 0) return { ok: false, reason: 'no compatible selected clips' };
  return { ok: true, moves, anchor };
}

function planToTrack(clips: readonly Clip[], selectedIds: readonly string[], tracks: readonly Track[], anchorClipId: string, targetTrackId: string): TrackPlan {
  const anchor = clips.find((clip) => clip.id === anchorClipId);
  if (!anchor) return { ok: false, reason: 'clip not found' };
  const from = tracks.find((track) => track.id === anchor.trackId);
  const to = tracks.find((track) => track.id === targetTrackId);
  if (!from || !to) return { ok: false, reason: 'track not found' };
  if (!canMoveBetween(anchor, from, to)) return { ok: false, reason: 'target track type mismatch' };
  if (to.locked === true) return { ok: false, reason: 'target track is locked' };
  const list = compatibleTracks(anchor, tracks);
  const offset = list.findIndex((track) => track.id === to.id) - list.findIndex((track) => track.id === from.id);
  if (offset === 0) return { ok: true, moves: new Map(), anchor, zero: true };
  return planByOffset(clips, selectedIds, tracks, anchor, offset);
}

export function planClipsTrackMove(
  clips: readonly Clip[],
  selectedIds: readonly string[],
  tracks: readonly Track[],
  anchorClipId: string,
  targetTrackId: string,
): TrackMovePlan {
  const plan = planToTrack(clips, selectedIds, tracks, anchorClipId, targetTrackId);
  if (!plan.ok) return { ok: false, reason: plan.reason, trackByClipId: {} };
  return { ok: true, trackByClipId: Object.fromEntries(plan.moves) };
}

function applyTrackPlan(clips: readonly Clip[], selectedIds: readonly string[], plan: TrackPlan): EditResult {
  if (!plan.ok) return refuse(clips, plan.reason);
  if (plan.zero) return refuse(clips, 'trackDelta is 0');
  const next = clips.map((clip) => {
    const trackId = plan.moves.get(clip.id);
    return trackId === undefined ? clip : { ...clip, trackId };
  });
  const problem = placementProblem(changedClips(clips, next), next);
  if (problem) return refuse(clips, problem);
  return changedResult(next, plan.anchor.id, existingIds(next, [plan.anchor.id, ...selectedIds]));
}

export function moveClipsToTrack(
  clips: readonly Clip[],
  selectedIds: readonly string[],
  tracks: readonly Track[],
  anchorClipId: string,
  targetTrackId: string,
): EditResult {
  return applyTrackPlan(clips, selectedIds, planToTrack(clips, selectedIds, tracks, anchorClipId, targetTrackId));
}

export function moveClipsByTrackOffset(
  clips: readonly Clip[],
  selectedIds: readonly string[],
  tracks: readonly Track[],
  anchorClipId: string,
  offset: number,
): EditResult {
  const anchor = clips.find((clip) => clip.id === anchorClipId);
  if (!anchor) return refuse(clips, 'clip not found');
  const list = compatibleTracks(anchor, tracks);
  const position = list.findIndex((track) => track.id === anchor.trackId);
  const target = position < 0 ? undefined : list[position + wholeFrame(offset)];
  if (!target) return refuse(clips, 'target track out of range');
  return moveClipsToTrack(clips, selectedIds, tracks, anchorClipId, target.id);
}

// ---- shifts in time ----------------------------------------------------------------------------------

export function shiftClips(clips: readonly Clip[], clipIds: readonly string[], delta?: number, toFrame?: number): EditResult {
  const ids = new Set(clipIds);
  const listed = clips.filter((clip) => ids.has(clip.id));
  if (listed.length === 0) return refuse(clips, 'clip not found');
  if (anyNotAFrame(delta, toFrame)) return refuse(clips, NOT_A_FRAME);
  const wanted = toFrame === undefined ? wholeFrame(delta ?? 0) : wholeFrame(toFrame - listed[0].timelineStartFrame);
  const earliest = Math.min(...listed.map((clip) => clip.timelineStartFrame));
  const by = Math.max(wanted, -earliest);
  if (by === 0) return { clips, changed: false };
  const next = clips.map((clip) => (ids.has(clip.id) ? { ...clip, timelineStartFrame: clip.timelineStartFrame + by } : clip));
  const problem = placementProblem(changedClips(clips, next), next);
  if (problem) return refuse(clips, problem);
  return changedResult(next, listed[0].id);
}
