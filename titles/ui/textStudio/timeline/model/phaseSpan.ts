// The phases of a card on the studio timeline (exit, enter, hold and the text itself) as half-open
// frame ranges relative to the clip's first frame, and how a moved or resized range is written back
// into the clip's enter, exit and loop animation records.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import {
  normalizeEnterAnimation,
  normalizeExitAnimation,
  normalizeLoopAnimation,
  type TextEnterAnimation,
  type TextExitAnimation,
} from '../../../../../project/ui/model/text/textAnimation.ts';
import { secondsToFrames } from '../../../../../pages/ui/textMotion/textMotionAt.ts';
import { hasUnits, lastUnitStep, splitIntoUnits, unitTotalDuration } from '../../../../../pages/ui/textMotion/units.ts';

export type StudioPhase = 'exit' | 'enter' | 'hold' | 'text';

/** The timeline's rows, top to bottom. */
export const STUDIO_PHASES: readonly { readonly phase: StudioPhase; readonly label: string }[] = [
  { phase: 'exit', label: '出場' },
  { phase: 'enter', label: '入場' },
  { phase: 'hold', label: '停留' },
  { phase: 'text', label: '文字' },
];

/** Frames [start, end) counted from the clip's first frame. */
export interface PhaseSpan {
  readonly start: number;
  readonly end: number;
}

export type SpanMode = 'start' | 'end' | 'move';

const rateOf = (fps: number): number => (Number.isFinite(fps) && fps > 0 ? fps : 30);
const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The clip's length on the studio timeline: its source range, at least one frame. */
export function studioClipLength(clip: Clip): number {
  return Math.max(1, finite(clip.sourceOutFrame) - finite(clip.sourceInFrame));
}

const clipText = (clip: Clip): string => (typeof clip.text === 'string' ? clip.text : '');

/** How many stagger steps an animation's units take in its order (0 for the whole text). */
export function staggerStepCount(animation: unknown, text: string): number {
  if (!hasUnits(animation) || !isRecord(animation)) return 0;
  const split = splitIntoUnits(text, animation.unit);
  return lastUnitStep(split.count, animation.order);
}

/** Seconds from the animation's first unit starting to its last unit ending. */
function runningSeconds(animation: TextEnterAnimation | TextExitAnimation, text: string): number {
  const steps = staggerStepCount(animation, text);
  return steps > 0 ? unitTotalDuration(animation.duration, steps, animation.stagger) : animation.duration;
}

function animationSpan(clip: Clip, phase: 'enter' | 'exit', length: number, fps: number): PhaseSpan | null {
  const stored = phase === 'enter' ? clip.enterAnimation : clip.exitAnimation;
  if (!isRecord(stored) || stored.enabled !== true) return null;
  const animation = phase === 'enter' ? normalizeEnterAnimation(stored) : normalizeExitAnimation(stored);
  const frames = Math.max(1, secondsToFrames(runningSeconds(animation, clipText(clip)), fps));
  const delay = secondsToFrames(animation.delay, fps);
  const anchored = phase === 'enter' || animation.startOffset > 0 || (animation as TextExitAnimation).startMode === 'absolute';
  const start = anchored ? Math.min(length - 1, secondsToFrames(animation.startOffset, fps) + delay) : Math.max(0, length - frames);
  return { start, end: Math.min(length, start + frames) };
}

/** Where a phase sits on the clip's timeline, or null when that phase is off. */
export function phaseSpan(clip: Clip, phase: StudioPhase, fps: number): PhaseSpan | null {
  const length = studioClipLength(clip);
  if (phase === 'text') return { start: 0, end: length };
  if (phase === 'hold') {
    if (!isRecord(clip.loopAnimation) || clip.loopAnimation.enabled !== true) return null;
    const loop = normalizeLoopAnimation(clip.loopAnimation);
    const start = Math.min(length - 1, secondsToFrames(loop.startOffset ?? 0, fps));
    const last = loop.endOffset === undefined ? length : Math.min(length, secondsToFrames(loop.endOffset, fps));
    return { start, end: Math.max(start + 1, last) };
  }
  return animationSpan(clip, phase, length, fps);
}

/** A span moved or resized by a (rounded) number of frames, kept inside 0..length and one frame long at least. */
export function adjustSpan(span: PhaseSpan, mode: SpanMode, delta: number, length: number): PhaseSpan {
  const frames = Math.round(delta);
  if (mode === 'start') return { start: Math.min(span.end - 1, Math.max(0, span.start + frames)), end: span.end };
  if (mode === 'end') return { start: span.start, end: Math.min(length, Math.max(span.start + 1, span.end + frames)) };
  const size = span.end - span.start;
  const start = Math.min(length - size, Math.max(0, span.start + frames));
  return { start, end: start + size };
}

/** The new stagger of a resized animation: scaled with its length, never more than its units can take. */
function scaledStagger(stagger: number, oldFrames: number, newFrames: number, steps: number, fps: number): number {
  const seconds = newFrames / rateOf(fps);
  const limit = steps === 0 ? 0 : (seconds - Math.min(seconds, 0.15)) / steps;
  return Math.min(stagger * (newFrames / Math.max(1, oldFrames)), limit);
}

/** The clip with a phase placed at a span: the text phase changes nothing. */
export function writePhaseSpan(clip: Clip, phase: StudioPhase, span: PhaseSpan, fps: number): Clip {
  if (phase === 'text') return clip;
  const rate = rateOf(fps);
  const length = studioClipLength(clip);
  const start = Math.min(length - 1, Math.max(0, Math.round(span.start)));
  const end = Math.min(length, Math.max(start + 1, Math.round(span.end)));
  if (phase === 'hold') {
    const loop = normalizeLoopAnimation(clip.loopAnimation);
    return { ...clip, loopAnimation: { ...loop, startOffset: start / rate, endOffset: end / rate } };
  }
  const animation = phase === 'enter' ? normalizeEnterAnimation(clip.enterAnimation) : normalizeExitAnimation(clip.exitAnimation);
  const text = clipText(clip);
  const placed: Record<string, unknown> = { ...animation, startOffset: start / rate, duration: (end - start) / rate, delay: 0 };
  if (animation.stagger !== undefined) {
    const oldFrames = Math.max(1, secondsToFrames(runningSeconds(animation, text), rate));
    placed.stagger = scaledStagger(animation.stagger, oldFrames, end - start, staggerStepCount(animation, text), rate);
  }
  if (phase === 'enter') return { ...clip, enterAnimation: normalizeEnterAnimation(placed) };
  return { ...clip, exitAnimation: normalizeExitAnimation({ ...placed, startMode: 'absolute' }) };
}

/** The span a pointer drag gives: the horizontal distance in lane widths, as frames of the clip. */
export function draggedSpan(base: PhaseSpan, mode: SpanMode, distance: number, laneWidth: number, length: number): PhaseSpan {
  if (!(laneWidth > 0)) return base;
  return adjustSpan(base, mode, (distance / laneWidth) * length, length);
}

/** The clip frame under a pointer at x over a lane from left with the given width. */
export function frameAtPointer(x: number, left: number, width: number, length: number): number {
  if (!(width > 0)) return 0;
  return Math.min(length - 1, Math.max(0, Math.round(((x - left) / width) * length)));
}

/** The ruler's tick frames: every max(1, ceil(length / 8)) frames from 0. */
export function rulerTicks(length: number): readonly number[] {
  const step = Math.max(1, Math.ceil(length / 8));
  const ticks: number[] = [];
  for (let frame = 0; frame < length; frame += step) ticks.push(frame);
  return ticks;
}

/** The scrubber's frame after a key, or null for a key it does not use. */
export function scrubberKeyFrame(key: string, shift: boolean, frame: number, length: number): number | null {
  const last = length - 1;
  const step = shift ? 10 : 1;
  if (key === 'ArrowLeft') return Math.max(0, Math.min(last, frame - step));
  if (key === 'ArrowRight') return Math.max(0, Math.min(last, frame + step));
  if (key === 'Home') return 0;
  if (key === 'End') return last;
  return null;
}

/** The clip with the hold range starting at a typed second, kept one frame before its end. */
export function setHoldStart(clip: Clip, seconds: number, fps: number): Clip {
  const span = phaseSpan(clip, 'hold', fps);
  if (!span) return clip;
  return writePhaseSpan(clip, 'hold', { start: Math.min(span.end - 1, Math.round(seconds * rateOf(fps))), end: span.end }, fps);
}

/** The clip with the hold range ending at a typed second (kept after its start and inside the clip). */
export function setHoldEnd(clip: Clip, seconds: number, fps: number): Clip {
  const span = phaseSpan(clip, 'hold', fps);
  if (!span) return clip;
  return writePhaseSpan(clip, 'hold', { start: span.start, end: Math.round(seconds * rateOf(fps)) }, fps);
}
