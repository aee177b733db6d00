// The editor's client of the local render service: the prepared project copy, the transport and
// every request the pages make for renders and media jobs.
export { isRenderProject, prepareRenderProject, tagTextCardCache, titleMotionAt, type RenderProject, type TextCardCacheRef } from './prepareRenderProject.ts';
export {
  RENDER_FORMATS,
  cancelRenderJob,
  exportManifest,
  getPersonMatteJob,
  getRenderJob,
  importLut,
  listLuts,
  listTtsVoices,
  probeMedia,
  renderFull,
  renderRange,
  renderSelectedClip,
  renderStatus,
  renderStill,
  retryRenderJob,
  reverseMedia,
  startPersonMatte,
  syncAudio,
  synthesizeSpeech,
  type ManifestOptions,
  type RenderFormat,
  type RenderJob,
  type RenderJobStatus,
  type RenderOptions,
  type RenderServiceStatus,
  type RenderVerification,
  type RetryableJob,
} from './renderRequests.ts';
export { SERVICE_NOT_READY_TEXT, SERVICE_NO_ANSWER_TEXT } from '../../ground/service/serviceMessages.ts';
export { postWithProject, serviceNotReadyMessage, servicePost, serviceReply, serviceRequest } from './serviceTransport.ts';
