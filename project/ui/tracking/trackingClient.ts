// The pages' side of pixel tracking runs: requests to the core's tracking job, its progress reports,
// a stop, and the scene cuts of the local service that end a run at a change of shot.
import { analyzePixelTracking, cancelPixelTracking } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { listenEvent, type StopListening } from '../../../pages/ground/bridge/desktopEvents.ts';
import { fetchLocalService } from '../../../pages/ground/bridge/localService.ts';
import { RENDER_SERVICE_ORIGIN } from '../../../pages/ground/service/renderServiceOrigin.ts';
import { SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { isFiniteNumber, isRecord } from '../model/records.ts';
import { sourceFrameAt, timelineOffsetAtSeconds, type TrackingSource } from './model/trackingPlan.ts';

export { analyzePixelTracking, cancelPixelTracking };

/** One progress report of a running job. */
export interface PixelTrackingProgress {
  readonly requestId: string;
  readonly completedFrames: number;
  readonly totalFrames: number;
  readonly progress: number;
  readonly confidence: number;
}

/** Calls `callback` with the reports of the job `requestId` until the returned function is called. */
export function subscribePixelTrackingProgress(requestId: string, callback: (progress: PixelTrackingProgress) => void): () => void {
  let stopped = false;
  let stop: StopListening | undefined;
  void listenEvent<unknown>('pixel-tracking-progress', (payload) => {
    if (!stopped && isRecord(payload) && payload.requestId === requestId) callback(payload as unknown as PixelTrackingProgress);
  })
    .then((unlisten) => {
      if (stopped) void unlisten();
      else stop = unlisten;
    })
    .catch(() => undefined);
  return () => {
    stopped = true;
    void stop?.();
  };
}

/** A new id for one tracking request. */
export function newTrackingRequestId(segmentIndex: number): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `pixel-${Date.now()}-${segmentIndex}-${Math.floor(Math.random() * 0xffffff).toString(16)}`;
}

/** The clip being tracked: its source stretch and where it lives. */
export interface TrackingTarget extends TrackingSource {
  readonly assetId: string;
  readonly sourcePath: string;
  readonly timelineStartFrame?: number;
  readonly projectRootPath?: string;
  readonly previewPath?: string;
  readonly supportsPixelTracking?: boolean;
}

type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

/**
 * The clip frame offsets inside (start, end] where the target's picture changes shot, ascending;
 * none for a source that is not a local file or when the service cannot tell.
 */
export async function fetchSceneCuts(
  target: TrackingTarget,
  range: { readonly startFrameOffset: number; readonly endFrameOffset: number },
  fetcher: Fetcher = (url, init) => fetchLocalService(url, init),
  baseUrl: string = RENDER_SERVICE_ORIGIN,
): Promise<number[]> {
  if (!target.sourcePath.startsWith('/')) return [];
  const fps = Math.max(0.001, target.sourceFps);
  const perFrame = Math.max(0.001, target.sourceOutFrame - target.sourceInFrame) / Math.max(1, target.timelineDurationFrames);
  const start = sourceFrameAt(target, range.startFrameOffset) / fps;
  const end = (sourceFrameAt(target, range.endFrameOffset) + perFrame) / fps;
  const query = new URLSearchParams({ path: target.sourcePath, start: start.toFixed(4), end: end.toFixed(4) });
  const response = await fetcher(`${baseUrl}${SERVICE_ROUTES.mediaSceneCuts}?${query.toString()}`, { method: 'GET' });
  if (!response.ok) return [];
  const body: unknown = await response.json().catch(() => null);
  const cuts = isRecord(body) && Array.isArray(body.cuts) ? body.cuts.filter(isFiniteNumber) : [];
  const offsets = cuts
    .map((cut) => Math.ceil(timelineOffsetAtSeconds(target, cut) - 0.001))
    .filter((offset) => offset > range.startFrameOffset && offset <= range.endFrameOffset);
  return [...new Set(offsets)].sort((a, b) => a - b);
}
