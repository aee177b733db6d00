// Where a title's enter and exit animations lie inside the clip, as whole clip frames, how a dragged
// bar moves such a range, and the animation written back from a range.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { hasUnits, lastUnitStep, splitIntoUnits, unitTotalDuration } from '../../../../pages/ui/textMotion/units.ts';

export type TextMotionTrack = 'enter' | 'exit';

export interface TextMotionRange {
  readonly start: number;
  readonly end: number;
}

export const TEXT_MOTION_TRACKS: readonly { readonly track: TextMotionTrack; readonly label: string }[] = [
  { track: 'enter', label: '入場' },
  { track: 'exit', label: '出場' },
];

type Animation = {
  readonly enabled?: unknown;
  readonly startOffset?: unknown;
  readonly duration?: unknown;
  readonly delay?: unknown;
  readonly stagger?: unknown;
  readonly unit?: unknown;
  readonly order?: unknown;
  readonly startMode?: unknown;
  readonly [key: string]: unknown;
};

const seconds = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);
const fieldOf = (track: TextMotionTrack) => (track === 'enter' ? 'enterAnimation' : 'exitAnimation');

/** The clip's source frame count, at least 1. */
export function motionSpan(clip: Pick<Clip, 'sourceInFrame' | 'sourceOutFrame'>): number {
  return Math.max(1, clip.sourceOutFrame - clip.sourceInFrame);
}

function animationOf(clip: Clip, track: TextMotionTrack): Animation | undefined {
  const stored = clip[fieldOf(track)];
  return isRecord(stored) && stored.enabled === true ? (stored as Animation) : undefined;
}

/** The unit steps of a staggered animation over the clip's text; 0 for one that runs on the whole text. */
function unitSteps(clip: Clip, animation: Animation): number {
  if (!hasUnits(animation)) return 0;
  const text = typeof clip.text === 'string' ? clip.text : '';
  return lastUnitStep(splitIntoUnits(text, animation.unit).count, animation.order);
}

/** The frames an enabled enter or exit animation covers in the clip; nothing when it is off. */
export function textMotionRange(clip: Clip, track: TextMotionTrack, fps: number): TextMotionRange | undefined {
  const animation = animationOf(clip, track);
  if (!animation) return undefined;
  const span = motionSpan(clip);
  const steps = unitSteps(clip, animation);
  const duration = seconds(animation.duration);
  const total = steps > 0 ? unitTotalDuration(duration, steps, typeof animation.stagger === 'number' ? animation.stagger : undefined) : duration;
  const length = Math.max(1, Math.round(total * fps));
  const delay = Math.round(seconds(animation.delay) * fps);
  const offset = seconds(animation.startOffset);
  const fromStart = track === 'enter' || offset > 0 || animation.startMode === 'absolute';
  const begin = fromStart ? Math.round(offset * fps) + delay : Math.max(0, span - length);
  const start = Math.min(span - 1, begin);
  return { start, end: Math.min(span, start + length) };
}

/** A range moved by a frame delta: one end alone, or the whole range keeping its length. */
export function moveTextMotionRange(range: TextMotionRange, edge: 'start' | 'end' | 'move', delta: number, span: number): TextMotionRange {
  const frames = Math.round(delta);
  if (edge === 'start') return { start: Math.min(range.end - 1, Math.max(0, range.start + frames)), end: range.end };
  if (edge === 'end') return { start: range.start, end: Math.min(span, Math.max(range.start + 1, range.end + frames)) };
  const length = range.end - range.start;
  const start = Math.min(span - length, Math.max(0, range.start + frames));
  return { start, end: start + length };
}

/**
 * The clip with a track's animation timed to the range: it starts at the range's start, lasts its
 * length, has no delay, a stagger scaled with the length (leaving each unit at least 0.15 s or the
 * whole duration), and an exit keeps its place when the clip changes length.
 */
export function writeTextMotionRange(clip: Clip, track: TextMotionTrack, range: TextMotionRange, fps: number): Clip {
  const animation = animationOf(clip, track);
  if (!animation) return clip;
  const span = motionSpan(clip);
  const start = Math.min(span - 1, Math.max(0, Math.round(range.start)));
  const end = Math.min(span, Math.max(start + 1, Math.round(range.end)));
  const duration = (end - start) / fps;
  const next: Record<string, unknown> = { ...animation, startOffset: start / fps, duration, delay: 0 };
  if (typeof animation.stagger === 'number') {
    const before = seconds(animation.duration);
    const scaled = before > 0 ? (animation.stagger * duration) / before : animation.stagger;
    const steps = unitSteps(clip, animation);
    const cap = steps > 0 ? Math.max(0, (duration - Math.min(duration, 0.15)) / steps) : scaled;
    next.stagger = Math.min(scaled, cap);
  }
  if (track === 'exit') next.startMode = 'absolute';
  return { ...clip, [fieldOf(track)]: next };
}
