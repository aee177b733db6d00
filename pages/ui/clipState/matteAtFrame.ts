// The matte of a media-filled title at a frame: matte keyframes of the clip's motion, held or blended
// between neighbours. Only mattes of one kind and form blend; any other pair holds the earlier matte
// until the next key.
import type { MotionKeyframe } from '../../../project/ui/model/clipTransform.ts';
import { easeProgress, keyframesByFrame } from '../../../project/ui/model/keyedValues.ts';
import { normalizeTextMatte, type TextMattePathPoint, type TextMattePathTangent, type TextMatteSource } from '../../../project/ui/model/text/mediaFill.ts';

function hasMatte(keyframe: MotionKeyframe): boolean {
  return keyframe.matte !== undefined && keyframe.matte !== null;
}

/** The clip's keyframes that carry a matte, in frame order. */
export function matteKeyframes(clip: { readonly motion?: readonly MotionKeyframe[] }): readonly MotionKeyframe[] {
  return keyframesByFrame((clip.motion ?? []).filter(hasMatte));
}

export function hasMatteKeyframes(clip: { readonly motion?: readonly MotionKeyframe[] }): boolean {
  return (clip.motion ?? []).some(hasMatte);
}

function lerp(a: number, b: number, t: number): number {
  return a + (b - a) * t;
}

/** Rotation from a to b the shorter way round, kept within -180..180. */
function lerpAngle(a: number, b: number, t: number): number {
  const delta = ((((b - a) % 360) + 540) % 360) - 180;
  let angle = a + delta * t;
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}

function lerpTangent(a: TextMattePathTangent | undefined, b: TextMattePathTangent | undefined, t: number): TextMattePathTangent | undefined {
  if (!a && !b) return undefined;
  const from = a ?? { xPercent: 0, yPercent: 0 };
  const to = b ?? { xPercent: 0, yPercent: 0 };
  return { xPercent: lerp(from.xPercent, to.xPercent, t), yPercent: lerp(from.yPercent, to.yPercent, t) };
}

function lerpPoint(a: TextMattePathPoint, b: TextMattePathPoint, t: number): TextMattePathPoint {
  const inTangent = lerpTangent(a.inTangent, b.inTangent, t);
  const outTangent = lerpTangent(a.outTangent, b.outTangent, t);
  return {
    id: a.id,
    xPercent: lerp(a.xPercent, b.xPercent, t),
    yPercent: lerp(a.yPercent, b.yPercent, t),
    ...(inTangent ? { inTangent } : {}),
    ...(outTangent ? { outTangent } : {}),
  };
}

/** The same kind, inversion and form: shapes of one shape; pens with the same closing and the same point ids in order. */
function compatible(a: TextMatteSource, b: TextMatteSource): boolean {
  if (a.kind !== b.kind || a.inverted !== b.inverted) return false;
  if (a.kind === 'shape' && b.kind === 'shape') return a.shape === b.shape;
  if (a.kind === 'pen' && b.kind === 'pen') {
    return a.closed === b.closed && a.points.length === b.points.length && a.points.every((point, index) => point.id === b.points[index].id);
  }
  return true;
}

/** The matte a fraction t of the way from a to b; incompatible mattes give a. */
export function interpolateMattes(a: TextMatteSource, b: TextMatteSource, t: number): TextMatteSource {
  if (!(t > 0)) return a;
  if (t >= 1) return b;
  if (!compatible(a, b)) return a;
  const opacity = lerp(a.opacity, b.opacity, t);
  if (a.kind === 'shape' && b.kind === 'shape') {
    return {
      ...a,
      opacity,
      xPercent: lerp(a.xPercent, b.xPercent, t),
      yPercent: lerp(a.yPercent, b.yPercent, t),
      widthPercent: lerp(a.widthPercent, b.widthPercent, t),
      heightPercent: lerp(a.heightPercent, b.heightPercent, t),
      rotation: lerpAngle(a.rotation, b.rotation, t),
      feather: lerp(a.feather, b.feather, t),
      expansion: lerp(a.expansion, b.expansion, t),
    };
  }
  if (a.kind === 'pen' && b.kind === 'pen') {
    return {
      ...a,
      opacity,
      feather: lerp(a.feather, b.feather, t),
      expansion: lerp(a.expansion, b.expansion, t),
      points: a.points.map((point, index) => lerpPoint(point, b.points[index], t)),
    };
  }
  return { ...a, opacity };
}

/**
 * The matte at a clip frame: the base matte without matte keyframes; before the first key that
 * key's matte; between two keys the earlier one's, or (unless its easing holds) the blend at the
 * eased progress.
 */
export function matteAtFrame(baseMatte: unknown, motion: readonly MotionKeyframe[] | undefined, frame: number): TextMatteSource {
  const keys = matteKeyframes({ motion });
  if (keys.length === 0) return normalizeTextMatte(baseMatte);
  const f = Math.max(0, Math.round(Number.isFinite(frame) ? frame : 0));
  let before: MotionKeyframe | undefined;
  for (const key of keys) if (key.frameOffset <= f) before = key;
  const after = keys.find((key) => key.frameOffset >= f);
  if (!before) return normalizeTextMatte(keys[0].matte);
  if (!after || after === before || before.easing === 'hold') return normalizeTextMatte(before.matte);
  const progress = (f - before.frameOffset) / Math.max(1, after.frameOffset - before.frameOffset);
  return interpolateMattes(normalizeTextMatte(before.matte), normalizeTextMatte(after.matte), easeProgress(progress, before.easing));
}
