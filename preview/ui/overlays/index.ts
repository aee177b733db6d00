// The monitor's overlays: the component the monitor mounts over its picture, and the pure helpers
// it uses while playing (text transition styles, which text clips skip their cached card).
export { PreviewOverlays } from './components/PreviewOverlays.tsx';
export { LIVE_DRAG_ATTRIBUTE } from './components/previewOverlayTypes.ts';
export type { EffectRegionTarget, PreviewGuides, PreviewOverlaysProps, UpdateClipOptions } from './components/previewOverlayTypes.ts';
export type { TransformPatch } from './model/transformGesture.ts';
export type { EffectRegion, RegionLimits, RegionTrackPoints } from './model/regionBox.ts';
export { TEXT_FADE_ATTRIBUTE, TextTransitionWrapper, applyTextTransitionStyles } from './components/TextTransitionWrapper.tsx';
export { findRegionParams } from './model/regionBox.ts';
export { textClipsDrawnLive } from './model/cachedTextCards.ts';
export { textTransitionLookAt, textTransitionStyle, textTransitionUnits, type TextTransitionLook, type TextTransitionUnit } from './model/textTransitions.ts';
export { estimateTextBox } from '../../../project/ui/model/textBox.ts';
export { createRegionTargetStack, effectRegionTargets, useEffectRegionTarget, type RegionTargetStack } from './regionTargets.ts';
