// Keeps the program cache within the user's size limit: every time the limit is set (and when the
// page starts) the core prunes the cache down to it and reports what it holds and what it freed.
import { isRecord, type JsonRecord } from '../model/records.ts';

export const CACHE_OUTSIDE_DESKTOP_MESSAGE = '請在桌面版 App 中管理暫存區。';

/** The core's answer: {sizeBytes, maxSizeBytes, maxSizeGb, deletedFiles, freedBytes} and its folder. */
export type CacheStatus =
  { readonly state: 'loading' } | { readonly state: 'ready'; readonly status: JsonRecord } | { readonly state: 'error'; readonly message: string };

export interface CacheLimitServices {
  /** The core's pruning command; rejects with a message. */
  enforceCacheLimit(maxSizeGb: number): Promise<unknown>;
  desktop(): boolean;
  onStatus(status: CacheStatus): void;
}

export interface CacheLimit {
  /** The limit was set: prune to it. An answer for an earlier limit is dropped. */
  setLimit(maxSizeGb: number): void;
  readonly status: CacheStatus;
  dispose(): void;
}

function messageOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (isRecord(error) && typeof error.message === 'string') return error.message;
  return String(error);
}

export function createCacheLimit(services: CacheLimitServices): CacheLimit {
  let status: CacheStatus = services.desktop() ? { state: 'loading' } : { state: 'error', message: CACHE_OUTSIDE_DESKTOP_MESSAGE };
  let request = 0;
  const report = (next: CacheStatus) => {
    status = next;
    services.onStatus(next);
  };
  return {
    setLimit(maxSizeGb) {
      const id = ++request;
      if (!services.desktop()) {
        report({ state: 'error', message: CACHE_OUTSIDE_DESKTOP_MESSAGE });
        return;
      }
      report({ state: 'loading' });
      let answer: Promise<unknown>;
      try {
        answer = services.enforceCacheLimit(maxSizeGb);
      } catch (error) {
        answer = Promise.reject(error);
      }
      answer.then(
        (reply) => id === request && report({ state: 'ready', status: isRecord(reply) ? reply : {} }),
        (error: unknown) => id === request && report({ state: 'error', message: messageOf(error) }),
      );
    },
    get status() {
      return status;
    },
    dispose() {
      request += 1;
    },
  };
}
