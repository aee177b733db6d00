// Text Studio's structure column: the outline of the card and the text layer's motion switch.
export { StructurePanel, type StructurePanelProps } from './components/StructurePanel/StructurePanel.tsx';
export { LayerMotionSwitch, type LayerMotionSwitchProps } from './components/LayerMotionSwitch/LayerMotionSwitch.tsx';
