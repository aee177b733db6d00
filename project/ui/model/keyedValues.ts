// Keyed values of motion keyframes: frame order, easing curves and the value of any keyed field at a
// clip frame. The editor's keyframe tools and the document's audio levels both read through these.
import type { EasingName, MotionKeyframe } from './clipTransform.ts';

/** Keyframes in frame order; keyframes on one frame keep their stored order. */
export function keyframesByFrame(keyframes: readonly MotionKeyframe[]): MotionKeyframe[] {
  return keyframes
    .map((keyframe, index) => ({ keyframe, index }))
    .sort((a, b) => a.keyframe.frameOffset - b.keyframe.frameOffset || a.index - b.index)
    .map(({ keyframe }) => keyframe);
}

/** Shapes linear progress (clamped to 0..1) by an easing. */
export function easeProgress(progress: number, easing: EasingName | string): number {
  const n = Math.min(1, Math.max(0, Number.isFinite(progress) ? progress : 0));
  switch (easing) {
    case 'ease_in':
      return n * n;
    case 'ease_out':
      return 1 - (1 - n) ** 2;
    case 'ease_in_out':
      return n < 0.5 ? 2 * n * n : 1 - (2 - 2 * n) ** 2 / 2;
    case 'hold':
      return 0;
    default:
      return n;
  }
}

/**
 * Value of any keyed value at a clip frame (audio values, for one): numbers are interpolated like
 * transform properties; other values switch from one keyframe to the next halfway.
 */
export function keyedValueAt(keyframes: readonly MotionKeyframe[], read: (keyframe: MotionKeyframe) => unknown, frame: number, fallback: unknown): unknown {
  const keyed = keyframesByFrame(keyframes.filter((keyframe) => read(keyframe) !== undefined));
  if (keyed.length === 0) return fallback;
  let lower: MotionKeyframe | undefined;
  for (const keyframe of keyed) if (keyframe.frameOffset <= frame) lower = keyframe;
  const upper = keyed.find((keyframe) => keyframe.frameOffset >= frame);
  if (!lower) return read(keyed[0]);
  if (!upper || lower === upper || lower.easing === 'hold') return read(lower);
  const distance = upper.frameOffset - lower.frameOffset;
  const progress = distance <= 0 ? 1 : (frame - lower.frameOffset) / distance;
  const from = read(lower);
  const to = read(upper);
  if (typeof from === 'number' && typeof to === 'number') return from + (to - from) * easeProgress(progress, lower.easing);
  return progress >= 0.5 ? to : from;
}
