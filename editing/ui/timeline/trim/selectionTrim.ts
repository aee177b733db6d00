// Selection trim: the same edge of several clips moves by one common amount. Every clip moves exactly
// as far as the others; when one of them meets its media, its neighbour or its last frame, the whole
// selection stops there.
import { trimClipEnd, trimClipStart } from '../ops/trims.ts';
import { changedResult, clipById, clipEnd, clipLength, hasText, isLocked, placementProblem, refuse, toTimelineFrames } from '../ops/common.ts';
import type { AssetLengths, Clip, EditResult, Track, TrimSide } from '../ops/types.ts';

export interface SelectionTrimRequest {
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  readonly clipIds: readonly string[];
  readonly edge: TrimSide;
  readonly deltaFrames: number;
  readonly primaryClipId?: string;
  readonly assetDurationFramesByClipId?: AssetLengths;
}

const AT_BOUNDARY = 'selection trim is at boundary';

/** Each track's clips by start. */
function tracksByStart(clips: readonly Clip[]): Map<string, Clip[]> {
  const byTrack = new Map<string, Clip[]>();
  for (const clip of clips) {
    const list = byTrack.get(clip.trackId);
    if (list) list.push(clip);
    else byTrack.set(clip.trackId, [clip]);
  }
  for (const list of byTrack.values()) list.sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  return byTrack;
}

function limitsFor(request: SelectionTrimRequest, targets: readonly Clip[]): { lower: number; upper: number } {
  const byTrack = tracksByStart(request.clips);
  let lower = Number.NEGATIVE_INFINITY;
  let upper = Number.POSITIVE_INFINITY;
  for (const clip of targets) {
    const row = byTrack.get(clip.trackId) ?? [];
    const at = row.indexOf(clip);
    const previous = at > 0 ? row[at - 1] : undefined;
    const next = at >= 0 && at < row.length - 1 ? row[at + 1] : undefined;
    const length = clipLength(clip);
    if (request.edge === 'start') {
      lower = Math.max(lower, -clip.timelineStartFrame);
      if (!hasText(clip)) lower = Math.max(lower, -toTimelineFrames(clip, clip.sourceInFrame));
      if (previous) lower = Math.max(lower, clipEnd(previous) - clip.timelineStartFrame);
      upper = Math.min(upper, length - 1);
    } else {
      lower = Math.max(lower, 1 - length);
      const media = request.assetDurationFramesByClipId?.[clip.id];
      if (typeof media === 'number' && Number.isFinite(media) && !hasText(clip)) upper = Math.min(upper, toTimelineFrames(clip, media - clip.sourceInFrame) - length);
      if (next) upper = Math.min(upper, next.timelineStartFrame - clipEnd(clip));
    }
  }
  return { lower, upper };
}

/** Each clip trimmed on its own by `amount`; undefined when one of them does not land exactly. */
function trimEach(request: SelectionTrimRequest, targets: readonly Clip[], amount: number): Map<string, Clip> | undefined {
  const trimmed = new Map<string, Clip>();
  for (const clip of targets) {
    const result =
      request.edge === 'start'
        ? trimClipStart(request.clips, clip.id, clip.timelineStartFrame + amount)
        : trimClipEnd(request.clips, clip.id, clipEnd(clip) + amount, request.assetDurationFramesByClipId?.[clip.id]);
    if (!result.changed) return undefined;
    const after = result.clips.find((candidate) => candidate.id === clip.id);
    if (!after) return undefined;
    const landed =
      request.edge === 'start'
        ? after.timelineStartFrame === clip.timelineStartFrame + amount && clipEnd(after) === clipEnd(clip)
        : after.timelineStartFrame === clip.timelineStartFrame && clipEnd(after) === clipEnd(clip) + amount;
    if (!landed) return undefined;
    trimmed.set(clip.id, after);
  }
  return trimmed;
}

export function trimSelectionEdge(request: SelectionTrimRequest): EditResult {
  const { clips } = request;
  if (!Number.isFinite(request.deltaFrames)) return refuse(clips, 'frameDelta is 0');
  const byId = clipById(clips);
  const ids = [...new Set(request.clipIds)];
  if (ids.length === 0 || ids.some((id) => !byId.has(id))) return refuse(clips, 'clips not found');
  const targets = ids.map((id) => byId.get(id) as Clip);
  if (targets.some((clip) => isLocked(request.tracks, clip.trackId))) return refuse(clips, 'target track is locked');

  const { lower, upper } = limitsFor(request, targets);
  if (lower > upper) return refuse(clips, AT_BOUNDARY);
  const wanted = Math.round(request.deltaFrames);
  let amount = Math.min(upper, Math.max(lower, wanted));
  if (amount * wanted < 0) return refuse(clips, AT_BOUNDARY);
  for (; amount !== 0; amount -= Math.sign(amount)) {
    const trimmed = trimEach(request, targets, amount);
    if (!trimmed) continue;
    const next = clips.map((clip) => trimmed.get(clip.id) ?? clip);
    const problem = placementProblem([...trimmed.values()], next);
    if (problem !== undefined) return refuse(clips, problem || AT_BOUNDARY);
    const selectedIds = next.filter((clip) => trimmed.has(clip.id)).map((clip) => clip.id);
    const primary = request.primaryClipId !== undefined && trimmed.has(request.primaryClipId) ? request.primaryClipId : selectedIds[0];
    return changedResult(next, primary, selectedIds);
  }
  return refuse(clips, AT_BOUNDARY);
}
