// Title paint: the layers a styled text is drawn with (fill, strokes, shadows, glow, lighting,
// surfaces, textures and grain) and the boxes, callouts and decorations around it.
export {
  BASE_STACK_INDEX,
  buildPaintOrderMap,
  defaultPaintKeys,
  mergePaintOrder,
  movePaintKey,
  orderedPaintKeys,
  sanitizePaintOrder,
  stackIndex,
  type PaintOrderMap,
} from './paintOrder.ts';
export {
  GRADIENT_TYPE_LABELS,
  cssColor,
  drawsFillTexture,
  fillLayerOpacity,
  hasInsideStroke,
  strokeCssWidth,
  gradientColorStops,
  gradientCss,
  isGradientUsable,
  isPlainPaint,
  isTextureVisible,
  orderedStrokeLayers,
  paintImage,
  paintLabel,
  paintSwatch,
  patchPaint,
  perCharGradientSlice,
  stepColorAt,
  strokePaintSource,
  textClipStyle,
  withoutTextClip,
  writeGradientStops,
  type GradientStop,
  type OrderedStroke,
  type PaintPatch,
  type TextPaint,
} from './paint.ts';
export {
  EFFECT_VISIBILITY_KEYS,
  effectVisibility,
  isEffectHidden,
  setEffectVisible,
  toggleEffectVisible,
  unhideEffect,
  type EffectClip,
  type EffectKind,
} from './effectVisibility.ts';
export { GlyphShapeBox, glyphShapeFactors, type GlyphShapeFactors } from './glyphShape.ts';
export { LightWipeFilters, hiddenSvg, lightWipeFilterId, lightWipeFilterUrl, type LightWipeState } from './lightWipe.ts';
export { designScaleFactor, scaleCssPixels, scaleStyle, scaleStyleForPreview, scaleStyleToCanvas } from './scaleStyle.ts';
export { KnockoutStrokeLayer, PaintedStrokeLayer, grainFilterId, type KnockoutInput, type PaintedStrokeInput } from './strokeLayers.ts';
export {
  ShadowFilters,
  addShadowLayer,
  allShadowCopies,
  newShadowLayer,
  shadowFilterId,
  shadowFilterSpec,
  shadowIntensity,
  shadowLayerSpec,
  shadowLayers,
  shadowLayersForEditing,
  splitShadowByIntensity,
  updateShadowLayer,
  visibleShadowLayers,
  type FilterShadowPart,
  type FilterShadowSpec,
  type ShadowMetrics,
} from './shadows.ts';
export { GlowFilters, colorAtStop, glowColorStops, glowFilterId, glowFilterSpec, glowTables, type GlowSpec, type GlowTables } from './glow.ts';
export {
  LightingFilters,
  bevelLightingParams,
  borderLightingParams,
  faceLightingParams,
  isLightingActive,
  lightingFilterId,
  lightingMatrices,
  lightingParams,
  scaleLighting,
  sidesLightingParams,
  type LightingOverrides,
  type LightingParams,
} from './lighting.ts';
export {
  SURFACE_KINDS,
  SurfaceFilters,
  SurfaceGroups,
  innerShadowSurfaceSpec,
  surfaceFilterId,
  surfaceHostKey,
  surfaceTarget,
  surfaceTargetChoices,
  type SurfaceKind,
} from './surfaces.ts';
export { goldDustParticles, goldDustSeed, type GoldDustParticle } from './goldDust.ts';
export { PATTERN_CODES, patternState, patternTakesSize, patternUsesDivision, type PatternState } from './patternState.ts';
export { amountDrivesPattern, rasterizePattern, textureImageSize, type PatternInput, type RasterImage } from './patterns.ts';
export { amountMaskCss, amountValueAt } from './amount.ts';
export { GrainDisplacementFilter, grainNoise, rasterizeGrain, type GrainInput } from './grain.ts';
export { ImageUrlCache, grainImageUrl, patternCacheKey, patternImageUrl, waitForGrainImages, waitForTextureImages } from './textureImages.ts';
export { amountIsMask, observeElementSize, stripesCss, textureLayerStyle, type TextureLayer, type TextureLayerOptions } from './textureLayer.ts';
export {
  CalloutFrame,
  CalloutTail,
  burstPath,
  calloutCornerRadius,
  calloutFramePath,
  calloutTailPath,
  handPath,
  scaleCallout,
  thoughtBubbles,
  thoughtPath,
  type Circle,
} from './callouts.ts';
export {
  DecorationLayer,
  anchorOffset,
  anchorToCanvas,
  applyAffine,
  canvasToAnchor,
  circleAxes,
  decorationFrame,
  decorationPaths,
  decorationPivot,
  drawProgress,
  keepDecorationInCanvas,
  parseCssTransform,
  reanchorEndpoint,
  rotateAbout,
  roughStroke,
  type Affine2D,
  type DecorationContext,
  type DecorationFrame,
  type DecorationPaths,
  type Point,
} from './decorations.ts';
export {
  DecorationHandles,
  HANDLE_LABELS,
  ROTATE_TOOLTIP,
  bendFromControl,
  decorationHandleLayout,
  dragDecorationHandle,
  pointerToCanvas,
  rotationAfterDrag,
  type HandleKind,
  type HandleLayout,
  type HandlePlace,
} from './decorationHandles.ts';
export {
  ChunkSpans,
  chunkGroups,
  chunkPlacementStyle,
  type ChunkGroup,
  type ChunkMotionState,
  type ChunkPass,
  type ChunkPlacement,
  type ChunkSpansInput,
} from './chunkSpans.ts';
export { isProfileBevelSupported, profileBevelCapture, profileTable, renderProfileBevel, type ProfileBevelParams } from './profileBevel.ts';
export { DRAGGING_CLASS, attachDecorationDrag, type DecorationDragOptions } from './decorationDrag.ts';
export { cssText, el, isSafeCssValue, keyed, toMarkup, walk, type CssProperties, type PaintChild, type PaintElement } from './markup.ts';
