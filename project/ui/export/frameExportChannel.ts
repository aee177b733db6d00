// The page-wide report of the last still-frame export: the export renders the frame and posts its
// report here, and the export panel (drawn again when it is shown) reads it from here, so a panel
// hidden or shown again in the meantime still sees how the export ended.
import { useSyncExternalStore } from 'react';
import type { FrameExportReport } from './model/frameExport.ts';

let report: FrameExportReport | undefined;
const listeners = new Set<() => void>();

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function reportFrameExport(next: FrameExportReport): void {
  report = next;
  for (const listener of listeners) listener();
}

/** The last report, read when an action runs. */
export function lastFrameExportReport(): FrameExportReport | undefined {
  return report;
}

export function useFrameExportReport(): FrameExportReport | undefined {
  return useSyncExternalStore(subscribe, () => report);
}
