// Output formats of the export: the aspect table, refitting a project to another aspect, and the
// highlight short.
export { EXPORT_ASPECTS, extraAspectChoices, fillScale, findExportAspect, reformatProjectToAspect, type ExportAspect } from './exportRatios.ts';
export { highlightRanges, highlightShortProject } from './highlights.ts';
