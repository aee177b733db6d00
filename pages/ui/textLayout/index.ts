// Text measurement and caption layout of titles.
export {
  BREAK_PUNCTUATION,
  anchorFactor,
  anchorOf,
  captionSafeArea,
  captionUnits,
  characterUnits,
  chooseCaptionBreak,
  layoutCaption,
  lineCount,
  safeAreaLabel,
  type Anchor,
  type CanvasSize,
  type CaptionLayoutResult,
  type LayoutStyle,
  type SafeArea,
  type SafeAreaProfile,
} from './captionLayout.ts';
export {
  anchoredCentrePercent,
  anchoredPlacementStyle,
  canvasFont,
  fitCalloutFrame,
  measureChars,
  measureTextBox,
  orphanAwareBreaks,
  splitAtBreaks,
  type AnchoredPlacement,
  type MeasureContext,
  type MeasureText,
  type TextBoxLayout,
} from './measure.ts';
export { placedRuns, runStylesByOffset } from './textRuns.ts';
