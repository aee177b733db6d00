// Cutting a composition plan down to a time range: the part of the timeline an export covers, or one
// slice of it rendered on its own. The result is a plan whose time 0 is the range start.
import type { NativePreviewPlan, PlanAudioEntry, PlanInstruction, PlanTransition } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import type { PlanSegment } from '../../preview/ui/plan/planValues.ts';

/** Composition time below which a segment inserts nothing in the engine. */
const EMPTY_SPAN = 0.0005;

/** The rate at which a segment plays its source: its speed when that differs from 1, else 1. */
function playRate(speed: number): number {
  return speed > 0 && Math.abs(speed - 1) > 0.001 ? speed : 1;
}

interface Timed {
  readonly sourceStart: number;
  readonly duration: number;
  readonly timelineStart: number;
  readonly speed: number;
  readonly originSourceStart?: number;
}

/** The part of a timed entry inside [start, end), shifted to the range start; undefined when none is. */
function sliceTiming<T extends Timed>(entry: T, start: number, end: number): T | undefined {
  const rate = playRate(entry.speed);
  const from = entry.timelineStart;
  const to = from + entry.duration / rate;
  const lo = Math.max(from, start);
  const hi = Math.min(to, end);
  if (hi - lo <= EMPTY_SPAN) return undefined;
  const cut = (lo - from) * rate;
  return {
    ...entry,
    sourceStart: entry.sourceStart + cut,
    ...(entry.originSourceStart !== undefined ? { originSourceStart: entry.originSourceStart + cut } : {}),
    duration: (hi - lo) * rate,
    timelineStart: lo - start,
  };
}

function sliceSegment(segment: PlanSegment, start: number, end: number, startFrame: number, frames: number): PlanSegment {
  const timed = sliceTiming(segment, start, end);
  // A segment outside the range keeps its place in the lane (instructions, transitions and mattes
  // address segments by position) but inserts nothing.
  if (!timed)
    return {
      ...segment,
      duration: 0,
      timelineStart: 0,
      ...(segment.transforms && segment.transforms.length > 1 ? { transforms: [segment.transforms[0]], transformStartFrame: 0 } : {}),
    };
  let next: PlanSegment = timed;
  if (segment.transformStartFrame !== undefined) {
    let first = segment.transformStartFrame - startFrame;
    let rows = segment.transforms ?? [];
    if (first < 0 && rows.length > 0) {
      const drop = Math.min(rows.length - 1, -first);
      rows = rows.slice(drop);
      first = Math.max(0, first + drop);
    }
    // Rows after the range's last frame are never read.
    if (rows.length > 1) rows = rows.slice(0, Math.max(1, frames - first + 1));
    next = { ...next, transformStartFrame: first, ...(segment.transforms ? { transforms: rows } : {}) };
  }
  if (segment.effectStart !== undefined) next = { ...next, effectStart: segment.effectStart - start };
  return next;
}

function gainAt(points: readonly (readonly [number, number])[], time: number): number {
  if (points.length === 0) return 1;
  if (time <= points[0][0]) return points[0][1];
  for (let i = 1; i < points.length; i += 1) {
    const [t1, g1] = points[i];
    if (time <= t1) {
      const [t0, g0] = points[i - 1];
      return t1 > t0 ? g0 + ((g1 - g0) * (time - t0)) / (t1 - t0) : g1;
    }
  }
  return points[points.length - 1][1];
}

/** A gain curve limited to [start, end] and shifted to the range start, with the gain at both ends kept. */
export function sliceGainPoints(points: readonly (readonly [number, number])[], start: number, end: number): (readonly [number, number])[] {
  if (points.length === 0) return [];
  const inside = points.filter(([time]) => time > start && time < end).map(([time, gain]) => [time - start, gain] as const);
  return [[0, gainAt(points, start)] as const, ...inside, [end - start, gainAt(points, end)] as const];
}

function sliceAudio(entry: PlanAudioEntry, start: number, end: number): PlanAudioEntry | undefined {
  const timed = sliceTiming(entry, start, end);
  if (!timed) return undefined;
  const rate = playRate(entry.speed);
  const lo = timed.timelineStart + start;
  const hi = lo + timed.duration / rate;
  return { ...timed, volumePoints: sliceGainPoints(entry.volumePoints, lo, hi) };
}

function sliceInstructions(instructions: readonly PlanInstruction[], start: number, end: number): PlanInstruction[] {
  const kept: PlanInstruction[] = [];
  let from = 0;
  instructions.forEach((instruction, index) => {
    const own = index === 0 ? 0 : Math.max(from, instruction.start ?? from);
    const to = index === instructions.length - 1 ? Math.max(instruction.end, end) : instruction.end;
    from = to;
    const lo = Math.max(own, start);
    const hi = Math.min(to, end);
    if (hi <= lo) return;
    kept.push({ ...instruction, start: lo - start, end: hi - start });
  });
  return kept;
}

/**
 * The plan of the time range [startSeconds, endSeconds): segments, audio and instructions cut to
 * the range and moved to start at 0, transitions and transform rows moved by the range's first
 * frame. Segments outside the range stay in their lanes without media, so every reference by
 * position still resolves.
 */
export function slicePlan(plan: NativePreviewPlan, startSeconds: number, endSeconds: number): NativePreviewPlan {
  const start = Math.max(0, startSeconds);
  const end = Math.max(start, endSeconds);
  const startFrame = Math.round(start * plan.fps);
  const frames = Math.round((end - start) * plan.fps);
  const transitions: PlanTransition[] = plan.transitions.map((transition) => ({ ...transition, startFrame: transition.startFrame - startFrame }));
  return {
    ...plan,
    duration: end - start,
    lanes: plan.lanes.map((lane) => ({ ...lane, segments: lane.segments.map((segment) => sliceSegment(segment, start, end, startFrame, frames)) })),
    instructions: sliceInstructions(plan.instructions, start, end),
    transitions,
    audio: plan.audio.flatMap((entry) => sliceAudio(entry, start, end) ?? []),
  };
}
