// Text animation at a frame: for one text clip at one timeline frame, the opacity, transform and
// filter of the whole text, the text revealed so far (typewriter), the light-wipe state, and a
// per-character state for animations that run unit by unit. The title renderer applies it, and the
// export evaluates the same state frame by frame.
import { isRecord } from '../../../project/ui/model/records.ts';
import {
  IMPACT_ENTER_TYPES,
  IMPACT_EXIT_TYPES,
  impactEnterCurve,
  impactExitCurve,
  impactTransformCss,
  normalizeEnterAnimation,
  normalizeExitAnimation,
  type TextEnterAnimation,
  type TextExitAnimation,
} from './animations.ts';
import { decimals, loopAnimationStyle, normalizeLoopAnimation, type TextLoopAnimation } from './loop.ts';
import { hasUnits, lastUnitStep, splitIntoUnits, unitProgress, unitStep, unitTiming, unitTotalDuration } from './units.ts';

/** A light sweep across the text while it enters. */
export interface WipeState {
  readonly progress: number;
  readonly intensity: number;
}

/** How one character differs from the whole text at a frame. */
export interface CharState {
  readonly opacity: number;
  readonly transform?: string;
  readonly filter?: string;
  /** The character keeps its place but is not drawn. */
  readonly hidden?: true;
  readonly wipe?: WipeState;
}

export type CharStateAt = (index: number) => CharState | undefined;

export interface TextMotionState {
  readonly opacity: number;
  readonly transform?: string;
  readonly filter?: string;
  readonly text: string;
  readonly wipe?: WipeState;
  /** Present when any animation runs per unit; asked by code-point index of the text. */
  readonly charState?: CharStateAt;
}

/** The clip fields the motion reads. */
export interface MotionClip {
  readonly id?: unknown;
  readonly timelineStartFrame?: unknown;
  readonly sourceInFrame?: unknown;
  readonly sourceOutFrame?: unknown;
  readonly enterAnimation?: unknown;
  readonly exitAnimation?: unknown;
  readonly loopAnimation?: unknown;
}

export interface Phase {
  readonly active: boolean;
  readonly progress: number;
}

export interface EnterEffect {
  readonly opacity: number;
  readonly blurPx: number;
  readonly transform?: string;
  readonly text?: string;
  readonly wipe?: WipeState;
}

export interface ExitEffect {
  readonly opacity: number;
  readonly blurPx: number;
  readonly transform?: string;
}

const finite = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const rateOf = (fps: number): number => (typeof fps === 'number' && fps > 0 ? fps : 30);

export function secondsToFrames(seconds: number, fps: number): number {
  return Math.max(0, Math.round(seconds * rateOf(fps)));
}

/** Eased progress: t clamped to 0..1 (not finite → 0) through the named curve. */
export function animationEase(t: number, easing: unknown): number {
  const x = Number.isFinite(t) ? Math.min(1, Math.max(0, t)) : 0;
  switch (easing) {
    case 'easeInCubic':
      return x ** 3;
    case 'easeOutCubic':
      return 1 - (1 - x) ** 3;
    case 'easeInOutCubic':
      return x < 0.5 ? 4 * x ** 3 : 1 - (2 - 2 * x) ** 3 / 2;
    case 'easeOutBack':
      return 1 + 2.70158 * (x - 1) ** 3 + 1.70158 * (x - 1) ** 2;
    case 'easeInBack':
      return 2.70158 * x ** 3 - 1.70158 * x ** 2;
    default:
      return x;
  }
}

/** Where an enter stands at a local frame; before it starts it is active at 0, so a fading title stays hidden. */
export function enterPhase(animation: TextEnterAnimation, local: number, fps: number): Phase {
  const start = secondsToFrames(animation.startOffset, fps) + secondsToFrames(animation.delay, fps);
  const length = Math.max(1, secondsToFrames(animation.duration, fps));
  if (local < start) return { active: true, progress: 0 };
  if (local < start + length) return { active: true, progress: (local - start) / length };
  return { active: false, progress: 1 };
}

/** The frame an exit begins at: its start offset when placed absolutely, else so that it ends with the clip. */
function exitBegin(animation: TextExitAnimation, length: number, clipLength: number, fps: number): number {
  const start = secondsToFrames(animation.startOffset, fps);
  if (animation.startMode === 'absolute' || start > 0) return Math.min(clipLength, start);
  return Math.max(0, clipLength - secondsToFrames(animation.delay, fps) - length);
}

export function exitPhase(animation: TextExitAnimation, local: number, clipLength: number, fps: number): Phase {
  const delay = secondsToFrames(animation.delay, fps);
  const length = Math.max(1, secondsToFrames(animation.duration, fps));
  const begin = exitBegin(animation, length, clipLength, fps);
  if (local < begin) return { active: false, progress: 0 };
  if (local < begin + delay) return { active: true, progress: 0 };
  return { active: true, progress: Math.min(1, (local - begin - delay) / length) };
}

const px = (value: number): string => `${decimals(value, 2)}px`;

/** Code units of the first part of a text, never cutting a character outside the basic plane in two. */
function revealed(text: string, t: number): string {
  let end = Math.min(text.length, Math.ceil(text.length * t));
  const code = text.charCodeAt(end - 1);
  if (end > 0 && end < text.length && code >= 0xd800 && code <= 0xdbff) end += 1;
  return text.slice(0, end);
}

/** What an enter does to the text at (eased) progress t. */
export function enterEffect(animation: TextEnterAnimation, t: number, text: string): EnterEffect {
  const i = Math.max(0, animation.intensity);
  const u = 1 - t;
  switch (animation.type) {
    case 'lightWipeIn':
      return { opacity: t <= 0 ? 0 : 1, blurPx: 0, wipe: { progress: t, intensity: i } };
    case 'slideInLeft':
      return { opacity: t, blurPx: 0, transform: `translateX(${px(-i * u)})` };
    case 'slideInRight':
      return { opacity: t, blurPx: 0, transform: `translateX(${px(i * u)})` };
    case 'slideInUp':
      return { opacity: t, blurPx: 0, transform: `translateY(${px(i * u)})` };
    case 'slideInDown':
      return { opacity: t, blurPx: 0, transform: `translateY(${px(-i * u)})` };
    case 'zoomIn':
      return { opacity: t, blurPx: 0, transform: `scale(${decimals(0.78 + 0.22 * t, 4)})` };
    case 'popIn':
      return { opacity: t, blurPx: 0, transform: `scale(${decimals(0.62 + 0.38 * t, 4)})` };
    case 'bounceIn':
      return { opacity: t, blurPx: 0, transform: `translateY(${px(i * u)}) scale(${decimals(0.82 + 0.18 * t, 4)})` };
    case 'blurIn':
      return { opacity: t, blurPx: (i / 8) * u };
    case 'typewriter':
      return { opacity: 1, blurPx: 0, text: revealed(text, t) };
    case 'stampIn':
    case 'dropIn':
    case 'shakeIn':
    case 'spinIn': {
      const curve = impactEnterCurve(animation.type, t, animation.intensity);
      return { opacity: curve.opacity, blurPx: 0, transform: impactTransformCss(curve) };
    }
    default:
      return { opacity: t, blurPx: 0 };
  }
}

/** What an exit does to the text at (eased) progress t. */
export function exitEffect(animation: TextExitAnimation, t: number): ExitEffect {
  const i = Math.max(0, animation.intensity);
  switch (animation.type) {
    case 'slideOutLeft':
      return { opacity: 1 - t, blurPx: 0, transform: `translateX(${px(-i * t)})` };
    case 'slideOutRight':
      return { opacity: 1 - t, blurPx: 0, transform: `translateX(${px(i * t)})` };
    case 'slideOutUp':
      return { opacity: 1 - t, blurPx: 0, transform: `translateY(${px(-i * t)})` };
    case 'slideOutDown':
      return { opacity: 1 - t, blurPx: 0, transform: `translateY(${px(i * t)})` };
    case 'zoomOut':
      return { opacity: 1 - t, blurPx: 0, transform: `scale(${decimals(1 - 0.28 * t, 4)})` };
    case 'popOut':
      return { opacity: 1 - t, blurPx: 0, transform: `scale(${decimals(1 + 0.12 * t, 4)})` };
    case 'blurOut':
      return { opacity: 1 - t, blurPx: (i / 8) * t };
    case 'dropOut':
    case 'spinOut':
    case 'flickerOut': {
      const curve = impactExitCurve(animation.type, t, animation.intensity);
      return { opacity: curve.opacity, blurPx: 0, transform: impactTransformCss(curve) };
    }
    default:
      return { opacity: 1 - t, blurPx: 0 };
  }
}

const easedEnter = (animation: TextEnterAnimation, t: number): number => (IMPACT_ENTER_TYPES.includes(animation.type) ? t : animationEase(t, animation.easing));
const easedExit = (animation: TextExitAnimation, t: number): number => (IMPACT_EXIT_TYPES.includes(animation.type) ? t : animationEase(t, animation.easing));
const blurFilter = (blurPx: number): string | undefined => (blurPx > 0 ? `blur(${decimals(blurPx, 2)}px)` : undefined);
const clamp01 = (value: number): number => Math.min(1, Math.max(0, value));

function unitsOf(animation: { readonly unit?: string }, text: string, breakOffsets: readonly number[]) {
  return splitIntoUnits(text, animation.unit ?? 'char', breakOffsets);
}

function enterUnitStates(enter: TextEnterAnimation, local: number, text: string, fps: number, breakOffsets: readonly number[]): CharStateAt {
  const units = unitsOf(enter, text, breakOffsets);
  const order = enter.order ?? 'forward';
  const timing = unitTiming(enter.duration, lastUnitStep(units.count, order), enter.stagger);
  const start = secondsToFrames(enter.startOffset, fps) + secondsToFrames(enter.delay, fps);
  const elapsed = (local - start) / Math.max(1, rateOf(fps));
  return (index) => {
    const unit = units.indexByChar[index];
    if (unit === undefined) return undefined;
    const progress = elapsed <= 0 ? 0 : unitProgress(elapsed, unitStep(unit, units.count, order), timing);
    if (progress >= 1) return undefined;
    if (enter.type === 'typewriter') return progress > 0 ? undefined : { opacity: 1, hidden: true };
    const effect = enterEffect(enter, easedEnter(enter, progress), '');
    const filter = blurFilter(effect.blurPx);
    return {
      opacity: effect.opacity,
      ...(effect.wipe ? { wipe: effect.wipe } : {}),
      ...(effect.transform ? { transform: effect.transform } : {}),
      ...(filter ? { filter } : {}),
    };
  };
}

function exitUnitStates(exit: TextExitAnimation, local: number, clipLength: number, text: string, fps: number, breakOffsets: readonly number[]): CharStateAt {
  const units = unitsOf(exit, text, breakOffsets);
  const order = exit.order ?? 'forward';
  const steps = lastUnitStep(units.count, order);
  const timing = unitTiming(exit.duration, steps, exit.stagger);
  const total = Math.max(1, secondsToFrames(unitTotalDuration(exit.duration, steps, exit.stagger), fps));
  const begin = exitBegin(exit, total, clipLength, fps);
  const elapsed = (local - begin - secondsToFrames(exit.delay, fps)) / Math.max(1, rateOf(fps));
  return (index) => {
    const unit = units.indexByChar[index];
    if (unit === undefined || elapsed <= 0) return undefined;
    const progress = unitProgress(elapsed, unitStep(unit, units.count, order), timing);
    if (progress <= 0) return undefined;
    const effect = exitEffect(exit, easedExit(exit, progress));
    const filter = blurFilter(effect.blurPx);
    return { opacity: effect.opacity, ...(effect.transform ? { transform: effect.transform } : {}), ...(filter ? { filter } : {}) };
  };
}

function loopUnitStates(loop: TextLoopAnimation, local: number, text: string, fps: number, breakOffsets: readonly number[], seedKey: string): CharStateAt | undefined {
  if (local < secondsToFrames(loop.startOffset ?? 0, fps)) return undefined;
  if (loop.endOffset !== undefined && local >= secondsToFrames(loop.endOffset, fps)) return undefined;
  const units = unitsOf(loop, text, breakOffsets);
  const order = loop.order ?? 'forward';
  const stagger = loop.stagger ?? Math.min(0.12, loop.duration / Math.max(2, units.count));
  const { unit: _unit, stagger: _stagger, order: _order, endOffset: _end, ...plain } = loop;
  return (index) => {
    const unit = units.indexByChar[index];
    if (unit === undefined) return undefined;
    const step = unitStep(unit, units.count, order);
    const style = loopAnimationStyle(plain, local - secondsToFrames(step * stagger, fps), fps, seedKey);
    return { opacity: style.opacity, ...(style.transform ? { transform: style.transform } : {}), ...(style.filter ? { filter: style.filter } : {}) };
  };
}

/** The clip's length in frames and the playhead as a frame of the clip, clamped into it. */
export function localFrameOf(clip: MotionClip, playhead: number): { readonly local: number; readonly length: number } {
  const length = Math.max(1, finite(clip.sourceOutFrame, 0) - finite(clip.sourceInFrame, 0));
  const local = Math.min(length, Math.max(0, Math.round(playhead - finite(clip.timelineStartFrame, 0))));
  return { local: Number.isFinite(local) ? local : 0, length };
}

const seedOf = (clip: MotionClip): string => (typeof clip.id === 'string' ? clip.id : '');

/** One state function per animation that runs unit by unit, in the order enter, exit, loop. */
export function unitMotionStates(
  clip: MotionClip,
  local: number,
  clipLength: number,
  text: string,
  fps: number,
  breakOffsets: readonly number[] = [],
): readonly CharStateAt[] {
  const states: CharStateAt[] = [];
  if (hasUnits(clip.enterAnimation)) states.push(enterUnitStates(normalizeEnterAnimation(clip.enterAnimation), local, text, fps, breakOffsets));
  if (hasUnits(clip.exitAnimation)) states.push(exitUnitStates(normalizeExitAnimation(clip.exitAnimation), local, clipLength, text, fps, breakOffsets));
  if (hasUnits(clip.loopAnimation)) {
    const loop = loopUnitStates(normalizeLoopAnimation(clip.loopAnimation), local, text, fps, breakOffsets, seedOf(clip));
    if (loop) states.push(loop);
  }
  return states;
}

/** The character's state from every per-unit animation: opacities multiplied, transforms and filters in order. */
export function combineUnitStates(functions: readonly CharStateAt[], index: number): CharState | undefined {
  let answered = false;
  let opacity = 1;
  const transforms: string[] = [];
  const filters: string[] = [];
  let hidden = false;
  let wipe: WipeState | undefined;
  for (const stateAt of functions) {
    const state = stateAt(index);
    if (!state) continue;
    answered = true;
    opacity *= state.opacity;
    if (state.transform) transforms.push(state.transform);
    if (state.filter) filters.push(state.filter);
    if (state.hidden) hidden = true;
    if (state.wipe) wipe = state.wipe;
  }
  if (!answered) return undefined;
  return {
    opacity: clamp01(opacity),
    ...(transforms.length > 0 ? { transform: transforms.join(' ') } : {}),
    ...(filters.length > 0 ? { filter: filters.join(' ') } : {}),
    ...(hidden ? { hidden: true as const } : {}),
    ...(wipe ? { wipe } : {}),
  };
}

const enabled = (value: unknown): boolean => isRecord(value) && value.enabled === true;

/** The animation state of a text clip at a timeline frame. */
export function textMotionAt(clip: MotionClip, playhead: number, text: string, fps = 30, breakOffsets: readonly number[] = []): TextMotionState {
  const { local, length } = localFrameOf(clip, playhead);
  const unitStates = unitMotionStates(clip, local, length, text, fps, breakOffsets);
  const perUnit = hasUnits(clip.enterAnimation) || hasUnits(clip.exitAnimation) || hasUnits(clip.loopAnimation);
  let opacity = 1;
  let blur = 0;
  const transforms: string[] = [];
  let shown = text;
  let wipe: WipeState | undefined;

  if (enabled(clip.enterAnimation) && !hasUnits(clip.enterAnimation)) {
    const enter = normalizeEnterAnimation(clip.enterAnimation);
    const phase = enterPhase(enter, local, fps);
    if (phase.active) {
      const effect = enterEffect(enter, easedEnter(enter, phase.progress), text);
      opacity *= effect.opacity;
      blur = Math.max(blur, effect.blurPx);
      if (effect.transform) transforms.push(effect.transform);
      if (effect.text !== undefined) shown = effect.text;
      if (effect.wipe) wipe = effect.wipe;
    }
  }
  if (enabled(clip.exitAnimation) && !hasUnits(clip.exitAnimation)) {
    const exit = normalizeExitAnimation(clip.exitAnimation);
    const phase = exitPhase(exit, local, length, fps);
    if (phase.active) {
      const effect = exitEffect(exit, easedExit(exit, phase.progress));
      opacity *= effect.opacity;
      blur = Math.max(blur, effect.blurPx);
      if (effect.transform) transforms.push(effect.transform);
    }
  }
  let loopFilter: string | undefined;
  if (enabled(clip.loopAnimation) && !hasUnits(clip.loopAnimation)) {
    const loop = loopAnimationStyle(clip.loopAnimation, local, fps, seedOf(clip));
    opacity *= loop.opacity;
    if (loop.transform) transforms.push(loop.transform);
    loopFilter = loop.filter;
  }
  const filters = [blurFilter(blur), loopFilter].filter((part): part is string => part !== undefined);
  return {
    opacity: clamp01(opacity),
    ...(transforms.length > 0 ? { transform: transforms.join(' ') } : {}),
    ...(filters.length > 0 ? { filter: filters.join(' ') } : {}),
    text: shown,
    ...(wipe ? { wipe } : {}),
    ...(perUnit ? { charState: (index: number) => combineUnitStates(unitStates, index) } : {}),
  };
}
