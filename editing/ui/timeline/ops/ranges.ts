// Cuts, deletes, ranges and gaps on the clip list: split, delete, ripple delete, lift, overwrite,
// insert and close gaps, and the range and gap queries they build on.
import {
  IdClaims,
  NOT_A_FRAME,
  anyNotAFrame,
  changedResult,
  clipEnd,
  existingIds,
  leftPartAt,
  placementProblem,
  refuse,
  rightPieceAt,
  toSourceFrames,
  trackFilter,
  withLinkGroup,
  wholeFrame,
} from './common.ts';
import type { Clip, EditResult, FrameRange, MakeClipId, RangeClipId, SplitClipId, TrackGap } from './types.ts';

const defaultSplitClipId: SplitClipId = () => `clip_${Date.now()}`;
export const defaultRippleClipId: MakeClipId = (clip, frame) => `${clip.id}_after_${frame}`;
const defaultLiftClipId: MakeClipId = (clip, frame) => `${clip.id}_after_lift_${frame}`;
export const defaultInsertClipId: MakeClipId = (clip, frame) => `${clip.id}_after_insert_${frame}`;
export const defaultOverwriteClipId: MakeClipId = (clip, frame) => `${clip.id}_after_overwrite_${frame}`;

/** Clips of `after` that are not (identically) in `before`: the new and changed ones. */
export function changedClips(before: readonly Clip[], after: readonly Clip[]): readonly Clip[] {
  const old = new Set(before);
  return after.filter((clip) => !old.has(clip));
}

/** The tail of a clip cut at `frame`, placed at `start`: in = out − source frames of (end − frame). */
function tailFrom(clip: Clip, id: string, frame: number, start: number): Clip {
  return rightPieceAt(clip, id, frame, start, clip.sourceOutFrame - toSourceFrames(clip, clipEnd(clip) - frame));
}

/** A caller's range: start raised to 0, end at least one frame after it. */
function normalRange(startFrame: number, endFrame: number): { start: number; end: number } {
  const start = Math.max(0, wholeFrame(startFrame));
  return { start, end: Math.max(start + 1, wholeFrame(endFrame)) };
}

// ---- split and delete ----------------------------------------------------------------------------

export function splitClipsAtFrame(clips: readonly Clip[], clipIds: readonly string[], frame: number, makeClipId: SplitClipId = defaultSplitClipId): EditResult {
  const ids = new Set(existingIds(clips, clipIds));
  if (ids.size === 0) return refuse(clips, 'clip not found');
  if (anyNotAFrame(frame)) return refuse(clips, NOT_A_FRAME);
  const at = wholeFrame(frame);
  const listed = clips.filter((clip) => ids.has(clip.id));
  if (!listed.every((clip) => clip.timelineStartFrame < at && at < clipEnd(clip))) {
    return refuse(clips, 'playhead must be inside selected clip');
  }
  const claims = new IdClaims(clips);
  const next: Clip[] = [];
  const rights: string[] = [];
  clips.forEach((clip, position) => {
    if (!ids.has(clip.id)) {
      next.push(clip);
      return;
    }
    const left = leftPartAt(clip, at);
    const right = rightPieceAt(clip, claims.claim(makeClipId(clip, position)), at, at, left.sourceOutFrame);
    next.push(left, { ...right, label: `${clip.label} split` });
    rights.push(right.id);
  });
  const problem = placementProblem(changedClips(clips, next), next);
  if (problem) return refuse(clips, problem);
  return changedResult(next, rights[0], rights);
}

export function deleteClips(clips: readonly Clip[], clipIds: readonly string[]): EditResult {
  if (clipIds.length === 0) return refuse(clips, 'clipIds is empty');
  const ids = new Set(clipIds);
  const next = clips.filter((clip) => !ids.has(clip.id));
  if (next.length === clips.length) return refuse(clips, 'clips not found');
  return changedResult(next, next[0]?.id);
}

// ---- ripple delete and lift ------------------------------------------------------------------------

interface RangeCut {
  readonly clips: readonly Clip[];
  readonly changed: boolean;
  /** Source clip id → id of the piece that continues it after the range. */
  readonly tails: ReadonlyMap<string, string>;
}

/**
 * How a range edit treats the clips it works on. Ripple pulls later clips in by the range's length;
 * lift and overwrite leave them, and a tail that lost only its head keeps its id there. Ripple and
 * lift also cut the link partners of the clips they cut, wherever those lie.
 */
export type RangeMode = 'ripple' | 'lift' | 'overwrite';

/**
 * The clips a range edit works on: those of the listed tracks, plus (except for overwrite) every clip
 * sharing an explicit link group with a listed-track clip that overlaps the range, wherever it lies.
 */
function clipsInPlay(clips: readonly Clip[], start: number, end: number, listed: (trackId: string) => boolean, partners: boolean): Set<Clip> {
  const inPlay = new Set<Clip>();
  const groups = new Set<string>();
  for (const clip of clips) {
    if (!listed(clip.trackId)) continue;
    inPlay.add(clip);
    if (partners && typeof clip.linkGroupId === 'string' && clip.timelineStartFrame < end && clipEnd(clip) > start) groups.add(clip.linkGroupId);
  }
  if (groups.size > 0) {
    for (const clip of clips) if (typeof clip.linkGroupId === 'string' && groups.has(clip.linkGroupId)) inPlay.add(clip);
  }
  return inPlay;
}

/** Cuts [start, end) out of the clips in play; `changed` says whether any clip was cut, removed or moved. */
export function cutRange(
  clips: readonly Clip[],
  start: number,
  end: number,
  trackIds: readonly string[] | undefined,
  makeClipId: MakeClipId,
  mode: RangeMode,
  claims: IdClaims = new IdClaims(clips),
): RangeCut {
  const ripple = mode === 'ripple';
  const length = end - start;
  const inPlay = clipsInPlay(clips, start, end, trackFilter(trackIds), mode !== 'overwrite');
  const next: Clip[] = [];
  const tails = new Map<string, string>();
  let changed = false;
  for (const clip of clips) {
    const clipStart = clip.timelineStartFrame;
    const clipStop = clipEnd(clip);
    if (!inPlay.has(clip) || clipStop <= start || (clipStart >= end && !ripple)) {
      next.push(clip);
    } else if (clipStart >= end) {
      next.push({ ...clip, timelineStartFrame: Math.max(start, clipStart - length) });
      changed = true;
    } else {
      changed = true;
      const keepsHead = clipStart < start;
      if (keepsHead) next.push(leftPartAt(clip, start));
      if (clipStop > end) {
        const tail =
          !ripple && !keepsHead
            ? withLinkGroup(tailFrom(clip, clip.id, end, end), clip.linkGroupId)
            : tailFrom(clip, claims.claim(makeClipId(clip, end)), end, ripple ? start : end);
        next.push(tail);
        tails.set(clip.id, tail.id);
      }
    }
  }
  return { clips: next, changed, tails };
}

/** The earliest clip of the listed tracks starting at or after `frame`; else the one ending last; else the first. */
function selectionAfterRange(clips: readonly Clip[], frame: number, trackIds: readonly string[] | undefined): string | undefined {
  const listed = trackFilter(trackIds);
  let after: Clip | undefined;
  let last: Clip | undefined;
  for (const clip of clips) {
    if (!listed(clip.trackId)) continue;
    if (clip.timelineStartFrame >= frame && (!after || clip.timelineStartFrame < after.timelineStartFrame)) after = clip;
    if (!last || clipEnd(clip) > clipEnd(last)) last = clip;
  }
  return (after ?? last ?? clips[0])?.id;
}

export interface RippleDeleteOutcome extends EditResult {
  /** Source clip id → the id of its piece after the range (only clips that straddled the end). */
  readonly tails: ReadonlyMap<string, string>;
}

/** Ripple delete that also reports where each cut clip continues; the other operations build on it. */
export function rippleDeleteRangeWithTails(
  clips: readonly Clip[],
  startFrame: number,
  endFrame: number,
  trackIds?: readonly string[],
  makeClipId: MakeClipId = defaultRippleClipId,
): RippleDeleteOutcome {
  if (anyNotAFrame(startFrame, endFrame)) return { ...refuse(clips, NOT_A_FRAME), tails: new Map() };
  const { start, end } = normalRange(startFrame, endFrame);
  const cut = cutRange(clips, start, end, trackIds, makeClipId, 'ripple');
  if (!cut.changed) return { ...refuse(clips, 'range did not affect clips'), tails: new Map() };
  // Linked clips on tracks outside the list move too; they may run into clips that stay.
  const problem = placementProblem(changedClips(clips, cut.clips), cut.clips);
  if (problem) return { ...refuse(clips, problem), tails: new Map() };
  return { ...changedResult(cut.clips, selectionAfterRange(cut.clips, start, trackIds)), tails: cut.tails };
}

export function rippleDeleteRange(
  clips: readonly Clip[],
  startFrame: number,
  endFrame: number,
  trackIds?: readonly string[],
  makeClipId: MakeClipId = defaultRippleClipId,
): EditResult {
  const { tails: _tails, ...result } = rippleDeleteRangeWithTails(clips, startFrame, endFrame, trackIds, makeClipId);
  return result;
}

export function rippleDeleteRanges(
  clips: readonly Clip[],
  ranges: readonly FrameRange[],
  trackIds?: readonly string[],
  makeClipId: RangeClipId = (clip, frame) => defaultRippleClipId(clip, frame),
): EditResult {
  const merged = mergeFrameRanges(ranges);
  if (merged.length === 0) return refuse(clips, 'ranges is empty');
  let current = clips;
  let selectedClipId: string | undefined;
  let anyChanged = false;
  for (let index = merged.length - 1; index >= 0; index -= 1) {
    const range = merged[index];
    const result = rippleDeleteRange(current, range.startFrame, range.endFrame, trackIds, (clip, frame) => makeClipId(clip, frame, index));
    if (!result.changed) {
      if (result.reason !== 'range did not affect clips') return refuse(clips, result.reason ?? 'range did not affect clips');
      continue;
    }
    current = result.clips;
    selectedClipId = result.selectedClipId;
    anyChanged = true;
  }
  if (!anyChanged) return refuse(clips, 'ranges did not affect clips');
  return changedResult(current, selectedClipId);
}

export function rippleDeleteClips(clips: readonly Clip[], clipIds: readonly string[], trackIds?: readonly string[]): EditResult {
  const ids = new Set(clipIds);
  const listed = clips.filter((clip) => ids.has(clip.id));
  if (listed.length === 0) return refuse(clips, 'clips not found');
  const start = Math.min(...listed.map((clip) => clip.timelineStartFrame));
  const end = Math.max(...listed.map((clip) => clipEnd(clip)));
  const tracks = trackIds && trackIds.length > 0 ? trackIds : [...new Set(listed.map((clip) => clip.trackId))];
  return rippleDeleteRange(clips, start, end, tracks);
}

export function liftRange(
  clips: readonly Clip[],
  startFrame: number,
  endFrame: number,
  trackIds?: readonly string[],
  makeClipId: MakeClipId = defaultLiftClipId,
): EditResult {
  if (anyNotAFrame(startFrame, endFrame)) return refuse(clips, NOT_A_FRAME);
  const { start, end } = normalRange(startFrame, endFrame);
  const cut = cutRange(clips, start, end, trackIds, makeClipId, 'lift');
  if (!cut.changed) return refuse(clips, 'range did not affect clips');
  // At speeds other than 1 a kept tail can come out a frame longer than the stretch it had.
  const problem = placementProblem(changedClips(clips, cut.clips), cut.clips);
  if (problem) return refuse(clips, problem);
  return changedResult(cut.clips, selectionAfterRange(cut.clips, end, trackIds));
}

// ---- overwrite and gaps ----------------------------------------------------------------------------

export function overwriteRange(
  clips: readonly Clip[],
  startFrame: number,
  endFrame: number,
  trackIds?: readonly string[],
  makeClipId: MakeClipId = defaultOverwriteClipId,
): EditResult {
  if (anyNotAFrame(startFrame, endFrame)) return refuse(clips, NOT_A_FRAME);
  const { start, end } = normalRange(startFrame, endFrame);
  const cleared = cutRange(clips, start, end, trackIds, makeClipId, 'overwrite');
  if (!cleared.changed) return refuse(clips, 'range did not affect clips');
  if (placementProblem(changedClips(clips, cleared.clips), cleared.clips)) return refuse(clips, 'overwriting range would overlap clips');
  return changedResult(cleared.clips);
}

export function insertGap(
  clips: readonly Clip[],
  frame: number,
  lengthFrames: number,
  trackIds?: readonly string[],
  makeClipId: MakeClipId = defaultInsertClipId,
): EditResult {
  if (anyNotAFrame(frame, lengthFrames)) return refuse(clips, NOT_A_FRAME);
  const at = Math.max(0, wholeFrame(frame));
  const length = Math.max(1, wholeFrame(lengthFrames));
  const listed = trackFilter(trackIds);
  const claims = new IdClaims(clips);
  const next: Clip[] = [];
  let shifted = false;
  for (const clip of clips) {
    const clipStart = clip.timelineStartFrame;
    if (!listed(clip.trackId) || clipEnd(clip) <= at) {
      next.push(clip);
    } else if (clipStart >= at) {
      next.push({ ...clip, timelineStartFrame: clipStart + length });
      shifted = true;
    } else {
      const left = leftPartAt(clip, at);
      next.push(left, rightPieceAt(clip, claims.claim(makeClipId(clip, at)), at, at + length, left.sourceOutFrame));
      shifted = true;
    }
  }
  if (!shifted) return refuse(clips, 'gap has no clips to shift');
  if (placementProblem(changedClips(clips, next), next)) return refuse(clips, 'inserting gap would overlap clips');
  return changedResult(next);
}

export function closeGapAtFrame(clips: readonly Clip[], frame: number, trackIds?: readonly string[]): EditResult {
  if (anyNotAFrame(frame)) return refuse(clips, NOT_A_FRAME);
  const at = wholeFrame(frame);
  const gap = listTrackGaps(clips, trackIds)
    .filter((candidate) => candidate.startFrame <= at && at < candidate.endFrame)
    .sort((a, b) => a.startFrame - b.startFrame)[0];
  if (!gap) return refuse(clips, 'frame is not inside a timeline gap');
  const length = gap.endFrame - gap.startFrame;
  const listed = trackFilter(trackIds);
  let moved = false;
  const next = clips.map((clip) => {
    if (!listed(clip.trackId) || clip.timelineStartFrame < gap.endFrame) return clip;
    moved = true;
    return { ...clip, timelineStartFrame: Math.max(gap.startFrame, clip.timelineStartFrame - length) };
  });
  if (!moved) return refuse(clips, 'gap has no later clips to move');
  if (placementProblem(changedClips(clips, next), next)) return refuse(clips, 'closing gap would overlap clips');
  const selected = next
    .filter((clip) => listed(clip.trackId) && clip.timelineStartFrame >= gap.startFrame)
    .reduce<Clip | undefined>((best, clip) => (!best || clip.timelineStartFrame < best.timelineStartFrame ? clip : best), undefined);
  return { ...changedResult(next, selected?.id), reason: `${gap.startFrame}-${gap.endFrame}` };
}

// ---- range and gap queries ---------------------------------------------------------------------------

/** Rounded, raised to 0, empty ranges dropped, sorted, overlapping or touching ranges merged. */
export function mergeFrameRanges(ranges: readonly FrameRange[]): readonly FrameRange[] {
  const normal = ranges
    .map((range) => ({ startFrame: Math.max(0, wholeFrame(range.startFrame)), endFrame: Math.max(0, wholeFrame(range.endFrame)) }))
    .filter((range) => range.endFrame > range.startFrame)
    .sort((a, b) => a.startFrame - b.startFrame || a.endFrame - b.endFrame);
  const merged: FrameRange[] = [];
  for (const range of normal) {
    const last = merged[merged.length - 1];
    if (last && range.startFrame <= last.endFrame) merged[merged.length - 1] = { startFrame: last.startFrame, endFrame: Math.max(last.endFrame, range.endFrame) };
    else merged.push(range);
  }
  return merged;
}

export function isRangeClearOnTracks(clips: readonly Clip[], startFrame: number, endFrame: number, trackIds?: readonly string[]): boolean {
  const start = Math.max(0, wholeFrame(startFrame));
  const end = wholeFrame(endFrame);
  if (end <= start) return false;
  const listed = trackFilter(trackIds);
  return clips.every((clip) => !listed(clip.trackId) || clipEnd(clip) <= start || clip.timelineStartFrame >= end);
}

/** The clips of each track sorted by start, tracks in the order they first appear in the list. */
function clipsByTrack(clips: readonly Clip[], listed: (trackId: string) => boolean): Map<string, Clip[]> {
  const byTrack = new Map<string, Clip[]>();
  for (const clip of clips) {
    if (!listed(clip.trackId)) continue;
    const group = byTrack.get(clip.trackId);
    if (group) group.push(clip);
    else byTrack.set(clip.trackId, [clip]);
  }
  for (const group of byTrack.values()) group.sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  return byTrack;
}

/** Empty stretches between consecutive clips of each track; the stretch before a track's first clip is not one. */
export function listTrackGaps(clips: readonly Clip[], trackIds?: readonly string[]): readonly TrackGap[] {
  const gaps: TrackGap[] = [];
  for (const [trackId, group] of clipsByTrack(clips, trackFilter(trackIds))) {
    for (let index = 1; index < group.length; index += 1) {
      const previousEnd = clipEnd(group[index - 1]);
      const nextStart = group[index].timelineStartFrame;
      if (nextStart > previousEnd) gaps.push({ trackId, startFrame: previousEnd, endFrame: nextStart });
    }
  }
  return gaps;
}

/** The gap of one track that holds the frame, counting the stretch from 0 to the track's first clip. */
export function findTrackGapAt(clips: readonly Clip[], trackId: string, frame: number): TrackGap | undefined {
  const group = clipsByTrack(clips, (id) => id === trackId).get(trackId) ?? [];
  const at = wholeFrame(frame);
  if (group.length > 0 && group[0].timelineStartFrame > 0 && at >= 0 && at < group[0].timelineStartFrame) {
    return { trackId, startFrame: 0, endFrame: group[0].timelineStartFrame };
  }
  return listTrackGaps(group, [trackId]).find((gap) => gap.startFrame <= at && at < gap.endFrame);
}
