// Matte keyframes as the media matte panel edits them: set at a frame, delete, ease, clear; pen
// points dropped from a path; and the frame the tracking controls start from in a repeating fill.
import type { Clip } from '../../model/clip.ts';
import { clipPlacedFrames } from '../../model/clipTiming.ts';
import type { MotionKeyframe } from '../../model/clipTransform.ts';
import type { TextMatteSource } from '../../model/text/mediaFill.ts';

export const MATTE_KEYFRAME_NOTE = '遮罩路徑';

type Easing = MotionKeyframe['easing'];

function withMotion(clip: Clip, motion: readonly MotionKeyframe[]): Clip {
  return { ...clip, motion: [...motion].sort((a, b) => a.frameOffset - b.frameOffset) };
}

/** The matte stored at a clip frame (0..clip length): the keyframe there takes it, else a new one. */
export function setMatteKeyframe(clip: Clip, frame: number, matte: TextMatteSource, easing?: Easing, now: number = Date.now()): Clip {
  const at = Math.min(Math.max(0, clipPlacedFrames(clip)), Math.max(0, Math.round(Number.isFinite(frame) ? frame : 0)));
  const motion = clip.motion ?? [];
  const existing = motion.find((keyframe) => keyframe.matte && keyframe.frameOffset === at);
  if (existing) {
    const next: MotionKeyframe = { ...existing, matte, ...(easing ? { easing } : {}), note: existing.note ?? MATTE_KEYFRAME_NOTE };
    return withMotion(
      clip,
      motion.map((keyframe) => (keyframe === existing ? next : keyframe)),
    );
  }
  const added: MotionKeyframe = { id: `${clip.id}_matte_${at}_${now}`, frameOffset: at, easing: easing ?? 'ease_in_out', matte, note: MATTE_KEYFRAME_NOTE };
  return withMotion(clip, [...motion, added]);
}

export function deleteMatteKeyframe(clip: Clip, id: string): Clip {
  return withMotion(
    clip,
    (clip.motion ?? []).filter((keyframe) => !(keyframe.matte && keyframe.id === id)),
  );
}

export function setMatteKeyframeEasing(clip: Clip, id: string, easing: Easing): Clip {
  return withMotion(
    clip,
    (clip.motion ?? []).map((keyframe) => (keyframe.matte && keyframe.id === id ? { ...keyframe, easing } : keyframe)),
  );
}

export function clearMatteKeyframes(clip: Clip): Clip {
  return withMotion(
    clip,
    (clip.motion ?? []).filter((keyframe) => !keyframe.matte),
  );
}

/** A pen path without one point: it stays closed only while more than three points remain behind it. */
export function deletePenPoint(matte: TextMatteSource, id: string): TextMatteSource {
  if (matte.kind !== 'pen') return matte;
  const points = matte.points.filter((point) => point.id !== id);
  if (points.length === matte.points.length) return matte;
  return { ...matte, points, closed: matte.closed && matte.points.length > 3 };
}

/** The clip-relative playhead as the tracking controls see it: within one repeat of the media. */
export function matteTrackingFrameOffset(relativeFrame: number, target: { readonly timelineDurationFrames: number; readonly repeatEveryFrames?: number }): number {
  const frame = Math.max(0, Math.round(Number.isFinite(relativeFrame) ? relativeFrame : 0));
  const every = target.repeatEveryFrames;
  if (every && every > 0) return frame % every;
  return Math.min(frame, Math.max(0, target.timelineDurationFrames - 1));
}
