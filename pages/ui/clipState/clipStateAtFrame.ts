// A clip's look at a timeline frame: its transform (keyframes, then its clip animation on top) and its
// text style (renderer defaults, then style keyframes, then the matte keyframes of a media fill).
// The preview, the overlays and the plan writer all ask these same questions.
import { transformAtOffset } from '../../../project/ui/model/keyframes.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { applyAnimationOffsets, clipAnimationOffsets, getCurrentFrameRate } from '../../../project/ui/model/clipAnimation.ts';
import type { ClipTransform, MotionKeyframe } from '../../../project/ui/model/clipTransform.ts';
import { easeProgress, keyedValueAt, keyframesByFrame } from '../../../project/ui/model/keyedValues.ts';
import { isFiniteNumber, isRecord } from '../../../project/ui/model/records.ts';
import type { TextMediaFill } from '../../../project/ui/model/text/mediaFill.ts';
import { hasMatteKeyframes, matteAtFrame } from './matteAtFrame.ts';
import { withRendererDefaults, type RenderedTextStyle } from './rendererDefaults.ts';

/** The clip fields the state at a frame reads. */
export type ClipAtFrame = Pick<Clip, 'id' | 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame'> & Partial<Clip>;

/** Shapes progress 0..1 by a keyframe easing; "hold" and unknown names are linear here (holding is decided before easing). */
export function keyframeEase(t: number, easing: unknown): number {
  return easeProgress(t, easing === 'hold' || typeof easing !== 'string' ? 'linear' : easing);
}

/**
 * The base record with every property the clip's keyframes set in `group` ("transform",
 * "textStyle", "audio" or any other group) replaced by its value at the timeline frame. Numbers
 * are eased between neighbouring keys; other values switch halfway; before the first key its
 * value holds, after the last the last one's.
 */
export function interpolateMotion<T extends object>(
  base: T,
  clip: { readonly timelineStartFrame: number; readonly motion?: readonly MotionKeyframe[] },
  frame: number,
  group: string,
): T {
  const keyframes = keyframesByFrame((clip.motion ?? []).filter((keyframe) => isRecord(keyframe[group])));
  if (keyframes.length === 0) return base;
  const local = Math.max(0, frame - clip.timelineStartFrame);
  const properties = new Set<string>();
  for (const keyframe of keyframes) for (const property of Object.keys(keyframe[group] as object)) properties.add(property);
  const result = { ...base } as Record<string, unknown>;
  const read = (property: string) => (keyframe: MotionKeyframe) => (keyframe[group] as Record<string, unknown>)[property];
  for (const property of properties) result[property] = keyedValueAt(keyframes, read(property), local, result[property]);
  return result as unknown as T;
}

/** A stored transform completed: scale 1, position 0, rotation 0, opacity 1; stretches only when stored. */
export function transformDefaults(stored: unknown): ClipTransform {
  const transform = isRecord(stored) ? stored : {};
  const number = (key: string, fallback: number): number => (isFiniteNumber(transform[key]) ? transform[key] : fallback);
  return {
    ...transform,
    scale: number('scale', 1),
    xPercent: number('xPercent', 0),
    yPercent: number('yPercent', 0),
    rotation: number('rotation', 0),
    opacity: number('opacity', 1),
  };
}

/** The clip's transform at a timeline frame from its static transform and transform keyframes; undefined without a clip. */
export function keyframedTransformAt(clip: ClipAtFrame | undefined | null, frame: number): ClipTransform | undefined {
  if (!clip) return undefined;
  const local = Math.max(0, frame - clip.timelineStartFrame);
  return transformAtOffset({ id: clip.id, transform: transformDefaults(clip.transform), motion: clip.motion }, local);
}

/** What the clip animation is evaluated with; the fps falls back to the page's current frame rate. */
export interface AnimationSettings {
  readonly fps?: number;
}

/** The transform with the clip's enter, exit and loop animation applied at the timeline frame; unchanged without one. */
export function applyClipAnimation(transform: ClipTransform, clip: ClipAtFrame, frame: number, settings: AnimationSettings = {}): ClipTransform {
  if (!clip.clipAnimation) return transform;
  const fps = Math.max(1, isFiniteNumber(settings.fps) && settings.fps > 0 ? settings.fps : getCurrentFrameRate());
  return applyAnimationOffsets(transform, clipAnimationOffsets(clip, (frame - clip.timelineStartFrame) / fps, fps));
}

/** The transform the clip is drawn with at a timeline frame: keyframes first, clip animation on top. */
export function clipTransformAt(clip: ClipAtFrame, frame: number, settings?: AnimationSettings): ClipTransform;
export function clipTransformAt(clip: ClipAtFrame | undefined | null, frame: number, settings?: AnimationSettings): ClipTransform | undefined;
export function clipTransformAt(clip: ClipAtFrame | undefined | null, frame: number, settings: AnimationSettings = {}): ClipTransform | undefined {
  const keyed = keyframedTransformAt(clip, frame);
  return clip && keyed ? applyClipAnimation(keyed, clip, frame, settings) : undefined;
}

/**
 * The text style the clip is drawn with at a timeline frame: its stored style with the renderer's
 * defaults, style keyframes applied, and a media fill's matte taken from the matte keyframes.
 */
export function textStyleAt(clip: ClipAtFrame, frame: number): RenderedTextStyle {
  const style = interpolateMotion(withRendererDefaults(clip.textStyle), clip, frame, 'textStyle');
  const fill = style.mediaFill as TextMediaFill | undefined;
  if (!isRecord(fill) || !fill.matte || !hasMatteKeyframes(clip)) return style;
  const matte = matteAtFrame(fill.matte, clip.motion, frame - clip.timelineStartFrame);
  return { ...style, mediaFill: { ...fill, matte } };
}

export interface TransformCss {
  readonly opacity: number;
  readonly transform: string;
}

function finite(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

/** A transform as CSS: its opacity and "translate(x%, y%) rotate(r deg) scale(…)", stretches folded into the scale. */
export function clipTransformCss(transform: Partial<ClipTransform> | undefined): TransformCss {
  const t = transform ?? {};
  const scale = finite(t.scale, 1);
  const stretchX = finite(t.stretchX, 1);
  const stretchY = finite(t.stretchY, 1);
  const scalePart = stretchX === 1 && stretchY === 1 ? `scale(${scale})` : `scale(${scale * stretchX}, ${scale * stretchY})`;
  return {
    opacity: finite(t.opacity, 1),
    transform: `translate(${finite(t.xPercent, 0)}%, ${finite(t.yPercent, 0)}%) rotate(${finite(t.rotation, 0)}deg) ${scalePart}`,
  };
}
