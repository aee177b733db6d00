// The static transform of a clip and its motion keyframes, as stored.
import { normalizeTextMatte, type TextMatteSource } from './text/mediaFill.ts';
import { clamp, isFiniteNumber, isRecord, nonBlankText, nonNegativeFrame, reuseEqual, reuseList, reuseRecord, toNumber, type JsonRecord } from './records.ts';

export interface ClipTransform {
  readonly scale: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly rotation: number;
  readonly opacity: number;
  readonly stretchX?: number;
  readonly stretchY?: number;
  readonly [key: string]: unknown;
}

export type TransformProperty = 'scale' | 'xPercent' | 'yPercent' | 'rotation' | 'opacity' | 'stretchX' | 'stretchY';
export type PartialTransform = { readonly [P in TransformProperty]?: number };

export const EASING_NAMES = ['linear', 'ease_in', 'ease_out', 'ease_in_out', 'hold'] as const;
export type EasingName = (typeof EASING_NAMES)[number];

export interface MotionKeyframe {
  readonly id: string;
  readonly frameOffset: number;
  readonly easing: EasingName;
  readonly transform?: PartialTransform;
  readonly matte?: TextMatteSource;
  readonly trackingConfidence?: number;
  readonly textStyle?: unknown;
  readonly audio?: unknown;
  readonly note?: unknown;
  readonly [key: string]: unknown;
}

interface PropertyRule {
  readonly min: number;
  readonly max: number;
  readonly fallback: number;
}

/**
 * Limits of each transform property; stretches are kept only when they differ from 1. The scale range is
 * the one the monitor's resize handles allow, so a size made by hand survives the next load and export.
 */
export const TRANSFORM_LIMITS: { readonly [P in TransformProperty]: PropertyRule } = {
  scale: { min: 0.01, max: 20, fallback: 1 },
  xPercent: { min: -150, max: 150, fallback: 0 },
  yPercent: { min: -150, max: 150, fallback: 0 },
  rotation: { min: -180, max: 180, fallback: 0 },
  opacity: { min: 0, max: 1, fallback: 1 },
  stretchX: { min: 0.1, max: 5, fallback: 1 },
  stretchY: { min: 0.1, max: 5, fallback: 1 },
};

export const DEFAULT_TRANSFORM: ClipTransform = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };

function limitProperty(property: TransformProperty, value: unknown): number {
  const rule = TRANSFORM_LIMITS[property];
  const number = toNumber(value);
  return Number.isFinite(number) ? clamp(number, rule.min, rule.max) : rule.fallback;
}

/** A stored transform: the five main properties always, stretches only when present and not 1. */
export function normalizeClipTransform(stored: JsonRecord): ClipTransform {
  const normal: Record<string, unknown> = { ...stored };
  for (const property of ['scale', 'xPercent', 'yPercent', 'rotation', 'opacity'] as const) {
    normal[property] = limitProperty(property, stored[property]);
  }
  for (const property of ['stretchX', 'stretchY'] as const) {
    delete normal[property];
    if (stored[property] === undefined) continue;
    const value = limitProperty(property, stored[property]);
    if (value !== 1) normal[property] = value;
  }
  return reuseRecord(stored, normal as ClipTransform);
}

/** A keyframe's partial transform: only the stored properties, each limited; undefined when none. */
export function normalizePartialTransform(stored: unknown): PartialTransform | undefined {
  if (!isRecord(stored)) return undefined;
  const normal: { [P in TransformProperty]?: number } = {};
  let count = 0;
  for (const property of Object.keys(TRANSFORM_LIMITS) as TransformProperty[]) {
    if (stored[property] === undefined) continue;
    normal[property] = limitProperty(property, stored[property]);
    count += 1;
  }
  return count === 0 ? undefined : reuseRecord(stored, normal);
}

export function normalizeEasing(value: unknown): EasingName {
  return (EASING_NAMES as readonly unknown[]).includes(value) ? (value as EasingName) : 'linear';
}

function normalizeMotionKeyframe(stored: JsonRecord, position: number): MotionKeyframe {
  const normal: Record<string, unknown> = { ...stored };
  normal.id = nonBlankText(stored.id) === undefined ? `keyframe_${position}` : stored.id;
  normal.frameOffset = nonNegativeFrame(stored.frameOffset, 0);
  normal.easing = normalizeEasing(stored.easing);
  const transform = normalizePartialTransform(stored.transform);
  if (transform) normal.transform = transform;
  else delete normal.transform;
  if (stored.matte !== undefined && stored.matte !== null) normal.matte = reuseEqual(stored.matte, normalizeTextMatte(stored.matte));
  if (isFiniteNumber(stored.trackingConfidence)) normal.trackingConfidence = clamp(stored.trackingConfidence, 0, 1);
  else delete normal.trackingConfidence;
  return reuseRecord(stored, normal as MotionKeyframe);
}

/** A stored keyframe list; anything that is not a list gives undefined (the key is removed). */
export function normalizeMotion(stored: unknown): readonly MotionKeyframe[] | undefined {
  if (!Array.isArray(stored)) return undefined;
  const keyframes = Array.from(stored, (entry, index) => normalizeMotionKeyframe(isRecord(entry) ? entry : {}, index + 1));
  return reuseList(stored, keyframes);
}
