// The page-wide link between the export panel and the preview monitor for still-frame exports: the
// panel posts a request, the monitor takes it, renders the frame and posts its report back. The two
// live in different workspace panels, so they meet here rather than through props.
import { useSyncExternalStore } from 'react';
import type { FrameExportReport, FrameExportRequest } from './model/frameExport.ts';

interface ChannelState {
  readonly request: FrameExportRequest | undefined;
  readonly report: FrameExportReport | undefined;
}

let state: ChannelState = { request: undefined, report: undefined };
const listeners = new Set<() => void>();

function update(next: ChannelState): void {
  state = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function requestFrameExport(request: FrameExportRequest): void {
  update({ ...state, request });
}

export function reportFrameExport(report: FrameExportReport): void {
  update({ ...state, report });
}

export function useFrameExportRequest(): FrameExportRequest | undefined {
  return useSyncExternalStore(subscribe, () => state.request);
}

/** The last report, read when an action runs. */
export function lastFrameExportReport(): FrameExportReport | undefined {
  return state.report;
}

export function useFrameExportReport(): FrameExportReport | undefined {
  return useSyncExternalStore(subscribe, () => state.report);
}
