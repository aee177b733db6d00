// The text style inspector and its effect stack, for the clip inspector, Text Studio and the dialogs.
export { TextStyleInspector, INSPECTOR_SECTIONS, type InspectorSection, type TextStyleInspectorProps } from './components/TextStyleInspector/TextStyleInspector.tsx';
export { StyleStack, type StyleStackProps } from './components/StyleStack/StyleStack.tsx';
export { StackEntryEditor, type StackEntryEditorProps } from './components/StyleStack/StackEntryEditor.tsx';
export { MediaFillPicker, type MediaFillAssetOption, type MediaFillPickerProps } from './components/MediaFillPicker/MediaFillPicker.tsx';
export { useTextStyleEditing, type SelectedClipsTextChange, type TextStyleEditing, type TextStyleEditingOptions } from './hooks/useTextStyleEditing.ts';
export { filledTextStyle, INSPECTOR_START_VALUES, isTextClip, startBackgroundBox } from './model/filledTextStyle.ts';
export {
  ADD_MENU_GROUPS,
  MAX_STACK_LAYERS,
  STACK_LABELS,
  addStackEntry,
  buildStyleStack,
  canAddStackEntry,
  duplicateStackEntry,
  removeStackEntry,
  setStackEntryVisible,
  type StackChange,
  type StackKind,
  type StackSubject,
  type StyleStackEntry,
} from './model/styleStack.ts';
export {
  MANUAL_RUN_LABEL,
  SCREEN_ALIGN_BUTTONS,
  SIZE_CHIPS,
  applySelectionStyle,
  clearAllTextRuns,
  clearSelectedTextRuns,
  colorInputValue,
  fontSectionStyle,
  mergeTextStyle,
  quickBarSize,
  screenAlignClip,
  stackSectionStyle,
  styleChangeRoute,
  updateTextContent,
  type ScreenAlign,
  type StylePartial,
} from './model/textStyleEdits.ts';
