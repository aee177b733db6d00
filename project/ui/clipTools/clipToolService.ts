// The local service's beat detection and video enhance as the clip dialogs call them. A reply that
// is not OK fails with its `error`, else with the request's own fallback text.
import { jsonPost, requestServiceJson } from '../../../pages/ground/bridge/localService.ts';
import { routePath, SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import type { Beat } from '../audio/beatMarkers.ts';
import { isRecord } from '../model/records.ts';

export const BEATS_UNAVAILABLE = '節拍偵測暫時無法使用。';
export const ENHANCE_UNAVAILABLE = '畫質增強暫時無法使用。';
export const ENHANCE_JOB_MISSING = '找不到這個處理工作。';

export interface BeatReply {
  readonly beats: readonly Beat[];
  readonly bpm?: number;
  /** The beat tracker that found them, when the service names it. */
  readonly tracker?: string;
}

export async function detectBeats(path: string, signal?: AbortSignal): Promise<BeatReply> {
  const reply = await requestServiceJson(SERVICE_ROUTES.beatDetection, { ...jsonPost({ path }), signal }, BEATS_UNAVAILABLE);
  const record = isRecord(reply) ? reply : {};
  const beats = (Array.isArray(record.beats) ? record.beats : []).flatMap((beat) =>
    isRecord(beat) && typeof beat.time === 'number' && Number.isFinite(beat.time)
      ? [{ time: beat.time, confidence: typeof beat.confidence === 'number' ? beat.confidence : 0, downbeat: beat.downbeat === true }]
      : [],
  );
  return {
    beats,
    ...(typeof record.bpm === 'number' && Number.isFinite(record.bpm) ? { bpm: record.bpm } : {}),
    ...(typeof record.tracker === 'string' && record.tracker !== '' ? { tracker: record.tracker } : {}),
  };
}

export interface EnhanceProbe {
  readonly width: number;
  readonly height: number;
  readonly outputWidth: number;
  readonly outputHeight: number;
  readonly isImage: boolean;
  readonly frames: number;
  readonly seconds: number;
  readonly tooLarge: boolean;
}

export interface EnhanceJob {
  readonly id: string;
  readonly status: 'running' | 'done' | 'error' | 'cancelled';
  readonly percent: number;
  readonly output: string;
  readonly error?: string;
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export async function probeEnhance(path: string, scale: number, signal?: AbortSignal): Promise<EnhanceProbe> {
  const reply = await requestServiceJson(SERVICE_ROUTES.enhanceProbe, { ...jsonPost({ path, scale }), signal }, ENHANCE_UNAVAILABLE);
  const record = isRecord(reply) ? reply : {};
  return {
    width: num(record.width),
    height: num(record.height),
    outputWidth: num(record.outputWidth),
    outputHeight: num(record.outputHeight),
    isImage: record.isImage === true,
    frames: num(record.frames),
    seconds: num(record.seconds),
    tooLarge: record.tooLarge === true,
  };
}

function jobOf(reply: unknown, id: string, output: string): EnhanceJob {
  const record = isRecord(reply) ? reply : {};
  const status = record.status === 'done' || record.status === 'error' || record.status === 'cancelled' ? record.status : 'running';
  return {
    id: typeof record.id === 'string' ? record.id : id,
    status,
    percent: num(record.percent),
    output: typeof record.output === 'string' ? record.output : output,
    ...(typeof record.error === 'string' && record.error !== '' ? { error: record.error } : {}),
  };
}

export async function startEnhance(path: string, scale: number): Promise<EnhanceJob> {
  const reply = await requestServiceJson(SERVICE_ROUTES.enhanceStart, jsonPost({ path, scale }), ENHANCE_UNAVAILABLE);
  const record = isRecord(reply) ? reply : {};
  if (typeof record.jobId !== 'string') throw new Error(ENHANCE_UNAVAILABLE);
  return { id: record.jobId, status: 'running', percent: 0, output: typeof record.output === 'string' ? record.output : '' };
}

export async function enhanceJob(id: string, output: string): Promise<EnhanceJob> {
  return jobOf(await requestServiceJson(routePath(SERVICE_ROUTES.enhanceJob, { id }), { method: 'GET' }, ENHANCE_JOB_MISSING), id, output);
}

export async function cancelEnhance(id: string, output: string): Promise<EnhanceJob> {
  return jobOf(await requestServiceJson(routePath(SERVICE_ROUTES.enhanceJobCancel, { id }), jsonPost({}), ENHANCE_UNAVAILABLE), id, output);
}
