// The editor's requests to the local render service: renders of the timeline, a range or one clip
// (each sending the prepared copy of the project), still frames, job polling, cancel and retry,
// and the media jobs that run there (person mattes, audio sync, probing, look-up tables, speech,
// reversed media). Failures throw one message for the calling panel to show.
import { jsonPost, replyErrorText } from '../../ground/bridge/localService.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { routePath, SERVICE_ROUTES as ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { isRenderProject, prepareRenderProject } from './prepareRenderProject.ts';
import { fetchService, postWithProject, reachService, replyObject, serviceReply, servicePost, serviceRequest } from './serviceTransport.ts';

export const RENDER_FORMATS = ['mp4', 'mov', 'wav', 'mp3', 'gif'] as const;
export type RenderFormat = (typeof RENDER_FORMATS)[number];

/** The options spread into every render request body. */
export interface RenderOptions {
  readonly quality?: string;
  readonly codec?: string;
  readonly matchPreview?: boolean;
  readonly useGpu?: boolean;
  readonly loudnorm?: boolean;
  /** The output file name without its extension. */
  readonly fileName?: string;
  /** The chosen output folder; absent for the service's own default. */
  readonly outputDirectory?: string;
}

export type RenderJobStatus = 'queued' | 'running' | 'succeeded' | 'failed' | 'cancelled';

export interface RenderVerification {
  readonly level: string;
  readonly checks: readonly { readonly id: string; readonly ok: boolean; readonly label: string; readonly detail?: string }[];
}

/** A render on the service, as it answers every render request, poll and cancel. */
export interface RenderJob {
  readonly id: string;
  readonly status: RenderJobStatus | (string & {});
  /** "selected_clip", "timeline_range"; anything else is the full timeline. */
  readonly target?: string;
  readonly progress?: number;
  readonly createdAt?: string;
  readonly startedAt?: string;
  readonly finishedAt?: string;
  readonly outputPath?: string;
  readonly error?: string;
  readonly gpuFallback?: boolean;
  readonly verification?: RenderVerification;
  readonly renderOptions?: RenderOptions;
  readonly renderFormat?: string;
  readonly clipId?: string;
  readonly requestedOutputPath?: string;
  readonly inFrame?: number;
  readonly outFrame?: number;
  readonly [key: string]: unknown;
}

/** The reply of GET /render/status. */
export interface RenderServiceStatus {
  readonly ready: boolean;
  readonly gpuAvailable: boolean;
  readonly gpuEncoder: string;
  readonly outputRoot: string;
  readonly [key: string]: unknown;
}

const job = (reply: unknown) => reply as RenderJob;

export async function renderSelectedClip(project: unknown, clipId: string, outputPath: string | undefined, options: RenderOptions = {}): Promise<RenderJob> {
  return job(await postWithProject(ROUTES.renderSelected, { project, clipId, outputPath, ...options }));
}

export async function renderFull(project: unknown, format: RenderFormat | undefined, options: RenderOptions = {}): Promise<RenderJob> {
  return job(await postWithProject(ROUTES.renderFull, { project, format, ...options }));
}

/** A render of the timeline from `inFrame` up to `outFrame` (exclusive). */
export async function renderRange(
  project: unknown,
  inFrame: number,
  outFrame: number,
  format: RenderFormat | undefined,
  options: RenderOptions = {},
): Promise<RenderJob> {
  return job(await postWithProject(ROUTES.renderRange, { project, inFrame, outFrame, format, ...options }));
}

/** One still frame written by the service; answers the written file's path. */
export async function renderStill(project: unknown, fields: Record<string, unknown>): Promise<string> {
  const prepared = isRenderProject(project) ? prepareRenderProject(project) : project;
  const response = await reachService(ROUTES.renderStill, jsonPost({ project: prepared, ...fields }));
  const reply = await replyObject(response);
  if (response.ok && typeof reply.outputPath === 'string' && reply.outputPath !== '') return reply.outputPath;
  throw new Error(replyErrorText(reply) ?? '截圖失敗。');
}

export async function renderStatus(): Promise<RenderServiceStatus> {
  return (await serviceRequest(ROUTES.renderStatus, { method: 'GET' })) as RenderServiceStatus;
}

export async function getRenderJob(id: string): Promise<RenderJob> {
  return job(await serviceRequest(routePath(ROUTES.renderJob, { id }), { method: 'GET' }));
}

/** Asks the service to stop a job; a network failure is passed on as it is. */
export async function cancelRenderJob(id: string): Promise<RenderJob> {
  return job(await serviceReply(await fetchService(routePath(ROUTES.renderJobCancel, { id }), { method: 'POST' })));
}

export interface ManifestOptions {
  readonly target?: string;
  readonly inFrame?: number;
  readonly outFrame?: number;
  readonly clipId?: string;
}

/** The service's plan of what an export would render, without rendering; the project goes as it is. */
export function exportManifest(project: unknown, options: ManifestOptions = {}): Promise<unknown> {
  const { target = 'full_timeline', inFrame, outFrame, clipId } = options;
  return servicePost(ROUTES.exportManifest, { project, target, inFrame, outFrame, clipId, manifestOnly: true });
}

export function startPersonMatte(body: unknown): Promise<unknown> {
  return servicePost(ROUTES.mediaPersonMatte, body);
}

export function getPersonMatteJob(id: string): Promise<unknown> {
  return serviceRequest(routePath(ROUTES.mediaPersonMatteJob, { id }), { method: 'GET' });
}

export function syncAudio(paths: readonly string[]): Promise<unknown> {
  return servicePost(ROUTES.mediaAudioSync, { paths });
}

export function probeMedia(path: string, fps: number): Promise<unknown> {
  return servicePost(ROUTES.mediaProbe, { path, fps });
}

/** The service's look-up tables; an empty list whatever went wrong in the reply. */
export async function listLuts(): Promise<readonly unknown[]> {
  const reply = await replyObject(await fetchService(ROUTES.effectLuts, { method: 'GET' }));
  return Array.isArray(reply.luts) ? reply.luts : [];
}

/** Copies a cube file into the effects folder; answers the imported table's name. */
export async function importLut(cubePath: string, effectsFolder: string): Promise<string> {
  const response = await fetchService(ROUTES.effectLutsImport, jsonPost({ cubePath, effectsFolder }));
  const reply = await replyObject(response);
  if (response.ok && typeof reply.name === 'string' && reply.name !== '') return reply.name;
  throw new Error(replyErrorText(reply) ?? 'LUT 匯入失敗。');
}

export async function listTtsVoices(): Promise<readonly unknown[]> {
  const reply = await replyObject(await fetchService(ROUTES.mediaTtsVoices, { method: 'GET' }));
  return Array.isArray(reply.voices) ? reply.voices : [];
}

/** Speech for each item ({items, voice, speed, outputDirectory}); answers the service's results list. */
export async function synthesizeSpeech(body: unknown): Promise<readonly unknown[]> {
  const response = await fetchService(ROUTES.mediaTts, jsonPost(body));
  const reply = await replyObject(response);
  if (response.ok && Array.isArray(reply.results)) return reply.results;
  throw new Error(replyErrorText(reply) ?? '配音失敗。');
}

/** A reversed copy of a medium; answers the written file's path. */
export async function reverseMedia(body: unknown): Promise<string> {
  const response = await reachService(ROUTES.mediaReverse, jsonPost(body));
  const reply = await replyObject(response);
  if (response.ok && typeof reply.outputPath === 'string' && reply.outputPath !== '') return reply.outputPath;
  throw new Error(replyErrorText(reply) ?? '倒放失敗。');
}

/** The job fields a retry reads; stored jobs may hold anything. */
export interface RetryableJob {
  readonly target?: unknown;
  readonly clipId?: unknown;
  readonly inFrame?: unknown;
  readonly outFrame?: unknown;
  readonly renderFormat?: unknown;
  readonly requestedOutputPath?: unknown;
  readonly renderOptions?: unknown;
}

function retryFormat(value: unknown): RenderFormat | undefined {
  return (RENDER_FORMATS as readonly unknown[]).includes(value) ? (value as RenderFormat) : undefined;
}

/**
 * Starts the job again with the same target, format and options on the current project (prepared
 * afresh). A job that lacks what its target needs fails before any request.
 */
export async function retryRenderJob(project: unknown, failed: RetryableJob): Promise<RenderJob> {
  const format = retryFormat(failed.renderFormat);
  const options: RenderOptions = isRecord(failed.renderOptions) ? failed.renderOptions : {};
  if (failed.target === 'selected_clip') {
    if (typeof failed.clipId !== 'string' || failed.clipId === '') throw new Error('這個 render job 沒有 clipId，無法重試。');
    const outputPath = typeof failed.requestedOutputPath === 'string' ? failed.requestedOutputPath : undefined;
    return renderSelectedClip(project, failed.clipId, outputPath, options);
  }
  if (failed.target === 'timeline_range') {
    const { inFrame, outFrame } = failed;
    if (!Number.isInteger(inFrame) || !Number.isInteger(outFrame)) throw new Error('這個 In/Out render job 沒有 frame 範圍，無法重試。');
    return renderRange(project, inFrame as number, outFrame as number, format, options);
  }
  return renderFull(project, format, options);
}
