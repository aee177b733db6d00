// The in-page effect renderers the monitor wraps its media in, and the transition preview layer.
export { ProgramVideoEffectLayer, type ProgramVideoEffectLayerProps } from './components/ProgramVideoEffectLayer.tsx';
export { TransitionPreviewLayer } from './components/TransitionPreviewLayer.tsx';
export { transitionLayerLook, transitionPreviewAt, INACTIVE_TRANSITION, type TransitionPreviewState } from './model/transitionPreview.ts';
export { bridgeFrameRunner } from './frameRunner.ts';
export type { PluginFrameRunner, PluginRegistryEntry } from './model/effectStages.ts';
