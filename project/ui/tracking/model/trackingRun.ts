// One run of the tracking controls: plan the stretches from the anchor frame, stop them at scene
// cuts and at the ends of the owner's range, send one tracking request per stretch with progress,
// fold every answer into the stored samples, and say what happened. The core's commands and the
// service come in as `TrackingRunDeps`, so tests drive a run without either.
import { formatTimecode } from '../../model/timeDisplay.ts';
import type { TrackingPoint, TrackingRegion } from '../../model/textTracking.ts';
import { isFiniteNumber, isRecord } from '../../model/records.ts';
import type { CornerQuad } from './trackedPath.ts';
import {
  clampClipFrame,
  clampOwnerRange,
  intersectSegments,
  mergeTrackingRun,
  planTrackingSegments,
  rebaseTrackingSamples,
  segmentSourceRange,
  splitSegmentsAtCuts,
  type TrackingCuts,
  type TrackingDomains,
  type TrackingMode,
  type TrackingSegment,
  type TrackingSource,
} from './trackingPlan.ts';

export const TRACKING_MODE_LABELS: Readonly<Record<TrackingMode, string>> = {
  backwardFrame: '後退一格',
  bidirectional: '前後追蹤',
  forwardFrame: '前進一格',
  backward: '向後追蹤',
  forward: '向前追蹤',
};

/** The clip a run follows something in. */
export interface TrackingRunTarget extends TrackingSource {
  readonly assetId: string;
  readonly sourcePath: string;
  readonly timelineStartFrame?: number;
}

export interface TrackingRunDeps {
  readonly analyze: (request: Record<string, unknown>) => Promise<unknown>;
  readonly subscribe: (requestId: string, onProgress: (progress: number) => void) => () => void;
  readonly sceneCuts: (target: TrackingRunTarget, range: { startFrameOffset: number; endFrameOffset: number }) => Promise<number[]>;
  readonly newId: (segmentIndex: number) => string;
}

export interface TrackingRunInput {
  readonly mode: TrackingMode;
  readonly target: TrackingRunTarget;
  readonly domains: TrackingDomains;
  /** The region framed now, and the one the stored samples are measured against. */
  readonly region: TrackingRegion;
  readonly baseRegion: TrackingRegion;
  readonly cornerPin?: CornerQuad;
  readonly points: readonly TrackingPoint[];
  /** The turn the user reads as "no turn" for this run (the rotation shown at the anchor). */
  readonly rotationBase: number;
  readonly currentFrameOffset: number;
  readonly projectFps: number;
  readonly ownerRange?: { readonly startFrameOffset: number; readonly endFrameOffset: number };
  readonly startAtOwnerStart?: boolean;
  /** Progress of the whole run, 0..1. */
  readonly onProgress?: (fraction: number) => void;
  /** The id of the request running now, so a stop can name it. */
  readonly onRequest?: (requestId: string) => void;
  /** Whether the user pressed stop. */
  readonly stopped?: () => boolean;
}

export interface TrackingRunOutcome {
  /** What to store, when anything changed. */
  readonly change?: { readonly region: TrackingRegion; readonly points: readonly TrackingPoint[]; readonly cuts?: TrackingCuts };
  readonly message?: string;
  readonly error?: string;
}

/** Whether the target can be tracked at all. */
export function isRunnableTarget(target: TrackingRunTarget | undefined, domains: TrackingDomains): boolean {
  if (!target || target.assetId === '' || !target.sourcePath.startsWith('/')) return false;
  if (!isFiniteNumber(target.sourceInFrame) || !isFiniteNumber(target.sourceOutFrame)) return false;
  if (!isFiniteNumber(target.sourceFps) || target.sourceFps === 0 || !(target.timelineDurationFrames > 0)) return false;
  return domains.position || domains.scale || domains.rotation || domains.perspective;
}

/** The frame a run starts from. */
export function trackingAnchor(input: Pick<TrackingRunInput, 'target' | 'currentFrameOffset' | 'ownerRange' | 'startAtOwnerStart' | 'points'>): number {
  const duration = Math.max(1, Math.round(input.target.timelineDurationFrames));
  const range = clampOwnerRange(input.ownerRange, duration);
  if (input.startAtOwnerStart && input.ownerRange && input.points.length === 0) return range.startFrameOffset;
  return Math.min(range.endFrameOffset, Math.max(range.startFrameOffset, clampClipFrame(input.currentFrameOffset, duration)));
}

function stopMessage(cuts: TrackingCuts, target: TrackingRunTarget, fps: number): string {
  const start = target.timelineStartFrame ?? 0;
  const parts: string[] = [];
  const reason = (stop: { reason: 'scene' | 'edit' }) => (stop.reason === 'scene' ? '偵測到換鏡頭' : '到剪接點');
  if (cuts.forward) parts.push(`${reason(cuts.forward)}，往後追到 ${formatTimecode(start + cuts.forward.frameOffset, fps)} 為止`);
  if (cuts.backward) parts.push(`${reason(cuts.backward)}，往前追到 ${formatTimecode(start + cuts.backward.frameOffset, fps)} 為止`);
  return parts.join('；');
}

/** The request of one stretch of a run. */
export function segmentRequest(
  requestId: string,
  target: TrackingRunTarget,
  segment: TrackingSegment,
  domains: TrackingDomains,
  region: TrackingRegion,
  analysisFps: number,
  cornerPin?: CornerQuad,
): Record<string, unknown> {
  return {
    requestId,
    sourcePath: target.sourcePath,
    ...segmentSourceRange(target, segment),
    sourceFps: target.sourceFps,
    timelineDurationFrames: Math.max(1, Math.round(target.timelineDurationFrames)),
    timelineStartFrameOffset: segment.startFrameOffset,
    timelineEndFrameOffset: segment.endFrameOffset,
    direction: segment.direction,
    trackPosition: domains.position,
    trackScale: domains.scale,
    trackRotation: domains.rotation,
    trackPerspective: domains.perspective,
    ...(domains.perspective && cornerPin ? { initialCornerPin: cornerPin } : {}),
    region,
    analysisFps,
    searchRadius: 28,
  };
}

/**
 * Sends stretch `index` of `count` with a new request id, reporting its progress as part of the
 * whole run; the progress subscription ends with the answer.
 */
export async function requestSegment(
  deps: TrackingRunDeps,
  index: number,
  count: number,
  hooks: { readonly onRequest?: (requestId: string) => void; readonly onProgress?: (fraction: number) => void },
  request: (requestId: string) => Record<string, unknown>,
): Promise<unknown> {
  const requestId = deps.newId(index);
  hooks.onRequest?.(requestId);
  hooks.onProgress?.(index / count);
  const unsubscribe = deps.subscribe(requestId, (progress) => hooks.onProgress?.((index + progress) / count));
  try {
    return await deps.analyze(request(requestId));
  } finally {
    unsubscribe();
  }
}

/** The frames analysed by a run so far, their summed confidence and the distinct warnings. */
export interface RunTally {
  frames: number;
  confidenceSum: number;
  readonly warnings: string[];
}

/** Adds one answer to a run's tally. */
export function tallySegment(tally: RunTally, read: ReturnType<typeof readSegmentAnswer>): void {
  tally.frames += read.analysed;
  tally.confidenceSum += read.confidenceSum;
  if (read.warning && !tally.warnings.includes(read.warning)) tally.warnings.push(read.warning);
}

/** What one answer brings to a run: its samples, the frames they cover, how many were analysed and how sure they are. */
export function readSegmentAnswer(
  answer: unknown,
  segment: TrackingSegment,
): { points: TrackingPoint[]; first: number; last: number; analysed: number; confidenceSum: number; warning?: string; cancelled: boolean } {
  const record = isRecord(answer) ? answer : {};
  const points = Array.isArray(record.points) ? (record.points.filter(isRecord) as TrackingPoint[]) : [];
  const analysed = isFiniteNumber(record.analyzedFrames) ? record.analyzedFrames : points.length;
  return {
    points,
    first: isFiniteNumber(record.startFrameOffset) ? record.startFrameOffset : segment.startFrameOffset,
    last: isFiniteNumber(record.endFrameOffset) ? record.endFrameOffset : segment.endFrameOffset,
    analysed,
    confidenceSum: (isFiniteNumber(record.averageConfidence) ? record.averageConfidence : 0) * analysed,
    ...(typeof record.warning === 'string' && record.warning !== '' ? { warning: record.warning } : {}),
    cancelled: record.cancelled === true,
  };
}

const errorText = (error: unknown): string => (error instanceof Error ? error.message : typeof error === 'string' ? error : String(error));

export async function runPixelTracking(input: TrackingRunInput, deps: TrackingRunDeps): Promise<TrackingRunOutcome> {
  const { mode, target, domains } = input;
  const duration = Math.max(1, Math.round(target.timelineDurationFrames));
  const range = clampOwnerRange(input.ownerRange, duration);
  const anchor = trackingAnchor(input);
  const planned = intersectSegments(planTrackingSegments(mode, anchor, duration), range);
  const singleStep = mode === 'backwardFrame' || mode === 'forwardFrame';
  let cutFrames: number[] = [];
  if (!singleStep && planned.length > 0) {
    const low = Math.min(...planned.map((segment) => segment.startFrameOffset));
    const high = Math.max(...planned.map((segment) => segment.endFrameOffset));
    cutFrames = await deps.sceneCuts(target, { startFrameOffset: low, endFrameOffset: high }).catch(() => []);
  }
  const split = splitSegmentsAtCuts(planned, cutFrames);
  const owner = input.ownerRange;
  const longMode = !singleStep;
  const cuts: { forward?: TrackingCuts['forward']; backward?: TrackingCuts['backward'] } = {};
  if (split.forwardCut !== undefined) cuts.forward = { frameOffset: split.forwardCut, reason: 'scene' };
  else if (longMode && owner && planned.some((s) => s.direction === 'forward' && s.endFrameOffset >= range.endFrameOffset) && owner.endFrameOffset > range.endFrameOffset)
    cuts.forward = { frameOffset: range.endFrameOffset + 1, reason: 'edit' };
  if (split.backwardCut !== undefined) cuts.backward = { frameOffset: split.backwardCut, reason: 'scene' };
  else if (
    longMode &&
    owner &&
    planned.some((s) => s.direction === 'backward' && s.startFrameOffset <= range.startFrameOffset) &&
    owner.startFrameOffset < range.startFrameOffset
  )
    cuts.backward = { frameOffset: range.startFrameOffset, reason: 'edit' };
  const hasStops = cuts.forward !== undefined || cuts.backward !== undefined;
  const fresh = input.points.length === 0;
  const base = fresh ? input.region : input.baseRegion;

  if (split.segments.length === 0) {
    if (!hasStops) return {};
    return { change: { region: base, points: input.points, cuts }, message: stopMessage(cuts, target, input.projectFps) };
  }

  let points = input.points;
  const tally: RunTally = { frames: 0, confidenceSum: 0, warnings: [] };
  const count = split.segments.length;
  for (const [index, segment] of split.segments.entries()) {
    if (input.stopped?.()) break;
    let answer: unknown;
    try {
      answer = await requestSegment(deps, index, count, input, (requestId) =>
        segmentRequest(requestId, target, segment, domains, input.region, singleStep ? Math.min(60, Math.max(8, target.sourceFps)) : 8, input.cornerPin),
      );
    } catch (error) {
      if (input.stopped?.()) return { message: '已停止追蹤，沒有新增追蹤點。' };
      return { error: errorText(error) };
    }
    const read = readSegmentAnswer(answer, segment);
    const incoming = rebaseTrackingSamples(read.points, input.region, base, fresh ? 0 : input.rotationBase);
    points = mergeTrackingRun(points, incoming, read.first, read.last, domains);
    tallySegment(tally, read);
    if (read.cancelled) break;
  }
  input.onProgress?.(1);

  const { frames, confidenceSum, warnings } = tally;
  const stopped = input.stopped?.() ?? false;
  const average = frames > 0 ? Math.round((confidenceSum / frames) * 100) : 0;
  const warningText = warnings.length > 0 ? `：${warnings.join('；')}` : '';
  const applyStops = hasStops && !stopped;
  const change = frames > 0 || applyStops ? { region: base, points, ...(applyStops ? { cuts } : {}) } : undefined;
  if (stopped) {
    const kept = frames > 0 ? `，保留 ${frames} 個完成的分析點，平均可信度 ${average}%` : '，沒有新增追蹤點';
    return { ...(change ? { change } : {}), message: `已停止追蹤${kept}${warningText}` };
  }
  const stops = applyStops ? `。${stopMessage(cuts, target, input.projectFps)}` : '';
  return { ...(change ? { change } : {}), message: `已${TRACKING_MODE_LABELS[mode]}，更新 ${frames} 個分析點，平均可信度 ${average}%${warningText}${stops}` };
}
