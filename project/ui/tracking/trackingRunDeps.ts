// The core's tracking commands and the service's scene cuts, as one tracking run uses them.
import type { TrackingRunDeps } from './model/trackingRun.ts';
import { analyzePixelTracking, fetchSceneCuts, newTrackingRequestId, subscribePixelTrackingProgress, type TrackingTarget } from './trackingClient.ts';

/** What a run of `target` calls: the tracking job, its progress, the scene cuts and new request ids. */
export function trackingRunDeps(target: TrackingTarget): TrackingRunDeps {
  return {
    analyze: (request) => analyzePixelTracking(request),
    subscribe: (id, report) => subscribePixelTrackingProgress(id, (payload) => report(payload.progress)),
    sceneCuts: (tracked, span) => fetchSceneCuts({ ...target, ...tracked }, span),
    newId: newTrackingRequestId,
  };
}
