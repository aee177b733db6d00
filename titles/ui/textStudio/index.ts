// Text Studio: the card editor the main window embeds and the studio window shows, with what its
// panels and stage overlays are handed.
export { TextStudio, DONE_LABEL, type TextStudioProps } from './frame/components/TextStudio/TextStudio.tsx';
export {
  buildStudioTree,
  resolveStudioSection,
  findStudioNode,
  DEFAULT_STUDIO_SECTION,
  BATCH_SECTION,
  type StudioNode,
  type StudioNodeKind,
} from './frame/model/studioTree.ts';
export { layerStudioClip, writeLayerStudioClip } from './frame/model/layerView.ts';
export { StudioKeysContext, type StudioCanvas, type StudioKeys, type StudioPanelProps, type StudioStageGeometry } from './studioPanel.ts';
