// Tracking an effect's region: the box of a native effect (a mosaic over a face, say) follows what
// lies under it. One run tracks position only, both ways from the playhead over the whole clip,
// stops at changes of shot, and becomes the effect's region track.
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { clipPlacedFrames } from '../../model/clipTiming.ts';
import { assetFilePath } from '../../model/mediaPaths.ts';
import type { TrackingPoint, TrackingRegion } from '../../model/textTracking.ts';
import { regionTrackValueAt, type RegionTrack } from './regionTrack.ts';
import {
  clampClipFrame,
  intersectSegments,
  mergeTrackingRun,
  planTrackingSegments,
  rebaseTrackingSamples,
  sourceFrameAt,
  splitSegmentsAtCuts,
  type TrackingCuts,
  type TrackingSource,
} from './trackingPlan.ts';
import { readSegmentAnswer, requestSegment, segmentRequest, tallySegment, type RunTally, type TrackingRunDeps, type TrackingRunTarget } from './trackingRun.ts';

/** Longest wait for the service's scene cuts before a run goes on without them. */
export const EFFECT_REGION_CUTS_TIMEOUT_MS = 8000;

/** An effect's region: centre on −1..1 (y up), size in percent of the clip's picture. */
export interface EffectRegionValue {
  readonly cx: number;
  readonly cy: number;
  readonly width: number;
  readonly height: number;
}

/** The clip's frames as the tracker maps them: source frames at the project rate. */
export function clipTrackingSource(clip: Clip, projectFps: number): TrackingSource & { readonly timelineStartFrame: number } {
  return {
    sourceInFrame: clip.sourceInFrame,
    sourceOutFrame: clip.sourceOutFrame,
    sourceFps: projectFps > 0 ? projectFps : 30,
    timelineDurationFrames: clipPlacedFrames(clip),
    timelineStartFrame: clip.timelineStartFrame,
  };
}

/** The clip as a tracking target: a local video only. */
export function effectRegionTarget(
  clip: Clip,
  asset: Asset | undefined,
  projectFps: number,
  projectRootPath: string | undefined,
): (TrackingRunTarget & { readonly projectRootPath?: string }) | undefined {
  if (!asset || asset.type !== 'video') return undefined;
  const sourcePath = assetFilePath(asset, projectRootPath);
  if (!sourcePath?.startsWith('/')) return undefined;
  return { assetId: asset.id, sourcePath, ...clipTrackingSource(clip, projectFps), ...(projectRootPath ? { projectRootPath } : {}) };
}

/** The clip's source time, in seconds, at a timeline frame. */
export function effectRegionSecondsAt(source: TrackingSource & { readonly timelineStartFrame?: number }, frame: number): number {
  const offset = clampClipFrame(frame - (source.timelineStartFrame ?? 0), source.timelineDurationFrames);
  return sourceFrameAt(source, offset) / Math.max(0.001, source.sourceFps);
}

/** The region a run starts from: the stored one, centred where its track puts it at `seconds`. */
export function effectRegionTrackingBox(region: EffectRegionValue, track: RegionTrack | undefined, centerKey: string, seconds: number): TrackingRegion {
  const [x, y] = track && track.key === centerKey && track.points.length > 0 ? regionTrackValueAt(track, seconds) : [region.cx, region.cy];
  return { centerXPercent: 50 + x * 50, centerYPercent: 50 - y * 50, widthPercent: Math.min(100, region.width), heightPercent: Math.min(100, region.height) };
}

export type EffectRegionStage = 'cuts' | 'analyze';

export interface EffectRegionRunInput {
  readonly target: TrackingRunTarget;
  readonly region: TrackingRegion;
  /** The clip frame offset of the playhead; without one the run goes forward from the clip's start. */
  readonly anchor: number | undefined;
  readonly onStage?: (stage: EffectRegionStage) => void;
  readonly onProgress?: (fraction: number) => void;
  readonly onRequest?: (requestId: string) => void;
  readonly stopped?: () => boolean;
}

export interface EffectRegionRunAnswer {
  readonly samples: readonly TrackingPoint[];
  readonly analyzedFrames: number;
  readonly averageConfidencePercent: number;
  readonly stops?: TrackingCuts;
  readonly warning: string;
  readonly cancelled: boolean;
}

/** The cuts, or none when the service fails or takes longer than the limit. */
function cutsWithin(promise: Promise<number[]>, timeoutMs: number): Promise<number[]> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<number[]>((resolve) => {
    timer = setTimeout(() => resolve([]), timeoutMs);
  });
  return Promise.race([promise.catch(() => []), late]).finally(() => clearTimeout(timer));
}

/** Runs the tracking; a rejected command rejects with its message. */
export async function runEffectRegionTracking(
  input: EffectRegionRunInput,
  deps: TrackingRunDeps,
  cutsTimeoutMs: number = EFFECT_REGION_CUTS_TIMEOUT_MS,
): Promise<EffectRegionRunAnswer> {
  const { target } = input;
  const duration = Math.max(1, Math.round(target.timelineDurationFrames));
  const range = { startFrameOffset: 0, endFrameOffset: duration - 1 };
  const segments =
    input.anchor === undefined
      ? intersectSegments(planTrackingSegments('forward', 0, duration), range)
      : intersectSegments(planTrackingSegments('bidirectional', clampClipFrame(input.anchor, duration), duration), range);
  const none: EffectRegionRunAnswer = { samples: [], analyzedFrames: 0, averageConfidencePercent: 0, warning: '', cancelled: false };
  if (segments.length === 0) return none;

  input.onStage?.('cuts');
  const low = Math.min(...segments.map((segment) => segment.startFrameOffset));
  const high = Math.max(...segments.map((segment) => segment.endFrameOffset));
  const cuts = await cutsWithin(deps.sceneCuts(target, { startFrameOffset: low, endFrameOffset: high }), cutsTimeoutMs);
  input.onStage?.('analyze');
  const split = splitSegmentsAtCuts(segments, cuts);
  // The owner is the whole clip, so only a change of shot stops a run early.
  const stops: { forward?: TrackingCuts['forward']; backward?: TrackingCuts['backward'] } = {};
  if (split.forwardCut !== undefined) stops.forward = { frameOffset: split.forwardCut, reason: 'scene' };
  if (split.backwardCut !== undefined) stops.backward = { frameOffset: split.backwardCut, reason: 'scene' };

  let samples: readonly TrackingPoint[] = [];
  const tally: RunTally = { frames: 0, confidenceSum: 0, warnings: [] };
  let cancelled = false;
  const count = split.segments.length;
  const position = { position: true, scale: false, rotation: false, perspective: false };
  for (const [index, segment] of split.segments.entries()) {
    if (input.stopped?.()) break;
    const answer = await requestSegment(deps, index, count, input, (requestId) => segmentRequest(requestId, target, segment, position, input.region, 8));
    const read = readSegmentAnswer(answer, segment);
    const incoming = rebaseTrackingSamples(read.points, input.region, input.region, 0);
    samples = mergeTrackingRun(samples, incoming, read.first, read.last, position);
    tallySegment(tally, read);
    if (read.cancelled) {
      cancelled = true;
      break;
    }
  }
  input.onProgress?.(1);
  const { frames, confidenceSum, warnings } = tally;
  const stopped = cancelled || (input.stopped?.() ?? false);
  const hasStops = stops.forward !== undefined || stops.backward !== undefined;
  return {
    samples,
    analyzedFrames: frames,
    averageConfidencePercent: frames > 0 ? Math.round((confidenceSum / frames) * 100) : 0,
    ...(hasStops && !stopped ? { stops } : {}),
    warning: warnings.join('；'),
    cancelled: stopped,
  };
}

/** What the panel says after a run that found nothing, or after one whose track was stored. */
export function effectRegionRunMessage(answer: EffectRegionRunAnswer): string {
  if (answer.samples.length === 0) return answer.cancelled ? '已停止，沒有追到東西。' : '沒有追到東西：把框縮小、貼緊要遮的東西再試一次。';
  return (
    (answer.cancelled ? '已停止，保留追到的部分。' : '追蹤完成。') +
    (answer.stops ? '遇到換鏡頭的地方停住。' : '') +
    (answer.averageConfidencePercent < 60 ? '可信度偏低：可以把框貼緊一點再追一次。' : '')
  );
}
