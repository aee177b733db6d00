// Slide between neighbours: the selected clip keeps its content and moves; a touching clip before it
// gives or takes frames at its out point, a touching clip after it at its in point. Without a
// neighbour on one side the clip may still move into the empty space on that side.
import { changedResult, clipById, clipEnd, clipLength, existingIds, placementProblem, refuse, toSourceFrames, toTimelineFrames, withSourceRange } from '../ops/common.ts';
import type { AssetLengths, Clip, EditResult } from '../ops/types.ts';

export interface SlideBetweenInput {
  readonly clips: readonly Clip[];
  readonly clipIds: readonly string[];
  readonly deltaFrames: number;
  readonly assetDurationFramesByClipId?: AssetLengths;
  readonly primaryClipId?: string;
}

function mediaLength(lengths: AssetLengths | undefined, clipId: string): number {
  const length = lengths?.[clipId];
  return typeof length === 'number' && Number.isFinite(length) ? length : Number.POSITIVE_INFINITY;
}

interface SlideSet {
  readonly clip: Clip;
  readonly previous: Clip | undefined;
  readonly next: Clip | undefined;
}

export function slideClipsBetween(input: SlideBetweenInput): EditResult {
  const { clips } = input;
  const a = Number.isFinite(input.deltaFrames) ? Math.round(input.deltaFrames) : 0;
  if (a === 0) return refuse(clips, 'frameDelta is 0');
  const byId = clipById(clips);
  const ids = [...new Set(input.clipIds)];
  if (ids.length === 0 || ids.some((id) => !byId.has(id))) return refuse(clips, 'clip not found');
  const selected = ids.map((id) => byId.get(id) as Clip);
  if (new Set(selected.map((clip) => clip.trackId)).size !== selected.length) return refuse(clips, 'slide supports one selected clip per track');

  const chosen = new Set(ids);
  let lower = Number.NEGATIVE_INFINITY;
  let upper = Number.POSITIVE_INFINITY;
  const sets: SlideSet[] = [];
  for (const clip of selected) {
    const others = clips.filter((other) => other.trackId === clip.trackId && !chosen.has(other.id));
    const start = clip.timelineStartFrame;
    const end = clipEnd(clip);
    const previous = others.find((other) => clipEnd(other) === start);
    const next = others.find((other) => other.timelineStartFrame === end);
    if (previous) {
      lower = Math.max(lower, 1 - clipLength(previous));
      upper = Math.min(upper, toTimelineFrames(previous, mediaLength(input.assetDurationFramesByClipId, previous.id) - previous.sourceOutFrame));
    } else {
      const before = others.filter((other) => clipEnd(other) <= start).map(clipEnd);
      lower = Math.max(lower, Math.max(0, ...before) - start);
    }
    if (next) {
      upper = Math.min(upper, clipLength(next) - 1);
      lower = Math.max(lower, -toTimelineFrames(next, next.sourceInFrame));
    } else {
      const after = others.filter((other) => other.timelineStartFrame >= end).map((other) => other.timelineStartFrame);
      if (after.length > 0) upper = Math.min(upper, Math.min(...after) - end);
    }
    sets.push({ clip, previous, next });
  }
  if (sets.every((set) => !set.previous && !set.next)) return refuse(clips, 'selected clip must have adjacent clips on both sides');
  const h = Math.min(upper, Math.max(lower, a));
  // A limit on the other side of zero means no room in the asked direction.
  if (h === 0 || !Number.isFinite(h) || Math.sign(h) !== Math.sign(a)) return refuse(clips, 'slide is at media boundary');

  const replaced = new Map<Clip, Clip>();
  for (const { clip, previous, next } of sets) {
    replaced.set(clip, { ...clip, timelineStartFrame: clip.timelineStartFrame + h });
    if (previous) replaced.set(previous, withSourceRange(previous, previous.sourceInFrame, previous.sourceOutFrame + toSourceFrames(previous, h)));
    if (next) {
      replaced.set(next, {
        ...withSourceRange(next, next.sourceInFrame + toSourceFrames(next, h), next.sourceOutFrame),
        timelineStartFrame: next.timelineStartFrame + h,
      });
    }
  }
  const result = clips.map((clip) => replaced.get(clip) ?? clip);
  const problem = placementProblem([...replaced.values()], result);
  if (problem !== undefined) return refuse(clips, problem || 'invalid placement');
  const primary = input.primaryClipId ?? ids[0];
  return changedResult(result, primary, existingIds(result, ids));
}
