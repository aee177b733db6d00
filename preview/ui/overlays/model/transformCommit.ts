// Writing a transform patch from the monitor into a clip: into the clip's transform at the frame
// (a keyframe where the property is keyframed), or, for a clip that follows pixel tracking, into
// its tracking data: a hand correction at that frame, or — when the user asks for it on a sticker —
// shifting the whole track.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { MotionKeyframe, PartialTransform } from '../../../../project/ui/model/clipTransform.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import { trackingCorrectionAt, type TrackingCorrection } from '../../../../project/ui/model/textTracking.ts';
import { targetOffset, trackingTarget, type TrackingDocument } from '../../../../project/ui/tracking/model/followedTransform.ts';
import { applyTransformPatchAt, transformAtOffset } from '../../../../project/ui/model/keyframes.ts';
import type { TransformPatch } from './transformGesture.ts';

/** How a patch on a tracked sticker is taken: the whole track moves, or this frame is corrected. */
export type TrackedPatchChoice = 'moveAll' | 'correctFrame';

export interface PreviewTransformRequest {
  readonly clipId: string;
  /** Timeline frame the patch was made at. */
  readonly frame: number;
  readonly patch: TransformPatch & { readonly opacity?: number };
  readonly trackingChoice?: TrackedPatchChoice;
}

const PATCH_KEYS = ['xPercent', 'yPercent', 'scale', 'rotation', 'opacity'] as const;

/** The request in action arguments, or nothing when they do not read as one. */
export function readPreviewTransformRequest(args: { readonly [key: string]: unknown }): PreviewTransformRequest | undefined {
  const { clipId, frame, patch, trackingChoice } = args;
  if (typeof clipId !== 'string' || clipId === '' || typeof frame !== 'number' || !Number.isFinite(frame)) return undefined;
  if (typeof patch !== 'object' || patch === null) return undefined;
  const values: Record<string, number> = {};
  for (const key of PATCH_KEYS) {
    const value = (patch as Record<string, unknown>)[key];
    if (typeof value === 'number' && Number.isFinite(value)) values[key] = value;
  }
  if (Object.keys(values).length === 0) return undefined;
  const choice = trackingChoice === 'moveAll' || trackingChoice === 'correctFrame' ? trackingChoice : undefined;
  return { clipId, frame, patch: values, ...(choice ? { trackingChoice: choice } : {}) };
}

/** The clip follows pixel tracking data. */
export function followsPixelTracking(clip: Clip): boolean {
  return clip.textTracking?.mode === 'pixel' && clip.textTracking.points.length > 0;
}

function clipOffset(clip: Clip, frame: number): number {
  const last = Math.max(0, clipPlacedFrames(clip) - 1);
  return Math.min(last, Math.max(0, Math.round(frame - clip.timelineStartFrame)));
}

const round4 = (value: number): number => Math.round(value * 10000) / 10000;

/** The change a patch makes against the transform the clip has at the offset. */
function patchDelta(clip: Clip, offset: number, patch: TransformPatch): { dx: number; dy: number; ratio: number; turn: number } {
  const current = transformAtOffset(clip, offset);
  return {
    dx: patch.xPercent === undefined ? 0 : patch.xPercent - current.xPercent,
    dy: patch.yPercent === undefined ? 0 : patch.yPercent - current.yPercent,
    ratio: patch.scale === undefined || current.scale === 0 ? 1 : patch.scale / current.scale,
    turn: patch.rotation === undefined ? 0 : patch.rotation - current.rotation,
  };
}

/**
 * Folds the change into the hand correction at this frame. Corrections are kept by the frame offset
 * into the followed clip, where the followed transform reads them; `correctionOffset` is that offset.
 */
function correctFrame(clip: Clip, offset: number, correctionOffset: number, patch: TransformPatch): Clip {
  const tracking = clip.textTracking;
  if (!tracking) return clip;
  const delta = patchDelta(clip, offset, patch);
  const at = trackingCorrectionAt(tracking.corrections, correctionOffset);
  const correction: TrackingCorrection = {
    frameOffset: correctionOffset,
    xPercent: round4(at.xPercent + delta.dx),
    yPercent: round4(at.yPercent + delta.dy),
    scale: round4(at.scale * delta.ratio),
    rotationDegrees: round4(at.rotationDegrees + delta.turn),
  };
  const corrections = [...tracking.corrections.filter((entry) => entry.frameOffset !== correctionOffset), correction].sort((a, b) => a.frameOffset - b.frameOffset);
  return { ...clip, textTracking: { ...tracking, corrections } };
}

function shiftTransform<T extends PartialTransform>(transform: T, delta: { dx: number; dy: number; ratio: number; turn: number }): T {
  const next: Record<string, unknown> = { ...transform };
  if (typeof transform.xPercent === 'number') next.xPercent = round4(transform.xPercent + delta.dx);
  if (typeof transform.yPercent === 'number') next.yPercent = round4(transform.yPercent + delta.dy);
  if (typeof transform.scale === 'number') next.scale = round4(transform.scale * delta.ratio);
  if (typeof transform.rotation === 'number') next.rotation = round4(transform.rotation + delta.turn);
  return next as T;
}

/** Moves the clip's transform and every motion keyframe by the same offset, scale ratio and turn. */
function moveAll(clip: Clip, offset: number, patch: TransformPatch): Clip {
  const delta = patchDelta(clip, offset, patch);
  const base = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1, ...(clip.transform ?? {}) };
  const motion = clip.motion?.map((keyframe): MotionKeyframe => (keyframe.transform ? { ...keyframe, transform: shiftTransform(keyframe.transform, delta) } : keyframe));
  return { ...clip, transform: shiftTransform(base, delta), ...(motion ? { motion } : {}) };
}

/** The clip with the patch written at the request's frame; `document` holds the clip a title follows. */
export function applyPreviewTransform(clip: Clip, request: PreviewTransformRequest, document: TrackingDocument = { clips: [] }): Clip {
  const offset = clipOffset(clip, request.frame);
  if (!followsPixelTracking(clip)) return applyTransformPatchAt(clip, offset, { ...request.patch });
  const { opacity, ...geometry } = request.patch;
  const followed = trackingTarget(clip, document);
  const correctionOffset = followed ? targetOffset(followed.target, request.frame) : offset;
  let next = request.trackingChoice === 'moveAll' ? moveAll(clip, offset, geometry) : correctFrame(clip, offset, correctionOffset, geometry);
  if (opacity !== undefined) next = applyTransformPatchAt(next, offset, { opacity });
  return next;
}
