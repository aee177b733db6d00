// A sticker following something in the video beneath it: which clips it may follow (nearest track
// below first), the box it starts with, the tracking value a run stores, the trim at a cut the run
// stopped at, and the texts of the section.
import { isStickerAsset, type Asset } from '../../../../project/ui/model/assets.ts';
import { canvasSizeForStyleGuide, type StyleGuideCanvas } from '../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { baseTransform } from '../../../../project/ui/model/keyframes.ts';
import { isFiniteNumber } from '../../../../project/ui/model/records.ts';
import { normalizeTextTracking, type TextTracking, type TrackingPoint, type TrackingRegion } from '../../../../project/ui/model/textTracking.ts';
import { formatTimecode } from '../../../../project/ui/model/timeDisplay.ts';
import { ownerLengthFrames, type OneClickResult } from '../../../../project/ui/tracking/model/oneClickTracking.ts';
import type { TrackingCuts } from '../../../../project/ui/tracking/model/trackingPlan.ts';
import { trackingTargetsFor, type TrackingTargetCandidate } from '../../../../project/ui/tracking/model/trackingTargets.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

export interface FollowProject {
  readonly fps?: unknown;
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
  readonly projectRootPath?: unknown;
  readonly styleGuide?: StyleGuideCanvas;
}

export const NO_FOLLOW_TARGETS = '貼紙下面沒有可以追蹤的影片。把貼紙放在影片上方，或到「進階」自己選。';

/** The sticker's length on the timeline. */
export const stickerLength = ownerLengthFrames;

/** The number in a track id (v3 → 3); 99 for one without digits. */
export function trackNumber(trackId: string): number {
  const digits = trackId.replace(/\D+/gu, '');
  return digits === '' ? 99 : Number(digits);
}

/** Whether the tracker can run on a target: a local video with an asset and a usable frame rate. */
export function isTrackableTarget(target: TrackingTargetCandidate): boolean {
  return target.supportsPixelTracking && target.assetId !== '' && target.sourcePath.startsWith('/') && isFiniteNumber(target.sourceFps) && target.sourceFps !== 0;
}

function coversStart(target: TrackingTargetCandidate, start: number): boolean {
  return target.timelineStartFrame <= start && start < target.timelineStartFrame + Math.max(1, target.timelineDurationFrames);
}

export interface FollowTargets {
  /** Every clip the sticker may follow (the detailed panel's list). */
  readonly all: readonly TrackingTargetCandidate[];
  /** The drop-down: trackable clips under the sticker's first frame, nearest track below first. */
  readonly candidates: readonly TrackingTargetCandidate[];
  readonly defaultTarget: TrackingTargetCandidate | undefined;
  /** The trackable clip on the lowest track under the sticker's first frame. */
  readonly suggested: TrackingTargetCandidate | undefined;
}

export function followTargets(project: FollowProject, sticker: Clip): FollowTargets {
  const all = trackingTargetsFor(project, sticker.id);
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const exists = (target: TrackingTargetCandidate) => project.clips.some((clip) => clip.id === target.id);
  const start = sticker.timelineStartFrame;
  const under = all.filter((target) => isTrackableTarget(target) && coversStart(target, start) && exists(target));
  const own = trackNumber(sticker.trackId);
  const below = under.filter((target) => trackNumber(target.trackId) < own).sort((a, b) => trackNumber(b.trackId) - trackNumber(a.trackId));
  const above = under.filter((target) => trackNumber(target.trackId) >= own).sort((a, b) => trackNumber(a.trackId) - trackNumber(b.trackId));
  const listed = [...below, ...above].filter((target) => !isStickerAsset(assets.get(target.assetId)));
  const current = all.find((target) => target.id === normalizeTextTracking(sticker.textTracking).targetClipId);
  const defaultTarget = current?.supportsPixelTracking ? current : listed[0];
  const candidates = defaultTarget && !listed.includes(defaultTarget) ? [defaultTarget, ...listed] : listed;
  const suggested = [...under].sort((a, b) => trackNumber(a.trackId) - trackNumber(b.trackId))[0];
  return { all, candidates, defaultTarget, suggested };
}

const round2 = (value: number): number => Math.round(value * 100) / 100;
const clamp = (value: number, low: number, high: number): number => Math.min(high, Math.max(low, value));

/** The box a run starts with: the stored one of a tracked sticker, else the sticker's size and place on the canvas. */
export function defaultFollowBox(project: FollowProject, sticker: Clip, asset: Asset | undefined): TrackingRegion {
  const tracking = normalizeTextTracking(sticker.textTracking);
  if (sticker.textTracking !== undefined && tracking.mode === 'pixel' && tracking.points.length > 0) return tracking.region;
  const canvas = canvasSizeForStyleGuide(project.styleGuide);
  const transform = baseTransform(sticker);
  const side = (assetSide: unknown, canvasSide: number) => {
    const size = ((isFiniteNumber(assetSide) && assetSide > 0 ? assetSide : canvasSide) * transform.scale * 100) / canvasSide;
    return Number.isFinite(size) ? clamp(size, 14, 36) : 20;
  };
  const widthPercent = side(asset?.width, canvas.width);
  const heightPercent = side(asset?.height, canvas.height);
  return {
    centerXPercent: round2(clamp(50 + transform.xPercent, widthPercent / 2, 100 - widthPercent / 2)),
    centerYPercent: round2(clamp(50 + transform.yPercent, heightPercent / 2, 100 - heightPercent / 2)),
    widthPercent: round2(widthPercent),
    heightPercent: round2(heightPercent),
  };
}

/** A value as a sticker stores it: a first target chosen for linked motion tracks pixels; no perspective. */
export function stickerTrackingValue(previous: unknown, value: TextTracking): TextTracking {
  const before = normalizeTextTracking(previous);
  let next = value;
  if (before.targetClipId === '' && next.targetClipId !== '' && next.mode === 'transform') next = { ...next, mode: 'pixel' };
  if (next.followPerspective) next = { ...next, followPerspective: false, followPosition: true };
  return normalizeTextTracking(next);
}

/** The value a finished run stores: pixel tracking of the target from the new points, position only. */
export function trackedValue(previous: unknown, targetClipId: string, region: TrackingRegion, points: readonly TrackingPoint[]): TextTracking {
  const before = normalizeTextTracking(previous);
  const first = before.points.length === 0;
  return normalizeTextTracking({
    ...before,
    enabled: true,
    mode: 'pixel',
    targetClipId,
    region,
    points,
    corrections: [],
    followPosition: true,
    followScale: false,
    followRotation: false,
    followPerspective: false,
    ...(first ? { influence: 1, offsetX: 0, offsetY: 0 } : {}),
  });
}

export interface StoredFollow {
  readonly clip: Clip;
  /** Said when the sticker was trimmed at a cut. */
  readonly notice?: string;
}

/**
 * The sticker with its tracking value, trimmed at the cuts its target stops at: a forward cut inside
 * the sticker ends it there, a backward one starts it there. After a run every cut trims; from the
 * detailed panel only a cut no tracked point lies beyond.
 */
export function storeFollow(project: FollowProject, sticker: Clip, value: TextTracking, cuts: TrackingCuts | undefined, fromRun: boolean): StoredFollow {
  const tracking = stickerTrackingValue(sticker.textTracking, value);
  const target = project.clips.find((clip) => clip.id === tracking.targetClipId);
  let start = sticker.timelineStartFrame;
  let length = stickerLength(sticker);
  let sourceOut = sticker.sourceOutFrame;
  const changes: string[] = [];
  const reasons: string[] = [];
  const fps = isFiniteNumber(project.fps) && project.fps > 0 ? project.fps : 30;
  if (target && cuts) {
    const floor = sticker.sourceInFrame + 1;
    const backward = cuts.backward;
    if (backward && (fromRun || !tracking.points.some((point) => point.frameOffset < backward.frameOffset))) {
      const cutFrame = target.timelineStartFrame + backward.frameOffset;
      if (cutFrame > start && cutFrame < start + length) {
        const removed = cutFrame - start;
        start = cutFrame;
        length -= removed;
        sourceOut = Math.max(floor, sourceOut - removed);
        changes.push(`開頭移到 ${formatTimecode(cutFrame, fps)}`);
        reasons.push(backward.reason);
      }
    }
    const forward = cuts.forward;
    if (forward && (fromRun || !tracking.points.some((point) => point.frameOffset >= forward.frameOffset))) {
      const cutFrame = target.timelineStartFrame + forward.frameOffset;
      if (cutFrame > start && cutFrame < start + length) {
        const removed = start + length - cutFrame;
        length -= removed;
        sourceOut = Math.max(floor, sourceOut - removed);
        changes.push(`在 ${formatTimecode(cutFrame, fps)} 結束`);
        reasons.push(forward.reason);
      }
    }
  }
  const trimmed = changes.length > 0;
  const clip: Clip = trimmed
    ? { ...sticker, timelineStartFrame: start, timelineDurationFrames: length, sourceOutFrame: sourceOut, textTracking: tracking }
    : { ...sticker, textTracking: tracking };
  if (!trimmed) return { clip };
  const reason = reasons.includes('edit') ? '跨過剪接點' : '換鏡頭了';
  return { clip, notice: `${reason}，貼紙已${changes.join('、')}。` };
}

/** The line under the button after a run that tracked something. */
export function followSuccessLine(result: Pick<OneClickResult, 'cancelled' | 'averageConfidencePercent' | 'warning'>): string {
  const outcome = result.cancelled ? '已停止，保留追到的部分。' : '追蹤完成。';
  const advice = result.averageConfidencePercent < 60 ? '可信度偏低：可以把框貼緊一點再追一次。' : '';
  const warning = result.warning ? `（${result.warning}）` : '';
  return `${outcome}可信度 ${result.averageConfidencePercent}%。${advice}${warning}`;
}

/** The stale notice's first sentence. */
export function staleNoticeText(
  staleness: { readonly startMoved: boolean; readonly trackedStartFrame: number; readonly currentStartFrame: number },
  fps: number,
): string {
  return staleness.startMoved
    ? `貼紙移動過了：追蹤是從 ${formatTimecode(staleness.trackedStartFrame, fps)} 開始算的，現在貼紙從 ${formatTimecode(staleness.currentStartFrame, fps)} 開始。`
    : '貼紙拉長了：後面一段還沒有追蹤資料。';
}

/** The timing fields "恢復長度" puts back. */
export function stickerTiming(clip: Clip): Pick<Clip, 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame' | 'timelineDurationFrames'> {
  return {
    timelineStartFrame: clip.timelineStartFrame,
    sourceInFrame: clip.sourceInFrame,
    sourceOutFrame: clip.sourceOutFrame,
    ...(clip.timelineDurationFrames === undefined ? {} : { timelineDurationFrames: clip.timelineDurationFrames }),
  };
}
