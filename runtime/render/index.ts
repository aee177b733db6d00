// The export pipeline of the local render service: project → composition plan → the engine's
// render tool → FFmpeg encoding and sound mix → checked output file; and single still frames.
export { findRenderTools, type RenderTools } from './tools.ts';
export { runExport, type ExportHooks, type ExportRequest, type ExportResult } from './runExport.ts';
export { renderStillFrame, type StillFrameRequest, type StillFrameResult } from './renderStillFrame.ts';
export { slicePlan } from './slicePlan.ts';
export type { Verification, VerificationCheck } from './verifyOutput.ts';
export type { ExportFormat } from './exportFormats.ts';
export type { ExportOptions, ExportTarget } from './exportJob.ts';
export { GlyphhostSession, TEXT_RENDER_PAGE_URL } from './glyphhostClient.ts';
export { cardMovieArgs, renderCardMovie, type CardMovieRequest } from './textCardMovies.ts';
export { listExecPlugins, renderPluginChunk, type PluginChunkRequest } from './pluginPreview.ts';
export { projectMixOf, type ProjectMix } from './projectMix.ts';
export { fxFilterChain } from '../../project/ui/audio/audioPlugins.ts';
