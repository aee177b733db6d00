// The one-click tracking job behind a sticker's "開始追蹤": find the scene cuts inside the owner's
// range, then follow the framed box forward from the range's start up to the first cut (or the
// range's end), position only. Also the check that a tracked clip has moved or grown since it was
// tracked, and the reset that drops its tracked points while keeping its box and target.
import { isFiniteNumber } from '../../model/records.ts';
import type { TextTracking, TrackingPoint, TrackingRegion } from '../../model/textTracking.ts';
import { clampOwnerRange, mergeTrackingRun, splitSegmentsAtCuts, type TrackingCuts, type TrackingDomains } from './trackingPlan.ts';
import { readSegmentAnswer, requestSegment, segmentRequest, tallySegment, type RunTally, type TrackingRunDeps, type TrackingRunTarget } from './trackingRun.ts';

export type OneClickPhase = 'cuts' | 'analyze';

export interface OneClickInput {
  readonly target: TrackingRunTarget;
  readonly region: TrackingRegion;
  readonly ownerRange: { readonly startFrameOffset: number; readonly endFrameOffset: number };
}

export interface OneClickResult {
  readonly points: readonly TrackingPoint[];
  readonly analyzedFrames: number;
  readonly averageConfidencePercent: number;
  readonly cuts: TrackingCuts;
  readonly warning?: string;
  readonly cancelled: boolean;
  readonly nothingToTrack: boolean;
}

export interface OneClickDeps extends TrackingRunDeps {
  /** Cancels a running tracker request. */
  readonly cancel: (requestId: string) => Promise<unknown>;
  /** How long the scene-cut lookup may take before the run goes on without cuts (ms). */
  readonly sceneCutTimeoutMs?: number;
}

const POSITION_ONLY: TrackingDomains = { position: true, scale: false, rotation: false, perspective: false };
const ANALYSIS_FPS = 8;

function withinTime<T>(promise: Promise<T>, ms: number, fallback: T): Promise<T> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(fallback), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      () => {
        clearTimeout(timer);
        resolve(fallback);
      },
    );
  });
}

/** Starts a run; `cancel` stops it after the running request, which it asks the tracker to cancel. */
export function runOneClickTracking(
  input: OneClickInput,
  onProgress: (fraction: number) => void,
  deps: OneClickDeps,
  onPhase: (phase: OneClickPhase) => void = () => undefined,
): { readonly promise: Promise<OneClickResult>; readonly cancel: () => void } {
  const state: { cancelled: boolean; requestId?: string } = { cancelled: false };
  const cancel = () => {
    if (state.cancelled) return;
    state.cancelled = true;
    if (state.requestId) void deps.cancel(state.requestId).catch(() => undefined);
  };
  const promise = (async (): Promise<OneClickResult> => {
    const { target, region } = input;
    const duration = Math.max(1, Math.round(target.timelineDurationFrames));
    const range = clampOwnerRange(input.ownerRange, duration);
    const empty = { points: [], analyzedFrames: 0, averageConfidencePercent: 0, cuts: {}, cancelled: false };
    if (range.endFrameOffset <= range.startFrameOffset) return { ...empty, nothingToTrack: true };
    onPhase('cuts');
    const cutFrames = await withinTime(deps.sceneCuts(target, range), deps.sceneCutTimeoutMs ?? 8000, [] as number[]);
    const split = splitSegmentsAtCuts([{ direction: 'forward', ...range }], cutFrames);
    const ranPastTarget = Math.round(input.ownerRange.endFrameOffset) > duration - 1;
    const cuts: TrackingCuts =
      split.forwardCut !== undefined
        ? { forward: { frameOffset: split.forwardCut, reason: 'scene' } }
        : ranPastTarget
          ? { forward: { frameOffset: duration, reason: 'edit' } }
          : {};
    onPhase('analyze');
    let points: readonly TrackingPoint[] = [];
    const tally: RunTally = { frames: 0, confidenceSum: 0, warnings: [] };
    let cancelledByTracker = false;
    for (const [index, segment] of split.segments.entries()) {
      if (state.cancelled) break;
      let answer: unknown;
      try {
        answer = await requestSegment(
          deps,
          index,
          split.segments.length,
          {
            onRequest: (id) => {
              state.requestId = id;
            },
            onProgress,
          },
          (requestId) => segmentRequest(requestId, target, segment, POSITION_ONLY, region, ANALYSIS_FPS),
        );
      } catch (error) {
        if (state.cancelled) break;
        throw error;
      }
      const read = readSegmentAnswer(answer, segment);
      points = mergeTrackingRun(points, read.points, read.first, read.last, POSITION_ONLY);
      tallySegment(tally, read);
      if (read.cancelled) {
        cancelledByTracker = true;
        break;
      }
    }
    onProgress(1);
    const cancelled = state.cancelled || cancelledByTracker;
    return {
      points,
      analyzedFrames: tally.frames,
      averageConfidencePercent: tally.frames > 0 ? Math.round((tally.confidenceSum / tally.frames) * 100) : 0,
      cuts: cancelled ? {} : cuts,
      ...(tally.warnings.length > 0 ? { warning: tally.warnings.join('；') } : {}),
      cancelled,
      nothingToTrack: false,
    };
  })();
  return { promise, cancel };
}

export interface TrackingStaleness {
  readonly trackedStartFrame: number;
  readonly currentStartFrame: number;
  readonly startMoved: boolean;
  readonly endUncovered: boolean;
}

interface StalenessClip {
  readonly timelineStartFrame: number;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly speed?: unknown;
  readonly timelineDurationFrames?: unknown;
  readonly textTracking?: unknown;
}

/** The frames a clip lasts: its stored timeline length, else its source span over its speed; at least 1. */
export function ownerLengthFrames(clip: StalenessClip): number {
  const speed = isFiniteNumber(clip.speed) && clip.speed > 0 ? clip.speed : 1;
  const length = isFiniteNumber(clip.timelineDurationFrames) ? clip.timelineDurationFrames : (clip.sourceOutFrame - clip.sourceInFrame) / speed;
  return Math.max(1, Math.round(length));
}

/**
 * Whether a clip tracked in pixel mode has moved more than a frame from where its tracking starts,
 * or now ends more than 15 frames past its last tracked point; nothing when neither holds.
 */
export function trackingStaleness(
  clip: StalenessClip,
  project: { readonly clips: readonly { readonly id: string; readonly timelineStartFrame: number }[] },
): TrackingStaleness | undefined {
  const tracking = clip.textTracking as TextTracking | undefined;
  if (!tracking || tracking.enabled !== true || tracking.mode !== 'pixel' || !Array.isArray(tracking.points) || tracking.points.length === 0) return undefined;
  const target = project.clips.find((candidate) => candidate.id === tracking.targetClipId);
  if (!target) return undefined;
  const offsets = tracking.points.map((point) => point.frameOffset).filter(isFiniteNumber);
  if (offsets.length === 0) return undefined;
  const first = Math.min(...offsets);
  const last = Math.max(...offsets);
  const ownerOffset = clip.timelineStartFrame - target.timelineStartFrame;
  const startMoved = Math.abs(ownerOffset - first) > 1;
  const endUncovered = ownerOffset + ownerLengthFrames(clip) - 1 > last + 15;
  if (!startMoved && !endUncovered) return undefined;
  return { trackedStartFrame: target.timelineStartFrame + first, currentStartFrame: clip.timelineStartFrame, startMoved, endUncovered };
}

/** The clip with its tracking's points and corrections emptied; box, target and settings stay. */
export function resetTrackingPoints<C extends { readonly textTracking?: unknown }>(clip: C): C {
  const tracking = clip.textTracking as TextTracking | undefined;
  if (!tracking || typeof tracking !== 'object') return clip;
  return { ...clip, textTracking: { ...tracking, points: [], corrections: [] } };
}
