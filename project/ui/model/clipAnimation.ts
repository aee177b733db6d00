// Clip animation presets: enter, exit and loop motions any visual clip can carry, and the transform
// offsets they give at a time.
import { clampedNumber, isFiniteNumber, isRecord, reuseRecord } from './records.ts';
import { normalizeClipSpeed } from './clipTiming.ts';

export const ENTER_EXIT_KINDS = [
  'fade',
  'slideLeft',
  'slideRight',
  'slideUp',
  'slideDown',
  'zoomIn',
  'zoomOut',
  'pop',
  'drop',
  'rise',
  'spin',
  'flip',
  'swing',
  'squash',
] as const;
export type EnterExitKind = (typeof ENTER_EXIT_KINDS)[number];
export const LOOP_KINDS = ['pulse', 'heartbeat', 'float', 'wiggle', 'sway', 'jitter', 'spin', 'flicker', 'breathe'] as const;
export type LoopKind = (typeof LOOP_KINDS)[number];

export interface EnterExitAnimation {
  readonly kind: EnterExitKind;
  readonly seconds: number;
  readonly [key: string]: unknown;
}
export interface LoopAnimation {
  readonly kind: LoopKind;
  readonly seconds: number;
  readonly amount: number;
  readonly [key: string]: unknown;
}
export interface ClipAnimation {
  readonly enter?: EnterExitAnimation;
  readonly exit?: EnterExitAnimation;
  readonly loop?: LoopAnimation;
  readonly [key: string]: unknown;
}

function normalizeEnterExit(stored: unknown): EnterExitAnimation | undefined {
  if (!isRecord(stored) || !(ENTER_EXIT_KINDS as readonly unknown[]).includes(stored.kind)) return undefined;
  return reuseRecord(stored, {
    ...stored,
    kind: stored.kind as EnterExitKind,
    seconds: clampedNumber(stored.seconds, 0.05, 10, 0.5),
  });
}

function normalizeLoop(stored: unknown): LoopAnimation | undefined {
  if (!isRecord(stored) || !(LOOP_KINDS as readonly unknown[]).includes(stored.kind)) return undefined;
  return reuseRecord(stored, {
    ...stored,
    kind: stored.kind as LoopKind,
    seconds: clampedNumber(stored.seconds, 0.1, 20, 1),
    amount: clampedNumber(stored.amount, 0, 2, 1),
  });
}

/** A stored clip animation; parts with unknown kinds are dropped, and a record without parts is removed. */
export function normalizeClipAnimation(stored: unknown): ClipAnimation | undefined {
  if (!isRecord(stored)) return undefined;
  const enter = normalizeEnterExit(stored.enter);
  const exit = normalizeEnterExit(stored.exit);
  const loop = normalizeLoop(stored.loop);
  if (!enter && !exit && !loop) return undefined;
  const normal: Record<string, unknown> = { ...stored };
  for (const [key, part] of [
    ['enter', enter],
    ['exit', exit],
    ['loop', loop],
  ] as const) {
    if (part) normal[key] = part;
    else delete normal[key];
  }
  return reuseRecord(stored, normal as ClipAnimation);
}

/** Transform offsets of an animation, combined with the clip's own transform. */
export interface AnimationOffsets {
  readonly scale: number;
  readonly stretchX: number;
  readonly stretchY: number;
  readonly x: number;
  readonly y: number;
  readonly rotation: number;
  readonly opacity: number;
}

export const NEUTRAL_OFFSETS: AnimationOffsets = { scale: 1, stretchX: 1, stretchY: 1, x: 0, y: 0, rotation: 0, opacity: 1 };

/** Products for scale, stretch and opacity; sums for position and rotation. */
export function combineOffsets(a: AnimationOffsets, b: Partial<AnimationOffsets>): AnimationOffsets {
  return {
    scale: a.scale * (b.scale ?? 1),
    stretchX: a.stretchX * (b.stretchX ?? 1),
    stretchY: a.stretchY * (b.stretchY ?? 1),
    x: a.x + (b.x ?? 0),
    y: a.y + (b.y ?? 0),
    rotation: a.rotation + (b.rotation ?? 0),
    opacity: a.opacity * (b.opacity ?? 1),
  };
}

function fraction(value: number): number {
  return value - Math.floor(value);
}

/** Fixed pseudo-random value in 0..1 for a step and a channel, the same on every frame and machine. */
function noise(step: number, channel: number): number {
  return fraction(43758.5453123 * Math.sin(127.1 * step + 311.7 * channel));
}

function loopOffsets(loop: LoopAnimation, t: number): Partial<AnimationOffsets> {
  const period = loop.seconds;
  const a = loop.amount;
  if (!(period > 0) || !(a > 0)) return {};
  const s = t / period;
  const phi = 2 * Math.PI * s;
  switch (loop.kind) {
    case 'pulse':
      return { scale: 1 + 0.06 * a * (0.5 - 0.5 * Math.cos(phi)) };
    case 'heartbeat': {
      const u = fraction(s);
      const g = (h: number): number => Math.exp(-(((u - h) / 0.045) ** 2));
      return { scale: 1 + 0.1 * a * (g(0.12) + 0.6 * g(0.32)) };
    }
    case 'float':
      return { y: 2.5 * a * Math.sin(phi) };
    case 'wiggle':
      return { rotation: 3 * a * Math.sin(phi) };
    case 'sway':
      return { x: 3 * a * Math.sin(phi), rotation: 1.5 * a * Math.sin(phi) };
    case 'jitter': {
      const k = Math.floor(8 * fraction(s));
      return {
        x: 0.8 * a * (2 * noise(k, 1) - 1),
        y: 0.8 * a * (2 * noise(k, 2) - 1),
        rotation: 0.6 * a * (2 * noise(k, 3) - 1),
      };
    }
    case 'spin':
      return { rotation: 360 * s * a };
    case 'flicker': {
      const k = Math.floor(10 * fraction(s));
      return { opacity: 1 - Math.min(1, Math.max(0, 0.5 * a)) * noise(k, 4) };
    }
    case 'breathe':
      return {
        scale: 1 + 0.03 * a * Math.sin(phi),
        opacity: 1 - Math.min(1, Math.max(0, 0.15 * a)) * (0.5 - 0.5 * Math.cos(phi)),
      };
  }
}

function back(p: number): number {
  return 1 + 2.70158 * (p - 1) ** 3 + 1.70158 * (p - 1) ** 2;
}

function bounce(p: number): number {
  const n = 7.5625;
  const d = 2.75;
  if (p < 1 / d) return n * p * p;
  if (p < 2 / d) return n * (p - 1.5 / d) ** 2 + 0.75;
  if (p < 2.5 / d) return n * (p - 2.25 / d) ** 2 + 0.9375;
  return n * (p - 2.625 / d) ** 2 + 0.984375;
}

/** Offsets of an enter or exit preset at progress p (0 → hidden side, 1 → at rest). */
export function presetOffsets(kind: EnterExitKind, p: number): Partial<AnimationOffsets> {
  if (p >= 1) return {};
  const c = 1 - (1 - p) ** 3;
  const q = Math.min(1, Math.max(0, 2.5 * p));
  switch (kind) {
    case 'fade':
      return { opacity: p };
    case 'slideLeft':
      return { x: (1 - c) * 100, opacity: q };
    case 'slideRight':
      return { x: -(1 - c) * 100, opacity: q };
    case 'slideUp':
      return { y: (1 - c) * 100, opacity: q };
    case 'slideDown':
      return { y: -(1 - c) * 100, opacity: q };
    case 'zoomIn':
      return { scale: 0.6 + 0.4 * c, opacity: p };
    case 'zoomOut':
      return { scale: 1.4 - 0.4 * c, opacity: p };
    case 'pop':
      return { scale: Math.max(0, back(p)), opacity: q };
    case 'drop':
      return { y: -(1 - bounce(p)) * 100, opacity: q };
    case 'rise':
      return { y: (1 - c) * 20, opacity: p };
    case 'spin':
      return { rotation: -(1 - c) * 180, scale: 0.5 + 0.5 * c, opacity: p };
    case 'flip':
      return { stretchX: Math.sin((c * Math.PI) / 2), opacity: q };
    case 'swing':
      return { rotation: 25 * (1 - p) * Math.cos(3 * Math.PI * p), opacity: q };
    case 'squash': {
      const b = back(p);
      return { stretchY: Math.max(0.05, 0.3 + 0.7 * b), stretchX: Math.max(0.05, 1.35 - 0.35 * b), opacity: q };
    }
  }
}

/** The clip fields the animation clock reads. */
export interface AnimatedClipFields {
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly speed?: unknown;
  readonly timelineDurationFrames?: unknown;
  readonly clipAnimation?: ClipAnimation;
  readonly clipAnimationClock?: unknown;
}

/** The project fps shared by the page; the animation falls back to it when a caller gives none. */
let currentFrameRate = 30;

export function setCurrentFrameRate(fps: unknown): void {
  if (isFiniteNumber(fps) && fps > 0) currentFrameRate = fps;
}

export function getCurrentFrameRate(): number {
  return currentFrameRate;
}

/**
 * Offsets of a clip's animation at `seconds` from its start: loop first, then enter, then exit. The
 * animation clock may be shifted and given its own length by `clipAnimationClock`.
 */
export function clipAnimationOffsets(clip: AnimatedClipFields, seconds: number, fps?: number): AnimationOffsets {
  const animation = clip.clipAnimation;
  if (!animation) return NEUTRAL_OFFSETS;
  const rate = Math.max(1, isFiniteNumber(fps) && fps > 0 ? fps : currentFrameRate);
  const clock = isRecord(clip.clipAnimationClock) ? clip.clipAnimationClock : {};
  const t = seconds + (isFiniteNumber(clock.offsetFrames) ? clock.offsetFrames : 0) / rate;
  let lengthFrames: number;
  if (isFiniteNumber(clock.durationFrames) && clock.durationFrames > 0) lengthFrames = clock.durationFrames;
  else if (isFiniteNumber(clip.timelineDurationFrames) && clip.timelineDurationFrames > 0) {
    lengthFrames = clip.timelineDurationFrames;
  } else lengthFrames = Math.max(0, clip.sourceOutFrame - clip.sourceInFrame) / normalizeClipSpeed(clip.speed);
  const length = lengthFrames / rate;
  let enter = animation.enter?.seconds ?? 0;
  let exit = animation.exit?.seconds ?? 0;
  if (enter + exit > length && enter + exit > 0) {
    const factor = length / (enter + exit);
    enter *= factor;
    exit *= factor;
  }
  let offsets = NEUTRAL_OFFSETS;
  if (animation.loop) offsets = combineOffsets(offsets, loopOffsets(animation.loop, t));
  if (animation.enter && enter > 0 && t < enter) offsets = combineOffsets(offsets, presetOffsets(animation.enter.kind, t / enter));
  if (animation.exit && exit > 0 && t > length - exit) {
    offsets = combineOffsets(offsets, presetOffsets(animation.exit.kind, (length - t) / exit));
  }
  return offsets;
}

/** A transform with the offsets applied: factors multiplied, shifts added, opacity kept in 0..1. */
export function applyAnimationOffsets<
  T extends {
    readonly scale: number;
    readonly xPercent: number;
    readonly yPercent: number;
    readonly rotation: number;
    readonly opacity: number;
    readonly stretchX?: number;
    readonly stretchY?: number;
  },
>(transform: T, offsets: AnimationOffsets): T {
  return {
    ...transform,
    scale: transform.scale * offsets.scale,
    stretchX: (transform.stretchX ?? 1) * offsets.stretchX,
    stretchY: (transform.stretchY ?? 1) * offsets.stretchY,
    xPercent: transform.xPercent + offsets.x,
    yPercent: transform.yPercent + offsets.y,
    rotation: transform.rotation + offsets.rotation,
    opacity: Math.min(1, Math.max(0, transform.opacity * offsets.opacity)),
  };
}
