// Output formats of the export: the canvas presets, turning a project to another aspect, and the
// highlight short.
export { aspectPresets, changeProjectAspect, findAspectPreset, otherAspectPresets, type AspectPreset } from '../../model/reframe.ts';
export { buildHighlightProject, highlightRangesFromMarkers, totalRangeFrames } from './highlights.ts';
