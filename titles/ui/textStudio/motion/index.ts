// Text Studio's motion panels: slot presets, the motion library, the preset browser, the animation
// editor, the advanced motion controls and the text keyframe operations behind them.
export { MotionSlotPresets, type MotionSlotPresetsProps } from './components/MotionSlotPresets.tsx';
export { MotionPresetBrowser, type MotionPresetBrowserProps } from './components/MotionPresetBrowser.tsx';
export { TextAnimationEditor, type TextAnimationEditorProps } from './components/TextAnimationEditor.tsx';
export { MotionControls, type MotionControlsProps } from './components/MotionControls.tsx';
export { AdvancedMotionPanel, type AdvancedMotionPanelProps } from './components/AdvancedMotionPanel.tsx';
export { MotionLibraryPanel } from './components/MotionLibraryPanel.tsx';
export { SlotMotionPanel, type SlotMotionPanelProps } from './components/SlotMotionPanel.tsx';
export { MotionComboList, MotionComboPanel, type MotionComboListProps } from './components/MotionComboList.tsx';
export { MotionDemo, MotionDemoChip, type MotionDemoChipProps, type MotionDemoProps } from './components/MotionDemo.tsx';
export { addCurrentTextKeyframe, clearTextKeyframes, removeTextKeyframe, textStyleKeyframeSummary } from './model/textKeyframes.ts';
export { motionSlotOptions, SLOT_LABEL, type MotionSlotOption, type StudioMotionSlot } from './model/slotOptions.ts';
export { STUDIO_ENTER_TYPES, STUDIO_EXIT_TYPES, STUDIO_EASINGS, studioMotionLabel } from './model/motionTypes.ts';
export { MOTION_ROOM_PANELS } from './motionRooms.tsx';
