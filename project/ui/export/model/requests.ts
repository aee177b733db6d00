// Starting and retrying exports: the options every request carries, the list of requests one start
// sends (the main file, then each extra aspect), and the project a retry renders again.
import { buildHighlightProject, highlightRangesFromMarkers } from '../formats/highlights.ts';
import { aspectPresets, changeProjectAspect, findAspectPreset } from '../../model/reframe.ts';
import { SERVICE_NOT_READY_TEXT, SERVICE_NO_ANSWER_TEXT, isPassingServiceAnswer } from '../../../../pages/ground/service/serviceMessages.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { isRecord, type JsonRecord } from '../../model/records.ts';
import type { ExportScope, FrameSpan } from './exportModel.ts';
import type { JobView } from './jobs.ts';
import type { PurposePreset, QualityId, RenderCodec, RenderFormat } from './presets.ts';

/** The options spread into every render request body. */
export interface ExportRenderOptions {
  readonly quality: QualityId;
  readonly codec: RenderCodec;
  readonly matchPreview: boolean;
  readonly useGpu: boolean;
  readonly loudnorm: boolean;
  readonly fileName: string;
  readonly outputDirectory?: string;
}

/** The render service calls the panel makes; each answers the service's job record. */
export interface ExportRenderClient {
  renderStatus(): Promise<unknown>;
  renderFull(project: ProjectDocument, format: RenderFormat, options: ExportRenderOptions): Promise<unknown>;
  renderRange(project: ProjectDocument, inFrame: number, outFrame: number, format: RenderFormat, options: ExportRenderOptions): Promise<unknown>;
  getRenderJob(id: string): Promise<unknown>;
  cancelRenderJob(id: string): Promise<unknown>;
  retryRenderJob(project: ProjectDocument, job: JsonRecord): Promise<unknown>;
}

export interface OptionChoices {
  readonly quality: QualityId;
  readonly purpose: PurposePreset;
  readonly matchPreview: boolean;
  /** The panel's GPU switch; only counts when the service has a GPU encoder. */
  readonly gpuToggle: boolean;
  readonly gpuAvailable: boolean;
  readonly loudnorm: boolean;
  readonly fileName: string;
  readonly defaultFileName: string;
  readonly chosenDirectory: string;
}

export function buildRenderOptions(choices: OptionChoices): ExportRenderOptions {
  const directory = choices.chosenDirectory.trim();
  return {
    quality: choices.quality,
    codec: choices.purpose.codec,
    matchPreview: choices.matchPreview,
    useGpu: choices.gpuAvailable && choices.gpuToggle,
    loudnorm: choices.loudnorm,
    fileName: choices.fileName.trim() || choices.defaultFileName,
    ...(directory ? { outputDirectory: directory } : {}),
  };
}

/** One render request: the whole timeline when `span` is absent, else that range. */
export interface PlannedRequest {
  readonly project: ProjectDocument;
  readonly span: FrameSpan | undefined;
  readonly format: RenderFormat;
  readonly options: ExportRenderOptions;
}

export interface PlanInput {
  readonly project: ProjectDocument;
  readonly scope: ExportScope;
  readonly purpose: PurposePreset;
  readonly options: ExportRenderOptions;
  /** Aspect ids in the order they were checked. */
  readonly extraAspects: readonly string[];
}

/**
 * The requests one start sends: the selected clips' span and the In/Out range go to the range
 * render, the whole timeline to the full one; then, unless the preset is sound only, the same for
 * every checked aspect other than the project's, refitted, with "_" and the aspect's suffix added
 * to the file name. Nothing when the target cannot be exported.
 */
export function planExport({ project, scope, purpose, options, extraAspects }: PlanInput): readonly PlannedRequest[] {
  const span = scope.target === 'selected_clip' ? scope.selection : scope.target === 'timeline_range' ? scope.timeline : undefined;
  if (scope.target !== 'full_timeline' && span === undefined) return [];
  if (scope.target === 'full_timeline' && project.clips.length === 0) return [];
  const format = purpose.extension;
  const requests: PlannedRequest[] = [{ project, span, format, options }];
  if (purpose.audioOnly) return requests;
  for (const id of extraAspects) {
    const aspect = findAspectPreset(id);
    if (!aspect || aspect.id === project.styleGuide.aspectRatio) continue;
    requests.push({ project: changeProjectAspect(project, aspect.id), span, format, options: { ...options, fileName: `${options.fileName}_${aspect.suffix}` } });
  }
  return requests;
}

export const HIGHLIGHT_SUFFIX = '_精華短片';

/**
 * The project a retry renders: the current project refitted to the aspect the file name ends with
 * (when it is not the project's own), the highlight short for "_精華短片", else the project itself.
 */
export function retryProject(project: ProjectDocument, job: Pick<JobView, 'fileName'>): ProjectDocument {
  const aspect = aspectPresets.find((entry) => entry.id !== project.styleGuide.aspectRatio && job.fileName.endsWith(`_${entry.suffix}`));
  if (aspect) return changeProjectAspect(project, aspect.id);
  if (job.fileName.endsWith(HIGHLIGHT_SUFFIX)) return buildHighlightProject(project, highlightRangesFromMarkers(project.markers), '9:16');
  return project;
}

/** The text a failure shows: its own message, else the fallback. */
export function failureText(reason: unknown, fallback: string): string {
  if (typeof reason === 'string' && reason.trim()) return reason;
  if (reason instanceof Error && reason.message.trim()) return reason.message;
  if (isRecord(reason) && typeof reason.message === 'string' && reason.message.trim()) return reason.message;
  return fallback;
}

/** A job record the service answered; anything else is not stored. */
export function asJobRecord(reply: unknown): JsonRecord | undefined {
  return isRecord(reply) && (typeof reply.id === 'string' || typeof reply.id === 'number') ? reply : undefined;
}

/**
 * Sends the planned requests one after another, storing each answered job. The first failure stops
 * the rest and is answered as the error line's text ("輸出失敗。" when it has none); jobs already
 * answered stay stored.
 */
export async function sendExportRequests(client: ExportRenderClient, requests: readonly PlannedRequest[], store: (job: JsonRecord) => void): Promise<string | undefined> {
  for (const request of requests) {
    try {
      const reply = request.span
        ? await client.renderRange(request.project, request.span.inFrame, request.span.outFrame, request.format, request.options)
        : await client.renderFull(request.project, request.format, request.options);
      const job = asJobRecord(reply);
      if (!job) return '輸出失敗。';
      store(job);
    } catch (reason) {
      return failureText(reason, '輸出失敗。');
    }
  }
  return undefined;
}

/**
 * What a failed poll means for the stored job. A service that cannot be reached may come back, and
 * one that answers busy or with an error of its own (a time-out, a failure inside) may answer the next
 * poll, so the job stays as it was (none). A service that answers but refuses the job (it no longer
 * knows it, for instance after a restart) will never finish it: the job is stored as failed with the
 * service's text, so it can be retried and no longer holds the start button.
 */
export function refusedPollJob(jobId: string, reason: unknown): JsonRecord | undefined {
  const message = failureText(reason, '');
  if (message === '' || message.startsWith(SERVICE_NOT_READY_TEXT) || message === SERVICE_NO_ANSWER_TEXT) return undefined;
  if (isPassingServiceAnswer(reason)) return undefined;
  return { id: jobId, status: 'failed', error: message };
}
