// A title (or sticker) that follows another clip: its transform at a timeline frame moved with the
// target's own transform ("transform" mode) or with the path the pixel tracker measured inside the
// target's picture ("pixel" mode), plus the hand corrections the user dragged in.
import type { Clip } from '../../model/clip.ts';
import type { ClipTransform } from '../../model/clipTransform.ts';
import { isFiniteNumber } from '../../model/records.ts';
import { trackingCorrectionAt, valueAtOffset, type TextTracking, type TrackingCorrection } from '../../model/textTracking.ts';
import { addQuads, clampQuad, interpolateQuad, readCornerQuad, regionCorners, subtractQuads, trackedPointAt, ZERO_QUAD, type CornerQuad } from './trackedPath.ts';

/** A clip's own keyframed transform at a timeline frame, tracking not applied. */
export type TransformEvaluator = (clip: Clip, frame: number) => ClipTransform;

/** What following reads of a document. */
export interface TrackingDocument {
  readonly clips: readonly Clip[];
}

const IDENTITY = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 } as const;

function finite(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

/** The clip's enabled tracking and its target clip, when both exist. */
export function trackingTarget(clip: Clip, document: TrackingDocument): { tracking: TextTracking; target: Clip } | undefined {
  const tracking = clip.textTracking;
  if (!tracking?.enabled || tracking.targetClipId === '') return undefined;
  const target = document.clips.find((candidate) => candidate.id === tracking.targetClipId);
  return target ? { tracking, target } : undefined;
}

/** Frame offset into the target: the tracked path and the corrections are stored by it. */
export function targetOffset(target: Clip, frame: number): number {
  return Math.max(0, Math.round(frame - target.timelineStartFrame));
}

interface FollowParts {
  readonly correction?: { readonly xPercent: number; readonly yPercent: number; readonly scale: number; readonly rotationDegrees: number };
}

function followWith(own: ClipTransform, tracking: TextTracking, target: Clip, frame: number, evaluate: TransformEvaluator, parts: FollowParts): ClipTransform {
  const u = { ...IDENTITY, ...own };
  const now = evaluate(target, frame);
  const start = evaluate(target, target.timelineStartFrame);
  const pixel = tracking.mode === 'pixel';
  const point = pixel ? trackedPointAt(tracking.points, targetOffset(target, frame)) : undefined;
  const k = tracking.influence;
  const startScale = finite(start.scale, 1);
  const ratio = (startScale === 0 ? 1 : finite(now.scale, 1) / startScale) * (point?.scale ?? 1);
  const angle = finite(now.rotation, 0) - finite(start.rotation, 0) + (point?.rotationDegrees ?? 0);
  const c = parts.correction;
  const followedScale = tracking.followScale ? u.scale * (1 + (ratio - 1) * k) : u.scale;
  const dx = tracking.followPosition ? (finite(now.xPercent, 0) - finite(start.xPercent, 0) + (point?.xPercent ?? 0)) * k : 0;
  const dy = tracking.followPosition ? (finite(now.yPercent, 0) - finite(start.yPercent, 0) + (point?.yPercent ?? 0)) * k : 0;
  return {
    ...u,
    scale: followedScale * (c?.scale ?? 1),
    xPercent: u.xPercent + tracking.offsetX + dx + (c?.xPercent ?? 0),
    yPercent: u.yPercent + tracking.offsetY + dy + (c?.yPercent ?? 0),
    rotation: u.rotation + (tracking.followRotation ? angle * k : 0) + (c?.rotationDegrees ?? 0),
    opacity: u.opacity,
  };
}

/**
 * The transform `own` (the clip's own value at the frame) moved by the clip's tracking: unchanged
 * unless tracking is enabled and its target exists. Corrections act in pixel mode only, and while
 * the title is pinned in perspective only their corner offsets act (see `trackedPerspective`).
 */
export function followTrackedTransform(clip: Clip, document: TrackingDocument, frame: number, own: ClipTransform, evaluate: TransformEvaluator): ClipTransform {
  const found = trackingTarget(clip, document);
  if (!found) return own;
  const { tracking, target } = found;
  const useCorrection = tracking.mode === 'pixel' && !tracking.followPerspective;
  const correction = useCorrection ? trackingCorrectionAt(tracking.corrections, targetOffset(target, frame)) : undefined;
  return followWith(own, tracking, target, frame, evaluate, { correction });
}

/** The clip's transform at a timeline frame with its text tracking applied. */
export function trackedClipTransformAt(clip: Clip, document: TrackingDocument, frame: number, evaluate: TransformEvaluator): ClipTransform {
  return followTrackedTransform(clip, document, frame, evaluate(clip, frame), evaluate);
}

/** What a drag asks of the followed title at a frame; properties left out keep their correction. */
export interface DesiredTransform {
  readonly xPercent?: number;
  readonly yPercent?: number;
  readonly scale?: number;
  readonly rotation?: number;
}

const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

function withCorrection(clip: Clip, tracking: TextTracking, correction: TrackingCorrection): Clip {
  const corrections = [...tracking.corrections.filter((entry) => entry.frameOffset !== correction.frameOffset), correction].sort((a, b) => a.frameOffset - b.frameOffset);
  return { ...clip, textTracking: { ...tracking, corrections } };
}

function storedCorrection(tracking: TextTracking, offset: number): TrackingCorrection {
  return tracking.corrections.find((entry) => entry.frameOffset === offset) ?? { frameOffset: offset, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0 };
}

/**
 * A drag of a pixel-tracked title at a frame turned into the correction at that frame offset: each
 * given value becomes its difference (scale: ratio) to the followed transform without corrections,
 * within the correction limits; other values keep the correction stored at the offset. Clips that
 * do not follow a pixel track come back unchanged.
 */
export function correctionFromDrag(clip: Clip, document: TrackingDocument, frame: number, desired: DesiredTransform, evaluate: TransformEvaluator): Clip {
  const found = trackingTarget(clip, document);
  if (!found || found.tracking.mode !== 'pixel') return clip;
  const { tracking, target } = found;
  const offset = targetOffset(target, frame);
  const followed = followWith(evaluate(clip, frame), tracking, target, frame, evaluate, {});
  const stored = storedCorrection(tracking, offset);
  const correction: TrackingCorrection = {
    ...stored,
    frameOffset: offset,
    xPercent: desired.xPercent === undefined ? stored.xPercent : clamp(desired.xPercent - followed.xPercent, -100, 100),
    yPercent: desired.yPercent === undefined ? stored.yPercent : clamp(desired.yPercent - followed.yPercent, -100, 100),
    scale: desired.scale === undefined ? stored.scale : clamp(desired.scale / (followed.scale === 0 ? 1 : followed.scale), 0.1, 10),
    rotationDegrees: desired.rotation === undefined ? stored.rotationDegrees : clamp(desired.rotation - followed.rotation, -1080, 1080),
  };
  return withCorrection(clip, tracking, correction);
}

/**
 * The corner offsets of the corrections at a frame offset: linear between the corrections around
 * it, the end correction held outside them; a correction without offsets counts as none.
 */
export function cornerOffsetAt(corrections: readonly TrackingCorrection[], frameOffset: number): CornerQuad {
  const quadOf = (correction: TrackingCorrection) => readCornerQuad(correction.cornerPinOffset) ?? ZERO_QUAD;
  return valueAtOffset(corrections, frameOffset, quadOf, interpolateQuad) ?? ZERO_QUAD;
}

/** Where the tracked region's corners are pinned at a frame: from the region's quad to the destination. */
export interface PerspectivePin {
  readonly source: CornerQuad;
  readonly destination: CornerQuad;
}

function perspectiveParts(clip: Clip, document: TrackingDocument, frame: number) {
  const found = trackingTarget(clip, document);
  if (!found || found.tracking.mode !== 'pixel' || !found.tracking.followPerspective) return undefined;
  const { tracking, target } = found;
  const offset = targetOffset(target, frame);
  const pin = trackedPointAt(tracking.points, offset)?.cornerPin;
  if (!pin) return undefined;
  const source = regionCorners(tracking.region);
  const uncorrected = interpolateQuad(source, pin, clamp(tracking.influence, 0, 1));
  return { tracking, offset, source, uncorrected };
}

/**
 * The perspective pin at a frame: only for an enabled pixel track pinned in perspective whose
 * tracked point carries a corner pin. Each corner of the region moves towards the tracked corner by
 * the influence, plus the corner offsets the user corrected.
 */
export function trackedPerspective(clip: Clip, document: TrackingDocument, frame: number): PerspectivePin | undefined {
  const parts = perspectiveParts(clip, document, frame);
  if (!parts) return undefined;
  return { source: parts.source, destination: addQuads(parts.uncorrected, cornerOffsetAt(parts.tracking.corrections, parts.offset)) };
}

/**
 * A dragged destination quad stored as the correction's corner offsets at the frame (each within
 * −100..100), other correction values kept. Clips without a perspective pin come back unchanged.
 */
export function perspectiveCorrectionFromQuad(clip: Clip, document: TrackingDocument, frame: number, dragged: CornerQuad): Clip {
  const parts = perspectiveParts(clip, document, frame);
  if (!parts) return clip;
  const cornerPinOffset = clampQuad(subtractQuads(dragged, parts.uncorrected), -100, 100);
  return withCorrection(clip, parts.tracking, { ...storedCorrection(parts.tracking, parts.offset), cornerPinOffset });
}
