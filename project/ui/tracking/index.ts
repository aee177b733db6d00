// Titles and stickers that follow a tracked clip: the followed transform, corrections from drags,
// the perspective pin and its correction, the target chooser's list and the low-confidence spans.
export {
  cornerOffsetAt,
  correctionFromDrag,
  followTrackedTransform,
  perspectiveCorrectionFromQuad,
  trackedClipTransformAt,
  trackedPerspective,
  trackingTarget,
  type DesiredTransform,
  type PerspectivePin,
  type TrackingDocument,
  type TransformEvaluator,
} from './model/followedTransform.ts';
export {
  addQuads,
  CORNER_NAMES,
  clampQuad,
  interpolateQuad,
  readCornerQuad,
  regionCorners,
  subtractQuads,
  trackedPointAt,
  type CornerName,
  type CornerPoint,
  type CornerQuad,
  type TrackedPoint,
} from './model/trackedPath.ts';
export {
  LOW_CONFIDENCE_THRESHOLD,
  lowConfidenceSpans,
  nextLowConfidenceSpan,
  previousLowConfidenceSpan,
  trackingTargetsFor,
  type LowConfidenceSpan,
  type TrackingTargetCandidate,
} from './model/trackingTargets.ts';
// The corner editor itself (components/CornerPinEditor.tsx) is imported by path: this index stays
// free of React so the render preparation can use it outside the pages.
export { CORNER_DRAG_MAX, CORNER_DRAG_MIN, CORNER_LABELS, moveCorner, pointerPercent } from './model/cornerDrag.ts';
