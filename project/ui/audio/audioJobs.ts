// The audio work of the local render service as the pages reach it: processing jobs (processed sound
// of a clip, the mix check), the loudness analysis of a clip's source through the core, and the
// downloadable model list.
import { analyzeAudioPlugin } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { jsonPost, pollServiceJob, requestServiceJson, type LocalServiceOptions } from '../../../pages/ground/bridge/localService.ts';
import { routePath, SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { audioProcessingRequest } from '../model/audioLevels.ts';
import type { Asset } from '../model/assets.ts';
import type { Clip } from '../model/clip.ts';
import { assetFilePath } from '../model/mediaPaths.ts';
import { isRecord, type JsonRecord } from '../model/records.ts';
import { analysisRangeFor, type AudioAnalysis } from './audioLeveling.ts';

export const AUDIO_SERVICE_UNAVAILABLE = '聲音服務暫時無法使用。';
export const AUDIO_JOB_CANCELLED = '已取消聲音處理。';
export const NO_LOCAL_AUDIO = '找不到本機音訊，請先重新連結素材。';

const JOB_POLL_MS = 400;

export type AudioJobName = 'process' | 'check';

/** Runs one audio job of the service to its end: its `result`, or the job's error. Aborting cancels the job. */
export async function runAudioStudioJob(
  name: AudioJobName,
  body: unknown,
  signal?: AbortSignal,
  onProgress?: (progress: number) => void,
  options: LocalServiceOptions = {},
): Promise<JsonRecord> {
  const route = name === 'process' ? SERVICE_ROUTES.audioStudioProcess : SERVICE_ROUTES.audioStudioCheck;
  const started = await requestServiceJson(route, { ...jsonPost(body), signal }, AUDIO_SERVICE_UNAVAILABLE, options);
  if (!isRecord(started) || typeof started.id !== 'string') throw new Error(AUDIO_SERVICE_UNAVAILABLE);
  const id = started.id;
  const cancel = () => {
    void requestServiceJson(routePath(SERVICE_ROUTES.audioStudioJobCancel, { id }), jsonPost({}), AUDIO_SERVICE_UNAVAILABLE, options).catch(() => undefined);
  };
  signal?.addEventListener('abort', cancel, { once: true });
  try {
    const job = await pollServiceJob(routePath(SERVICE_ROUTES.audioStudioJob, { id }), {
      ...options,
      intervalMs: JOB_POLL_MS,
      failure: AUDIO_SERVICE_UNAVAILABLE,
      signal,
      onUpdate: (update) => {
        if (isRecord(update) && typeof update.progress === 'number') onProgress?.(update.progress);
      },
    });
    if (!isRecord(job)) throw new Error(AUDIO_SERVICE_UNAVAILABLE);
    if (job.status === 'completed' && isRecord(job.result)) return job.result;
    if (job.status === 'cancelled') throw new Error(typeof job.error === 'string' && job.error !== '' ? job.error : AUDIO_JOB_CANCELLED);
    throw new Error(typeof job.error === 'string' && job.error !== '' ? job.error : AUDIO_SERVICE_UNAVAILABLE);
  } finally {
    signal?.removeEventListener('abort', cancel);
  }
}

interface ClipDocument {
  readonly projectRootPath?: unknown;
  readonly fps: number;
}

/** The processed sound of a clip (its `path`), or null when the clip's sound needs no processing or has no local file. */
export async function processClipAudio(document: ClipDocument, clip: Clip, asset: Asset | undefined, signal?: AbortSignal): Promise<JsonRecord | null> {
  const path = asset ? assetFilePath(asset, document.projectRootPath) : undefined;
  if (!path) return null;
  const request = audioProcessingRequest(path, clip.audio);
  if (!request) return null;
  return runAudioStudioJob('process', request, signal);
}

function analysisOf(value: unknown): AudioAnalysis {
  const record = isRecord(value) ? value : {};
  const windows = Array.isArray(record.windows) ? record.windows.filter(isRecord) : [];
  return {
    windows: windows.map((window) => ({ start: Number(window.start), end: Number(window.end), rmsDb: Number(window.rmsDb) })),
    peakDb: typeof record.peakDb === 'number' ? record.peakDb : -120,
    activeRmsDb: typeof record.activeRmsDb === 'number' ? record.activeRmsDb : null,
    duration: typeof record.duration === 'number' ? record.duration : 0,
  };
}

/** The loudness analysis of a clip's source stretch. */
export async function analyzeClipAudio(document: ClipDocument, clip: Clip, asset: Asset | undefined): Promise<AudioAnalysis> {
  const path = asset ? assetFilePath(asset, document.projectRootPath) : undefined;
  if (!path || !path.startsWith('/')) throw new Error(NO_LOCAL_AUDIO);
  const range = analysisRangeFor(clip, document.fps);
  return analysisOf(await analyzeAudioPlugin({ path, ...range }));
}

export interface ResourceEntry {
  readonly id: string;
  readonly status: string;
  readonly bytes: number;
  readonly receivedBytes: number;
  readonly error?: string;
}

/** The service's downloadable resources. */
export async function listResources(options: LocalServiceOptions = {}): Promise<readonly ResourceEntry[]> {
  const reply = await requestServiceJson(SERVICE_ROUTES.resources, { method: 'GET' }, '資源服務沒有回應', options);
  const list = isRecord(reply) && Array.isArray(reply.resources) ? reply.resources.filter(isRecord) : [];
  return list.map((entry) => ({
    id: String(entry.id),
    status: String(entry.status),
    bytes: typeof entry.bytes === 'number' ? entry.bytes : 0,
    receivedBytes: typeof entry.receivedBytes === 'number' ? entry.receivedBytes : 0,
    ...(typeof entry.error === 'string' ? { error: entry.error } : {}),
  }));
}

/** Asks the service to download a resource. */
export async function downloadResource(id: string, options: LocalServiceOptions = {}): Promise<void> {
  await requestServiceJson(routePath(SERVICE_ROUTES.resourceAction, { id, action: 'download' }), jsonPost({}), '資源服務沒有回應', options);
}
