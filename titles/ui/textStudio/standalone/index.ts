export { StandaloneTextStudio, type StandaloneStudioViewProps, type StandaloneTextStudioProps } from './StandaloneTextStudio.tsx';
export { acceptStudioState, readStudioStateMessage, type StandaloneStudioState, type StudioStateMessage } from './studioState.ts';
