// The text preset library and apply-text-style dialogs and their pure parts; the editor's host of them
// is `editing/ui/presetLibrary/TextPresetLibraryHost.tsx`.
export {
  TextPresetLibraryDialog,
  presetLibraryTitle,
  PRESET_FILE_TYPES,
  type PresetLibrarySection,
  type TextPresetLibraryDialogProps,
} from './components/TextPresetLibraryDialog/TextPresetLibraryDialog.tsx';
export { TextStyleApplyDialog, clipTargetName, type TextStyleApplyDialogProps } from './components/TextStyleApplyDialog/TextStyleApplyDialog.tsx';
export { applyMotionPreset, applyPresetAttributes, applyStylePreset, FIRST_APPLY_ATTRIBUTES, NOTHING_TO_APPLY, WHOLE_STYLE_APPLIED } from './model/presetApply.ts';
export { motionPresetFromClip, presetFileName, presetSampleText, proposedMotionName, proposedStyleName, stylePresetFromClip } from './model/presetSave.ts';
export { applyPreviewStyle, colorWithOpacity } from './model/applyPreviewStyle.ts';
export { offerTextDownload } from './download.ts';
