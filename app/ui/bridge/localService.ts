// What every page client of the local render service shares: plain HTTP to the loopback address,
// JSON bodies, an OK status for success, the reply's `error` text (or the caller's own fallback)
// for failure, and polling of long jobs until a final status. The service may be missing or still
// starting, so every call can fail; callers show the message and stay usable.
import { isRecord } from '../../../project/ui/model/records.ts';
import { LOCAL_SERVICE_BASE_URL } from './fileUrlForPath';

export type FetchFunction = (input: string, init?: RequestInit) => Promise<Response>;

export interface LocalServiceOptions {
  readonly fetch?: FetchFunction;
  readonly baseUrl?: string;
}

/** The reply's `error` when it is non-empty text. */
export function replyErrorText(body: unknown): string | undefined {
  if (!isRecord(body)) return undefined;
  return typeof body.error === 'string' && body.error !== '' ? body.error : undefined;
}

/** The reply's JSON, or null when the body is not JSON. */
export async function readJsonOrNull(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text());
  } catch {
    return null;
  }
}

/** A POST with a JSON body and its content type. */
export function jsonPost(body: unknown): RequestInit {
  return { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
}

/** The given fetch, else the page's own (looked up at call time). */
export function fetchOf(options: LocalServiceOptions): FetchFunction {
  return options.fetch ?? ((input, init) => globalThis.fetch(input, init));
}

/**
 * One plain request (no `app=1`: that flag belongs to the agent bus and AI calls). An OK reply
 * resolves with its JSON (null when the body is not JSON); any other status rejects with the
 * reply's `error`, else `fallback`. Network failures reject unchanged, for the caller to word.
 */
export async function requestServiceJson(path: string, init: RequestInit, fallback: string, options: LocalServiceOptions = {}): Promise<unknown> {
  const response = await fetchOf(options)(`${options.baseUrl ?? LOCAL_SERVICE_BASE_URL}${path}`, init);
  const reply = await readJsonOrNull(response);
  if (!response.ok) throw new Error(replyErrorText(reply) ?? fallback);
  return reply;
}

/** Statuses after which a service job changes no more. */
const FINAL_JOB_STATUSES = new Set(['completed', 'succeeded', 'failed', 'cancelled', 'done', 'error']);

export function isFinalJobStatus(status: unknown): boolean {
  return typeof status === 'string' && FINAL_JOB_STATUSES.has(status);
}

export interface JobPolling extends LocalServiceOptions {
  readonly intervalMs: number;
  /** Fallback text of a poll whose reply is not OK. */
  readonly failure: string;
  /** Each job state as it arrives, the final one included. */
  readonly onUpdate?: (job: unknown) => void;
  /** Stops polling: the promise rejects with the signal's reason. */
  readonly signal?: AbortSignal;
}

function pause(ms: number, signal: AbortSignal | undefined): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(signal.reason);
    const onAbort = () => {
      clearTimeout(timer);
      reject(signal?.reason);
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}

/**
 * Reads the job at `path` with GET until its `status` is final, waiting `intervalMs` between
 * reads, and resolves with the final job (a failed job is a result, not a rejection: its `error`
 * is the caller's to show). A poll that fails rejects; nothing is retried.
 */
export async function pollServiceJob(path: string, polling: JobPolling): Promise<unknown> {
  for (;;) {
    if (polling.signal?.aborted) throw polling.signal.reason;
    const job = await requestServiceJson(path, { method: 'GET', signal: polling.signal }, polling.failure, polling);
    if (!isRecord(job)) throw new Error(polling.failure);
    polling.onUpdate?.(job);
    if (isFinalJobStatus(job.status)) return job;
    await pause(polling.intervalMs, polling.signal);
  }
}
