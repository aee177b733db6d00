// The export panel's calls to the local render service, through the editor's render client.
import { cancelRenderJob, exportManifest, getRenderJob, renderFull, renderRange, renderStatus, renderStill, retryRenderJob } from '../../../pages/ui/render/index.ts';
import type { ProjectDocument } from '../model/document.ts';
import type { RenderStill } from './model/frameExport.ts';
import type { ExportRenderClient } from './model/requests.ts';

export const renderServiceClient: ExportRenderClient = {
  renderStatus,
  renderFull: (project, format, options) => renderFull(project, format, { ...options }),
  renderRange: (project, inFrame, outFrame, format, options) => renderRange(project, inFrame, outFrame, format, { ...options }),
  getRenderJob,
  cancelRenderJob,
  retryRenderJob: (project, job) => retryRenderJob(project, job),
};

export const renderServiceStill: RenderStill = (project, fields) => renderStill(project, { ...fields });

/** The service's Remotion manifest of the whole timeline. */
export const renderServiceManifest = (project: ProjectDocument): Promise<unknown> => exportManifest(project);
