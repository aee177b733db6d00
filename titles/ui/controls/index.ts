// The text paint controls shared by the text style inspector and the Text Studio options panel.
// Each control takes the current style or sub-record and reports a change for the host to merge.
export { RangeControl, type RangeControlProps } from './components/RangeControl/RangeControl.tsx';
export { ColorSwatch, type ColorSwatchProps } from './components/ColorSwatch/ColorSwatch.tsx';
export { GradientStopEditor, type GradientStopEditorProps } from './components/GradientStopEditor/GradientStopEditor.tsx';
export { FillColorControl, type FillColorControlProps, type PaintColorChange } from './components/FillColorControl/FillColorControl.tsx';
export { TextureControl, type TextureControlProps } from './components/TextureControl/TextureControl.tsx';
export { PatternParamsEditor, type PatternParamsEditorProps } from './components/PatternParamsEditor/PatternParamsEditor.tsx';
export { TextureAmountEditor, type TextureAmountEditorProps } from './components/TextureAmountEditor/TextureAmountEditor.tsx';
export { HollowSwitch, StrokePaintControl, type StrokeControlProps } from './components/StrokePaintControl/StrokePaintControl.tsx';
export {
  ANCHOR_CHOICES,
  AnchorChoice,
  GlyphShapeControls,
  type AnchorChoiceProps,
  type GlyphShapeControlsProps,
} from './components/GlyphShapeControls/GlyphShapeControls.tsx';
export { CaptionLayoutPanel, type CaptionLayoutPanelProps } from './components/CaptionLayoutPanel/CaptionLayoutPanel.tsx';
export { FramePanel, frameChangeOf, type FrameChange, type FramePanelProps } from './components/FramePanel/FramePanel.tsx';
export { CalloutSection, type CalloutSectionProps } from './components/FramePanel/CalloutSection.tsx';
export { TailControls, type TailControlsProps } from './components/FramePanel/TailControls.tsx';
export { closeOnOutsidePress } from './hooks/closeOnOutsidePress.ts';
export {
  FRAME_COLOR_PRESETS,
  applyFramePreset,
  chooseFrameShape,
  disableCalloutFrame,
  enableCalloutFrame,
  tailLabels,
  type FrameColorPreset,
  type FrameStyle,
} from './model/calloutFrame.ts';
export { GRADIENT_PRESETS, applyGradientPreset, editGradient, type GradientPreset } from './model/gradientPaint.ts';
export { swatchColorValue } from './model/swatchColor.ts';
export { nextGrainSeed, textureKindName } from './model/textureEdit.ts';
