// Motion keyframes as the editor reads and writes them: which keyframes a transform property has,
// its value at a frame, and new clips for typed values, toggled keyframes and transform patches.
import type { Clip } from './clip.ts';
import type { ClipTransform, EasingName, MotionKeyframe, TransformProperty } from './clipTransform.ts';
import { keyedValueAt, keyframesByFrame } from './keyedValues.ts';

/** The keyframable transform properties, in the order every loop uses. */
export const motionProperties: readonly TransformProperty[] = ['scale', 'xPercent', 'yPercent', 'rotation', 'opacity', 'stretchX', 'stretchY'];

const TRANSFORM_DEFAULTS = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 } as const;

export type KeyframeState = 'none' | 'on' | 'between';

type KeyframedClip = Pick<Clip, 'id' | 'transform' | 'motion'> & { readonly [key: string]: unknown };

/** The defaults overlaid with the clip's static transform. */
export function baseTransform(clip: KeyframedClip): ClipTransform {
  return { ...TRANSFORM_DEFAULTS, ...(clip.transform ?? {}) };
}

function carries(keyframe: MotionKeyframe, property: TransformProperty): boolean {
  return typeof keyframe.transform?.[property] === 'number';
}

export function propertyKeyframes(clip: KeyframedClip, property: TransformProperty): readonly MotionKeyframe[] {
  return keyframesByFrame((clip.motion ?? []).filter((keyframe) => carries(keyframe, property)));
}

export function hasPropertyKeyframes(clip: KeyframedClip, property: TransformProperty): boolean {
  return (clip.motion ?? []).some((keyframe) => carries(keyframe, property));
}

export function keyframeState(clip: KeyframedClip, property: TransformProperty, frame: number): KeyframeState {
  const keyframes = propertyKeyframes(clip, property);
  if (keyframes.length === 0) return 'none';
  const rounded = Math.round(frame);
  return keyframes.some((keyframe) => keyframe.frameOffset === rounded) ? 'on' : 'between';
}

/**
 * The property's value at a clip frame (fractional frames allowed): held before the first and after
 * the last keyframe; between two, shaped by the easing of the earlier one.
 */
export function propertyValueAt(clip: KeyframedClip, property: TransformProperty, frame: number): number {
  const keyframes = propertyKeyframes(clip, property);
  if (keyframes.length === 0) return baseTransform(clip)[property] ?? 1;
  return keyedValueAt(keyframes, (keyframe) => keyframe.transform?.[property], frame, 1) as number;
}

/** The full transform at a frame; a clip that never had a stretch gets none. */
export function transformAtOffset(clip: KeyframedClip, frame: number): ClipTransform {
  const base = baseTransform(clip);
  const result: Record<string, unknown> = { ...base };
  for (const property of motionProperties) {
    const value = propertyValueAt(clip, property, frame);
    if ((property === 'stretchX' || property === 'stretchY') && value === 1 && clip.transform?.[property] === undefined) continue;
    result[property] = value;
  }
  return result as ClipTransform;
}

/** The list every returned clip holds: empty transforms removed, empty keyframes dropped, sorted. */
export function tidyMotion(motion: readonly MotionKeyframe[]): readonly MotionKeyframe[] | undefined {
  const kept: MotionKeyframe[] = [];
  for (const keyframe of motion) {
    let tidy = keyframe;
    if (tidy.transform !== undefined && Object.keys(tidy.transform).length === 0) {
      const { transform: _transform, ...rest } = tidy;
      tidy = rest as MotionKeyframe;
    }
    const carriesSomething = ['transform', 'textStyle', 'matte', 'audio'].some((key) => tidy[key] !== undefined);
    if (carriesSomething) kept.push(tidy);
  }
  const sorted = keyframesByFrame(kept);
  return sorted.length === 0 ? undefined : sorted;
}

/** The clip with the keyframe list tidied, or without `motion` when nothing is left. */
export function withMotion<C extends KeyframedClip>(clip: C, motion: readonly MotionKeyframe[]): C {
  const tidy = tidyMotion(motion);
  if (tidy) return { ...clip, motion: tidy };
  const { motion: _motion, ...rest } = clip;
  return rest as C;
}

let keyframeCounter = 0;

/** Id of a keyframe made in the editor: clip id, frame, base-36 time and a page-wide counter. */
export function newKeyframeId(clipId: string, frame: number, now: number = Date.now()): string {
  keyframeCounter += 1;
  return `${clipId}_kf_${frame}_${now.toString(36)}${keyframeCounter}`;
}

function wholeFrame(frame: number): number {
  return Math.max(0, Math.round(frame));
}

/** A keyframe of the property at the frame: the existing transform keyframe there, or a new one. */
export function setPropertyKeyframe<C extends KeyframedClip>(clip: C, property: TransformProperty, frame: number, value: number): C {
  const f = wholeFrame(frame);
  const motion = clip.motion ?? [];
  const existing = motion.findIndex((keyframe) => keyframe.frameOffset === f && keyframe.transform !== undefined);
  if (existing >= 0) {
    const keyframe = motion[existing];
    const updated: MotionKeyframe = {
      ...keyframe,
      transform: { ...keyframe.transform, [property]: value },
      ...(keyframe.note === 'reframe' ? { note: '手動修正' } : {}),
    };
    return withMotion(
      clip,
      motion.map((entry, index) => (index === existing ? updated : entry)),
    );
  }
  const earlier = propertyKeyframes(clip, property).filter((keyframe) => keyframe.frameOffset < f);
  const easing: EasingName = earlier.length > 0 ? earlier[earlier.length - 1].easing : 'linear';
  const created: MotionKeyframe = { id: newKeyframeId(clip.id, f), frameOffset: f, transform: { [property]: value }, easing };
  return withMotion(clip, [...motion, created]);
}

/** Removes the property's keyframe at the frame; removing the last one freezes its value. */
export function removePropertyKeyframe<C extends KeyframedClip>(clip: C, property: TransformProperty, frame: number): C {
  const f = Math.round(frame);
  const frozen = propertyValueAt(clip, property, f);
  const motion = (clip.motion ?? []).map((keyframe) => {
    if (keyframe.frameOffset !== f || !carries(keyframe, property)) return keyframe;
    const { [property]: _removed, ...transform } = keyframe.transform ?? {};
    return { ...keyframe, transform };
  });
  const result = withMotion(clip, motion);
  if (hasPropertyKeyframes(result, property)) return result;
  return { ...result, transform: { ...baseTransform(clip), [property]: frozen } };
}

export function togglePropertyKeyframe<C extends KeyframedClip>(clip: C, property: TransformProperty, frame: number): C {
  if (keyframeState(clip, property, frame) === 'on') return removePropertyKeyframe(clip, property, frame);
  return setPropertyKeyframe(clip, property, frame, propertyValueAt(clip, property, frame));
}

/** A typed or dragged value: a keyframe when the property is keyframed, else the static transform. */
export function setPropertyAt<C extends KeyframedClip>(clip: C, property: TransformProperty, frame: number, value: number): C {
  if (hasPropertyKeyframes(clip, property)) return setPropertyKeyframe(clip, property, frame, value);
  return { ...clip, transform: { ...baseTransform(clip), [property]: value } };
}

/** Applies every numeric entry of a partial transform at the frame, property by property. */
export function applyTransformPatchAt<C extends KeyframedClip>(clip: C, frame: number, patch: { readonly [key: string]: unknown }): C {
  let result = clip;
  for (const property of motionProperties) {
    const value = patch[property];
    if (typeof value === 'number') result = setPropertyAt(result, property, frame, value);
  }
  return result;
}

/** Ascending distinct frame offsets of keyframes that carry at least one transform property. */
export function keyframeFrames(clip: KeyframedClip): readonly number[] {
  const frames = new Set<number>();
  for (const keyframe of clip.motion ?? []) {
    if (keyframe.transform && Object.keys(keyframe.transform).length > 0) frames.add(keyframe.frameOffset);
  }
  return [...frames].sort((a, b) => a - b);
}
