// Trims: a clip's start or end to a frame, slip (the source range moves under a fixed clip), slide
// (a clip moves between its neighbours, which give and take the frames) and ripple trim to the playhead.
import {
  NOT_A_FRAME,
  anyNotAFrame,
  changedResult,
  clipById,
  clipEnd,
  clipLength,
  existingIds,
  hasText,
  placementProblem,
  refuse,
  toSourceFrames,
  toTimelineFrames,
  wholeFrame,
  withSourceRange,
} from './common.ts';
import { defaultRippleClipId, rippleDeleteRangeWithTails } from './ranges.ts';
import type { AssetLengths, Clip, EditResult, MakeClipId, TimelineProject, TrimSide } from './types.ts';
import { assetLengthsFor } from './queries.ts';

function lengthOf(lengths: AssetLengths | undefined, clipId: string): number {
  const length = lengths?.[clipId];
  return typeof length === 'number' && Number.isFinite(length) ? length : Number.POSITIVE_INFINITY;
}

/**
 * Commits one trimmed clip: no change (and no reason) when it equals the old clip in asset, track,
 * start, in, out, label and source; otherwise it must fit among the others.
 */
function commitSingle(clips: readonly Clip[], old: Clip, trimmed: Clip): EditResult {
  const same =
    trimmed.assetId === old.assetId &&
    trimmed.trackId === old.trackId &&
    trimmed.timelineStartFrame === old.timelineStartFrame &&
    trimmed.sourceInFrame === old.sourceInFrame &&
    trimmed.sourceOutFrame === old.sourceOutFrame &&
    trimmed.label === old.label &&
    trimmed.source === old.source;
  if (same) return { clips, changed: false };
  const next = clips.map((clip) => (clip === old ? trimmed : clip));
  const problem = placementProblem([trimmed], next);
  if (problem) return refuse(clips, problem);
  return changedResult(next, old.id);
}

export function trimClipStart(clips: readonly Clip[], clipId: string, frame: number): EditResult {
  const clip = clips.find((candidate) => candidate.id === clipId);
  if (!clip) return refuse(clips, 'clip not found');
  if (anyNotAFrame(frame)) return refuse(clips, NOT_A_FRAME);
  const start = clip.timelineStartFrame;
  const earliest = hasText(clip) ? 0 : Math.max(0, start - toTimelineFrames(clip, clip.sourceInFrame));
  const newStart = Math.min(clipEnd(clip) - 1, Math.max(earliest, wholeFrame(frame)));
  const inShift = Math.min(clip.sourceOutFrame - clip.sourceInFrame - 1, toSourceFrames(clip, newStart - start));
  const trimmed = { ...withSourceRange(clip, clip.sourceInFrame + inShift, clip.sourceOutFrame), timelineStartFrame: newStart };
  return commitSingle(clips, clip, trimmed);
}

export function trimClipEnd(clips: readonly Clip[], clipId: string, frame: number, assetLengthFrames?: number): EditResult {
  const clip = clips.find((candidate) => candidate.id === clipId);
  if (!clip) return refuse(clips, 'clip not found');
  if (anyNotAFrame(frame)) return refuse(clips, NOT_A_FRAME);
  const limit = hasText(clip) || typeof assetLengthFrames !== 'number' || !Number.isFinite(assetLengthFrames) ? Number.POSITIVE_INFINITY : assetLengthFrames;
  const available = Math.max(1, limit - clip.sourceInFrame);
  const longest = Math.max(1, toTimelineFrames(clip, available));
  const length = Math.min(longest, Math.max(1, wholeFrame(frame) - clip.timelineStartFrame));
  const out = clip.sourceInFrame + Math.min(available, Math.max(1, toSourceFrames(clip, length)));
  return commitSingle(clips, clip, withSourceRange(clip, clip.sourceInFrame, out));
}

export function trimClipsToFrame(
  clips: readonly Clip[],
  clipIds: readonly string[],
  side: TrimSide,
  frame: number,
  assetLengthsByClipId: AssetLengths = {},
  selectedClipId: string | undefined = clipIds[0],
): EditResult {
  let current = clips;
  for (const id of clipIds) {
    const result = side === 'start' ? trimClipStart(current, id, frame) : trimClipEnd(current, id, frame, assetLengthsByClipId[id]);
    // The first clip that does not change answers for the whole call, on the list as it was given.
    if (!result.changed) return result.reason === undefined ? { clips, changed: false } : refuse(clips, result.reason);
    current = result.clips;
  }
  return changedResult(current, selectedClipId, existingIds(current, clipIds));
}

/** `trimClipsToFrame` with each clip's asset length taken from the project's assets. */
export function trimProjectClipsToFrame(project: TimelineProject, clipIds: readonly string[], side: TrimSide, frame: number, selectedClipId?: string): EditResult {
  return trimClipsToFrame(project.clips, clipIds, side, frame, assetLengthsFor(project, clipIds), selectedClipId ?? clipIds[0]);
}

/** The delta limited to [lower, upper]; a limit that turns the request round counts as no room. */
function limitDelta(delta: number, lower: number, upper: number): number {
  const limited = Math.min(upper, Math.max(lower, delta));
  return Math.sign(limited) === Math.sign(delta) ? limited : 0;
}

export function slipClips(
  clips: readonly Clip[],
  clipIds: readonly string[],
  frameDelta: number,
  assetLengthsByClipId: AssetLengths = {},
  selectedClipId: string | undefined = clipIds[0],
): EditResult {
  const delta = wholeFrame(frameDelta);
  if (delta === 0) return refuse(clips, 'frameDelta is 0');
  const ids = new Set(clipIds);
  const listed = clips.filter((clip) => ids.has(clip.id));
  if (listed.length === 0) return refuse(clips, 'clip not found');
  let lower = Number.NEGATIVE_INFINITY;
  let upper = Number.POSITIVE_INFINITY;
  for (const clip of listed) {
    lower = Math.max(lower, -clip.sourceInFrame);
    upper = Math.min(upper, lengthOf(assetLengthsByClipId, clip.id) - (clip.sourceOutFrame - clip.sourceInFrame) - clip.sourceInFrame);
  }
  const by = limitDelta(delta, lower, upper);
  if (by === 0) return refuse(clips, 'slip is at media boundary');
  const next = clips.map((clip) => (ids.has(clip.id) ? withSourceRange(clip, clip.sourceInFrame + by, clip.sourceOutFrame + by) : clip));
  return changedResult(next, selectedClipId, existingIds(next, clipIds));
}

interface SlideSet {
  readonly previous: Clip;
  readonly clip: Clip;
  readonly next: Clip;
}

export function slideClips(
  clips: readonly Clip[],
  clipIds: readonly string[],
  frameDelta: number,
  assetLengthsByClipId: AssetLengths = {},
  selectedClipId: string | undefined = clipIds[0],
): EditResult {
  const delta = wholeFrame(frameDelta);
  if (delta === 0) return refuse(clips, 'frameDelta is 0');
  const byId = clipById(clips);
  const ids = [...new Set(clipIds)];
  if (ids.length === 0 || ids.some((id) => !byId.has(id))) return refuse(clips, 'clip not found');
  const listed = ids.map((id) => byId.get(id) as Clip);
  if (new Set(listed.map((clip) => clip.trackId)).size !== listed.length) return refuse(clips, 'slide supports one selected clip per track');
  const sets: SlideSet[] = [];
  for (const clip of listed) {
    const neighbours = clips.filter((other) => other.trackId === clip.trackId && !ids.includes(other.id));
    const previous = neighbours.find((other) => clipEnd(other) === clip.timelineStartFrame);
    const next = neighbours.find((other) => other.timelineStartFrame === clipEnd(clip));
    if (!previous || !next) return refuse(clips, 'selected clip must have adjacent clips on both sides');
    sets.push({ previous, clip, next });
  }
  let lower = Number.NEGATIVE_INFINITY;
  let upper = Number.POSITIVE_INFINITY;
  for (const { previous, next } of sets) {
    lower = Math.max(lower, 1 - clipLength(previous), -toTimelineFrames(next, next.sourceInFrame));
    upper = Math.min(upper, toTimelineFrames(previous, lengthOf(assetLengthsByClipId, previous.id) - previous.sourceOutFrame), clipLength(next) - 1);
  }
  const by = limitDelta(delta, lower, upper);
  if (by === 0) return refuse(clips, 'slide is at media boundary');
  const replaced = new Map<Clip, Clip>();
  for (const { previous, clip, next } of sets) {
    replaced.set(previous, withSourceRange(previous, previous.sourceInFrame, previous.sourceOutFrame + toSourceFrames(previous, by)));
    replaced.set(clip, { ...clip, timelineStartFrame: clip.timelineStartFrame + by });
    replaced.set(next, {
      ...withSourceRange(next, next.sourceInFrame + toSourceFrames(next, by), next.sourceOutFrame),
      timelineStartFrame: next.timelineStartFrame + by,
    });
  }
  const result = clips.map((clip) => replaced.get(clip) ?? clip);
  const problem = placementProblem([...replaced.values()], result);
  if (problem) return refuse(clips, problem);
  return changedResult(result, selectedClipId, existingIds(result, clipIds));
}

export function rippleTrimToFrame(
  clips: readonly Clip[],
  clipIds: readonly string[],
  side: TrimSide,
  frame: number,
  makeClipId: MakeClipId = defaultRippleClipId,
  trackIds?: readonly string[],
): EditResult {
  const ids = new Set(clipIds);
  const listed = clips.filter((clip) => ids.has(clip.id));
  if (listed.length === 0) return refuse(clips, 'clip not found');
  if (anyNotAFrame(frame)) return refuse(clips, NOT_A_FRAME);
  const at = Math.max(0, wholeFrame(frame));
  const earliest = Math.min(...listed.map((clip) => clip.timelineStartFrame));
  const latest = Math.max(...listed.map((clip) => clipEnd(clip)));
  const inside = side === 'start' ? at > earliest && listed.every((clip) => at < clipEnd(clip)) : at < latest && listed.every((clip) => at > clip.timelineStartFrame);
  if (!inside) return refuse(clips, 'playhead must be inside selected clips');
  const tracks = trackIds && trackIds.length > 0 ? trackIds : [...new Set(listed.map((clip) => clip.trackId))];
  const [start, end] = side === 'start' ? [earliest, at] : [at, latest];
  const result = rippleDeleteRangeWithTails(clips, start, end, tracks, makeClipId);
  if (!result.changed) return refuse(clips, result.reason ?? 'range did not affect clips');
  const selected = side === 'start' ? listed.map((clip) => result.tails.get(clip.id)).filter((id): id is string => id !== undefined) : existingIds(result.clips, clipIds);
  return changedResult(result.clips, selected[0], selected);
}
