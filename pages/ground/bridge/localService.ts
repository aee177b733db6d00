// What every page client of the local render service shares: plain HTTP to the loopback address,
// JSON bodies, an OK status for success, the reply's `error` text (or the caller's own fallback)
// for failure, and polling of long jobs until a final status. The service may be missing or still
// starting, so every call can fail; callers show the message and stay usable.
//
// Every request carries the service's per-launch secret, which this module alone keeps: inside the
// desktop shell the core hands it over (`local_service_token`); outside it (browser tests, the
// development server) whoever serves the page sets it as the global `__KORVEL_SERVICE_TOKEN__`, or
// the page's address carries it in its fragment ("#serviceToken=…").
// Fetches send it as "Authorization: Bearer …", media URLs as the query parameter `token`.
import { SERVICE_TOKEN_PARAM } from '../../../runtime/scripts/service-routes.mjs';
import { isRecord } from '../json/records.ts';
import { RENDER_SERVICE_ORIGIN } from '../service/renderServiceOrigin.ts';
import { hasDesktopInternals } from './desktopRuntime';
import { invokeCommand } from './invokeCommand';

export type FetchFunction = (input: string, init?: RequestInit) => Promise<Response>;

export interface LocalServiceOptions {
  readonly fetch?: FetchFunction;
  readonly baseUrl?: string;
  /** The secret to send instead of the page's own (tests, other services). */
  readonly token?: string;
}

interface ServiceTokenScope {
  __KORVEL_SERVICE_TOKEN__?: unknown;
}

let pageToken: string | undefined;
let pageTokenLoad: Promise<string | undefined> | undefined;

// The secret given to a page outside the desktop shell: the global its server set, else the
// `serviceToken` parameter of its address's fragment (which never reaches a server or its log), as
// a developer opens the development server's page.
function injectedToken(): string | undefined {
  if (hasDesktopInternals()) return undefined;
  const scope = globalThis as ServiceTokenScope & { location?: { hash?: string } };
  const injected = scope.__KORVEL_SERVICE_TOKEN__;
  if (typeof injected === 'string' && injected !== '') return injected;
  const fromAddress = new URLSearchParams((scope.location?.hash ?? '').replace(/^#/, '')).get('serviceToken');
  return fromAddress || undefined;
}

async function askForToken(): Promise<string | undefined> {
  if (!hasDesktopInternals()) return injectedToken();
  const reply = await invokeCommand('local_service_token').catch(() => undefined);
  return isRecord(reply) && typeof reply.token === 'string' && reply.token !== '' ? reply.token : undefined;
}

/**
 * The page's secret as far as it is known now (media URLs are built with it): inside the shell
 * once the first request asked the core for it; outside it the secret the page was given.
 */
export function localServiceToken(): string | undefined {
  return pageToken ?? injectedToken();
}

/** The page's secret, asked for once and kept; a failed ask is repeated on the next call. */
export function loadLocalServiceToken(): Promise<string | undefined> {
  if (pageToken !== undefined) return Promise.resolve(pageToken);
  pageTokenLoad ??= askForToken().then((token) => {
    pageToken = token;
    pageTokenLoad = undefined;
    return token;
  });
  return pageTokenLoad;
}

/** Sets the page's secret (or forgets it, so the next request asks again). */
export function setLocalServiceToken(token: string | undefined): void {
  pageToken = token;
  pageTokenLoad = undefined;
}

/** `init` with the secret's Authorization header added. */
export function withServiceAuthorization(init: RequestInit = {}, token: string | undefined): RequestInit {
  if (token === undefined) return init;
  const headers = new Headers(init.headers);
  headers.set('Authorization', `Bearer ${token}`);
  return { ...init, headers };
}

/** A media URL of the service with the secret in its query, for elements that cannot send headers. */
export function withServiceToken(url: string, token: string | undefined = localServiceToken()): string {
  if (token === undefined) return url;
  const hash = url.indexOf('#');
  const [head, tail] = hash < 0 ? [url, ''] : [url.slice(0, hash), url.slice(hash)];
  return `${head}${head.includes('?') ? '&' : '?'}${SERVICE_TOKEN_PARAM}=${encodeURIComponent(token)}${tail}`;
}

/** The failure of a request the page does not send, because the core gave it no secret. */
export const LOCAL_SERVICE_UNTRUSTED = 'the local service is not available to this editor';

/** Whether the service answered the last request at all with this page's secret. */
export type LocalServiceReach = 'unknown' | 'reachable' | 'unreachable';

let reach: LocalServiceReach = 'unknown';
const reachListeners = new Set<() => void>();

function noteReach(next: LocalServiceReach): void {
  if (next === reach) return;
  reach = next;
  for (const listener of [...reachListeners]) listener();
}

export function localServiceReach(): LocalServiceReach {
  return reach;
}

/** Calls `listener` whenever the service becomes reachable or unreachable; answers the unsubscribe. */
export function subscribeLocalServiceReach(listener: () => void): () => void {
  reachListeners.add(listener);
  return () => reachListeners.delete(listener);
}

/**
 * Fetches a URL of the service with the secret. A network failure or a refused secret marks the
 * service unreachable (a refused secret is also forgotten, so the next request asks for it again);
 * any other answer marks it reachable.
 */
export async function fetchLocalService(input: string, init: RequestInit = {}, options: LocalServiceOptions = {}): Promise<Response> {
  const doFetch = options.fetch ?? ((url: string, request?: RequestInit) => globalThis.fetch(url, request));
  const token = options.token ?? (await loadLocalServiceToken());
  // Inside the shell, no secret means the core does not trust what listens on the service's port
  // (or the service has not written it yet): the page sends that program nothing either.
  if (token === undefined && hasDesktopInternals()) {
    noteReach('unreachable');
    throw new TypeError(LOCAL_SERVICE_UNTRUSTED);
  }
  let response: Response;
  try {
    response = await doFetch(input, withServiceAuthorization(init, token));
  } catch (error) {
    if (!(isRecord(error) && error.name === 'AbortError')) noteReach('unreachable');
    throw error;
  }
  if (response.status === 401) {
    if (options.token === undefined && token === pageToken) setLocalServiceToken(undefined);
    noteReach('unreachable');
  } else {
    noteReach('reachable');
  }
  return response;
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

/** The given fetch, else the page's own (looked up at call time), sending the service's secret. */
export function fetchOf(options: LocalServiceOptions): FetchFunction {
  return (input, init) => fetchLocalService(input, init, options);
}

/**
 * One plain request (no `app=1`: that flag belongs to the agent bus and AI calls). An OK reply
 * resolves with its JSON (null when the body is not JSON); any other status rejects with the
 * reply's `error`, else `fallback`. Network failures reject unchanged, for the caller to word.
 */
export async function requestServiceJson(path: string, init: RequestInit, fallback: string, options: LocalServiceOptions = {}): Promise<unknown> {
  const response = await fetchOf(options)(`${options.baseUrl ?? RENDER_SERVICE_ORIGIN}${path}`, init);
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
