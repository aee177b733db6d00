// Ripple trim: one edge of the edited clips moves, each clip keeps its start, and the clips after it
// (on the edited tracks and on the shift tracks) close up or make room by the same amount.
import {
  changedResult,
  clipById,
  clipEnd,
  clipLength,
  existingIds,
  normalizeClipSpeed,
  placementProblem,
  refuse,
  toSourceFrames,
  withSourceRange,
} from '../ops/common.ts';
import type { AssetLengths, Clip, EditResult, TrimSide } from '../ops/types.ts';

export interface RippleTrimInput {
  readonly clips: readonly Clip[];
  readonly clipIds: readonly string[];
  readonly edge: TrimSide;
  readonly deltaFrames: number;
  readonly assetDurationFramesByClipId?: AssetLengths;
  readonly flexibleClipIds?: readonly string[];
  /** Tracks whose later clips follow the trim besides the edited clips' own tracks. */
  readonly shiftTrackIds?: readonly string[];
}

interface Origin {
  readonly fromFrame: number;
  readonly shift: number;
}

function mediaLength(lengths: AssetLengths | undefined, clipId: string): number {
  const length = lengths?.[clipId];
  return typeof length === 'number' && Number.isFinite(length) ? length : Number.POSITIVE_INFINITY;
}

export function rippleTrim(input: RippleTrimInput): EditResult {
  const { clips, edge } = input;
  const d = Number.isFinite(input.deltaFrames) ? Math.round(input.deltaFrames) : 0;
  if (d === 0) return refuse(clips, 'frameDelta is 0');
  const byId = clipById(clips);
  const ids = existingIds(clips, input.clipIds);
  if (ids.length === 0) return refuse(clips, 'clip not found');
  const edited = ids.map((id) => byId.get(id) as Clip);
  const flexible = new Set(input.flexibleClipIds ?? []);

  // Dragging outward lengthens: right at the end, left at the start.
  const requested = edge === 'end' ? d : -d;
  let lower = Number.NEGATIVE_INFINITY;
  let upper = Number.POSITIVE_INFINITY;
  for (const clip of edited) {
    lower = Math.max(lower, 1 - clipLength(clip));
    if (flexible.has(clip.id)) continue;
    const speed = normalizeClipSpeed(clip.speed);
    const room = edge === 'end' ? (mediaLength(input.assetDurationFramesByClipId, clip.id) - clip.sourceOutFrame) / speed : clip.sourceInFrame / speed;
    upper = Math.min(upper, Math.floor(room));
  }
  const applied = Math.min(upper, Math.max(lower, requested));
  // A limit that turns the request round (media already past its end) leaves no room either.
  if (applied === 0 || !Number.isFinite(applied) || Math.sign(applied) !== Math.sign(requested)) return refuse(clips, 'ripple trim is at media boundary');

  const replaced = new Map<Clip, Clip>();
  const origins = new Map<string, Origin>();
  const oldEnds = new Map<Clip, number>();
  for (const clip of edited) {
    const change = toSourceFrames(clip, applied);
    const trimmed =
      edge === 'end' || flexible.has(clip.id)
        ? withSourceRange(clip, clip.sourceInFrame, clip.sourceOutFrame + change)
        : withSourceRange(clip, clip.sourceInFrame - change, clip.sourceOutFrame);
    replaced.set(clip, trimmed);
    oldEnds.set(clip, clipEnd(clip));
  }
  for (const clip of edited) {
    const oldEnd = oldEnds.get(clip) as number;
    const origin = origins.get(clip.trackId);
    if (origin && origin.fromFrame <= oldEnd) continue;
    origins.set(clip.trackId, { fromFrame: oldEnd, shift: clipEnd(replaced.get(clip) as Clip) - oldEnd });
  }
  if (input.shiftTrackIds && input.shiftTrackIds.length > 0 && origins.size > 0) {
    const first = [...origins.values()].reduce((best, origin) => (origin.fromFrame < best.fromFrame ? origin : best));
    const earliestStart = Math.min(...edited.map((clip) => clip.timelineStartFrame));
    const fromFrame = edge === 'start' ? earliestStart + Math.max(0, -first.shift) : first.fromFrame;
    for (const trackId of input.shiftTrackIds) if (!origins.has(trackId)) origins.set(trackId, { fromFrame, shift: first.shift });
  }
  const editedSet = new Set(edited);
  const next = clips.map((clip) => {
    const trimmed = replaced.get(clip);
    if (trimmed) return trimmed;
    const origin = origins.get(clip.trackId);
    if (!origin || editedSet.has(clip) || clip.timelineStartFrame < origin.fromFrame || origin.shift === 0) return clip;
    return { ...clip, timelineStartFrame: Math.max(0, clip.timelineStartFrame + origin.shift) };
  });
  const checked = next.filter((clip, index) => clip !== clips[index] || origins.has(clip.trackId));
  const problem = placementProblem(checked, next);
  if (problem !== undefined) return refuse(clips, problem || 'invalid placement');
  return changedResult(next, ids[0], ids);
}
