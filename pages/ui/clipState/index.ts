// Clip state at a frame: what the preview, the overlays and the plan writer draw a clip with.
export { evaluateClipAudioAt, resolveAudioVolume } from './audioAtFrame.ts';
export { isTitleClip, textClipsAtFrame } from './clipPredicates.ts';
export {
  applyClipAnimation,
  clipTransformAt,
  clipTransformCss,
  interpolateMotion,
  keyframeEase,
  keyframedTransformAt,
  textStyleAt,
  transformDefaults,
  type AnimationSettings,
  type ClipAtFrame,
  type TransformCss,
} from './clipStateAtFrame.ts';
export { hasMatteKeyframes, interpolateMattes, matteAtFrame, matteKeyframes } from './matteAtFrame.ts';
export { alphaOfColor, defaultBackgroundBox, hexOfColor, withRendererDefaults, type RenderedTextStyle } from './rendererDefaults.ts';
