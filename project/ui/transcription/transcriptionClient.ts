// The pages' client of the local service's transcription: start a job for an asset of a project,
// read a job, and send back the record of what was imported. Requests go through the pages' service
// client with its per-launch secret; a failed reply rejects with its `error`.
import { jsonPost, requestServiceJson, type LocalServiceOptions } from '../../../pages/ground/bridge/localService.ts';
import { isRecord } from '../../../pages/ground/json/records.ts';
import { routePath, SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import type { ProjectDocument } from '../model/document.ts';
import type { AlignedToken } from '../../../preview/ui/captions/model/captionTiming.ts';
import type { TranscriptionApplicationRecord, TranscriptionSnapshot } from './transcriptionRecord.ts';

export const TRANSCRIPTION_NO_ANSWER = '本機聽打服務沒有回應。';
export const TRANSCRIPTION_RECORD_NOT_WRITTEN = '套用紀錄未寫入輸出資料夾；請先儲存專案保留紀錄。';

export interface TranscriptionJob {
  readonly id: string;
  readonly status: string;
  readonly progress?: number;
  readonly outputPath?: string;
  readonly srtText?: string;
  readonly alignedTokens?: readonly AlignedToken[];
  readonly audioReviewMessage?: string;
  readonly error?: string;
}

export interface TranscriptionClient {
  /** Starts a job for one asset; the settings are the document's transcription settings unless given. */
  startTranscription(
    project: ProjectDocument,
    assetId: string,
    settings: Readonly<Record<string, unknown>> | undefined,
    snapshot: TranscriptionSnapshot,
  ): Promise<TranscriptionJob>;
  fetchTranscriptionJob(id: string): Promise<TranscriptionJob>;
  postTranscriptionApplication(record: TranscriptionApplicationRecord): Promise<void>;
}

const textOr = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);

function tokensOf(value: unknown): readonly AlignedToken[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter(
    (token): token is AlignedToken => isRecord(token) && typeof token.start === 'number' && typeof token.end === 'number' && typeof token.text === 'string',
  );
}

/** A job as the service answers it; an answer without an id is no job. */
export function readTranscriptionJob(value: unknown): TranscriptionJob {
  const job = isRecord(value) && isRecord(value.job) ? value.job : value;
  if (!isRecord(job) || typeof job.id !== 'string' || job.id === '') throw new Error(TRANSCRIPTION_NO_ANSWER);
  return {
    id: job.id,
    status: textOr(job.status, 'queued'),
    progress: typeof job.progress === 'number' && Number.isFinite(job.progress) ? job.progress : undefined,
    outputPath: typeof job.outputPath === 'string' && job.outputPath !== '' ? job.outputPath : undefined,
    srtText: typeof job.srtText === 'string' ? job.srtText : undefined,
    alignedTokens: tokensOf(job.alignedTokens),
    audioReviewMessage: textOr(job.audioReviewMessage),
    error: typeof job.error === 'string' && job.error !== '' ? job.error : undefined,
  };
}

// A request whose reply is not OK rejects with the reply's `error` (else `fallback`); one that got no
// reply at all rejects with `fallback`.
async function request(path: string, init: RequestInit, fallback: string, options: LocalServiceOptions): Promise<unknown> {
  try {
    return await requestServiceJson(path, init, fallback, options);
  } catch (failure) {
    throw failure instanceof TypeError || !(failure instanceof Error) ? new Error(fallback) : failure;
  }
}

export function localTranscriptionClient(options: LocalServiceOptions = {}): TranscriptionClient {
  return {
    async startTranscription(project, assetId, settings, snapshot) {
      const transcriptionSettings = settings ?? project.softwareSettings.transcription;
      return readTranscriptionJob(
        await request(SERVICE_ROUTES.transcribe, jsonPost({ project, assetId, transcriptionSettings, snapshot }), TRANSCRIPTION_NO_ANSWER, options),
      );
    },
    async fetchTranscriptionJob(id) {
      return readTranscriptionJob(await request(routePath(SERVICE_ROUTES.transcribeJob, { id }), { method: 'GET' }, TRANSCRIPTION_NO_ANSWER, options));
    },
    async postTranscriptionApplication(record) {
      // Whatever the service answers, an unwritten record says the same: save the project to keep it.
      await request(routePath(SERVICE_ROUTES.transcribeJobApplication, { id: record.jobId }), jsonPost(record), TRANSCRIPTION_RECORD_NOT_WRITTEN, options).catch(() => {
        throw new Error(TRANSCRIPTION_RECORD_NOT_WRITTEN);
      });
    },
  };
}
