// The page's error log in browser storage: uncaught errors, unhandled rejections and panel failures,
// kept for problem reports. Storage failures never disturb the page; the entry is simply not kept.
import { readStoredJson, writeStoredJson } from '../../pages/ground/storage/storage.ts';
import { APP_VERSION } from '../../pages/ground/app/appVersion.ts';
import { appendErrorLog, ERROR_LOG_KEY, errorLogEntry, readErrorLog, type ErrorLogEntry, type ErrorSource } from './model/problemReport.ts';

/** The stored log, oldest first; unreadable storage reads as empty. */
export function storedErrorLog(): ErrorLogEntry[] {
  return readErrorLog(readStoredJson(ERROR_LOG_KEY));
}

/** Appends one error to the stored log (a repeat of the last one is not stored again). */
export function recordFrontendError(source: ErrorSource, error: unknown, extraStack?: string): void {
  const log = storedErrorLog();
  const next = appendErrorLog(log, errorLogEntry(source, error, extraStack, APP_VERSION, new Date()));
  if (next !== log) writeStoredJson(ERROR_LOG_KEY, next);
}

let captureInstalled = false;

/** Records the window's uncaught errors and unhandled rejections; once per page. */
export function installErrorCapture(view: Window = window): void {
  if (captureInstalled) return;
  captureInstalled = true;
  view.addEventListener('error', (event: ErrorEvent) => {
    if (event.error !== undefined && event.error !== null) recordFrontendError('error', event.error);
    else if (event.message) recordFrontendError('error', event.message);
  });
  view.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => recordFrontendError('promise', event.reason));
}
