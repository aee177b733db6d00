// The title editors for what is not paint: decorations and voice-over looks, motion units and loops,
// curve and 3D, dynamic captions with their word timings, extra text layers, and Text Studio's
// batch targets. The text style inspector and Text Studio embed them.
export { DecorationEditor, type DecorationEditorProps } from './components/DecorationEditor/DecorationEditor.tsx';
export { DecorationPicker, type DecorationPickerProps } from './components/DecorationPicker/DecorationPicker.tsx';
export { VoiceOverLooks, type VoiceOverLooksProps } from './components/VoiceOverLooks/VoiceOverLooks.tsx';
export { AnimationUnitEditor, type AnimationUnitEditorProps } from './components/AnimationUnitEditor/AnimationUnitEditor.tsx';
export { MotionUnitChooser, type MotionUnitChooserProps } from './components/MotionUnitChooser/MotionUnitChooser.tsx';
export { LoopAnimationEditor, type LoopAnimationEditorProps } from './components/LoopAnimationEditor/LoopAnimationEditor.tsx';
export { AdvancedTextEditor, type AdvancedTextEditorProps } from './components/AdvancedTextEditor/AdvancedTextEditor.tsx';
export { CaptionTimingEditor, type CaptionTimingEditorProps, type CaptionTimingLayout } from './components/CaptionTimingEditor/CaptionTimingEditor.tsx';
export { DynamicCaptionEditor, type DynamicCaptionEditorProps } from './components/DynamicCaptionEditor/DynamicCaptionEditor.tsx';
export { FollowControls, type FollowControlsProps } from './components/DynamicCaptionEditor/FollowControls.tsx';
export { GraphicLayerEditor, type GraphicLayerEditorProps } from './components/GraphicLayerEditor/GraphicLayerEditor.tsx';
export { addDecoration, applyVoiceOverLook, decorationContextOf, replaceDecoration, VOICE_OVER_LOOKS, type VoiceOverKind } from './model/decorationEdits.ts';
export { editLoop, editUnitFields, setSlotUnits, slotUnitsOf, withClipKey, type MotionSlot, type MotionUnitMode, type MotionUnits } from './model/motionEdits.ts';
export { editAdvancedText, extrusionStopsOf, setExtrusionStops } from './model/advancedTextEdits.ts';
export { editDynamicCaption } from './model/captionEdits.ts';
export { layerControlEnabled } from './model/layerControls.ts';
export { studioBatchClipIds, studioEditTargets } from './model/studioTargets.ts';
