// Shot review: which stretches of local video lie under a caption (or the whole timeline), the hard
// cuts the core finds in them mapped back to timeline frames as candidates, the user's keep / ignore
// decisions, and the plan of yellow markers the kept candidates become. Nothing here cuts clips.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import { assetFilePath } from '../../../../project/ui/model/mediaPaths.ts';
import type { Marker } from '../../../../project/ui/model/markers.ts';
import { isTrackPlaying } from '../../../../project/ui/model/tracks.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

export interface ShotReviewSpan {
  readonly id: string;
  readonly clipId: string;
  readonly assetId: string;
  readonly assetName: string;
  readonly sourcePath: string;
  readonly startSeconds: number;
  readonly durationSeconds: number;
  readonly projectFps: number;
  readonly sourceStartFrame: number;
  readonly clipSourceInFrame: number;
  readonly clipSourceOutFrame: number;
  readonly clipTimelineStartFrame: number;
  readonly clipTimelineDurationFrames: number;
  readonly overlapStartFrame: number;
  readonly overlapEndFrame: number;
}

export type ReviewDecision = 'pending' | 'kept' | 'ignored';

export interface ShotReviewFrame {
  readonly role: 'previous' | 'current' | 'next';
  readonly label: string;
  readonly timelineFrame: number;
  readonly sourceSeconds: number;
  readonly previewUrl?: string;
  readonly decodedPtsSeconds?: number;
  readonly reused?: boolean;
}

export interface ShotBoundaryCandidate {
  readonly id: string;
  readonly clipId: string;
  readonly assetId: string;
  readonly assetName: string;
  readonly sourcePath: string;
  readonly frame: number;
  readonly score: number;
  readonly reviewDecision: ReviewDecision;
  readonly reviewFrames: readonly ShotReviewFrame[];
}

export interface ShotBoundaryPoint {
  readonly timeSeconds: number;
  readonly score: number;
}

/** What `analyze_shot_boundaries` answers. */
export interface ShotBoundaryAnalysisResult {
  readonly boundaries: readonly ShotBoundaryPoint[];
  readonly threshold: number;
  readonly analyzedDurationSeconds: number;
  readonly analysisWidth: number;
  readonly warning: string | null;
}

export interface ShotMarkerAddition {
  readonly boundaryId: string;
  readonly frame: number;
  readonly assetName: string;
  readonly score: number;
  readonly label: '剪接候選';
  readonly note: string;
  readonly color: 'yellow';
}

export interface ShotMarkerPlan {
  readonly keptCount: number;
  readonly additions: readonly ShotMarkerAddition[];
  readonly skippedExisting: readonly ShotBoundaryCandidate[];
  readonly skippedDuplicateCandidates: readonly ShotBoundaryCandidate[];
}

export const REVIEW_DECISION_LABELS: Readonly<Record<ReviewDecision, string>> = { kept: '已保留', ignored: '已忽略', pending: '待確認' };

export function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

interface TimingClip {
  readonly timelineStartFrame: number;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly speed?: unknown;
}

function sourceFrameAt(sourceIn: number, sourceOut: number, timelineStart: number, length: number, frame: number): number {
  const n = Math.max(1, length);
  return sourceIn + Math.round((Math.min(n, Math.max(0, frame - timelineStart)) / n) * Math.max(1, sourceOut - sourceIn));
}

export function clipSourceFrameAt(clip: TimingClip, frame: number): number {
  return sourceFrameAt(clip.sourceInFrame, clip.sourceOutFrame, clip.timelineStartFrame, clipPlacedFrames({ id: '', trackId: '', ...clip }), frame);
}

export function spanSourceFrameAt(span: ShotReviewSpan, frame: number): number {
  return sourceFrameAt(span.clipSourceInFrame, span.clipSourceOutFrame, span.clipTimelineStartFrame, span.clipTimelineDurationFrames, frame);
}

export interface ShotReviewProject {
  readonly fps?: unknown;
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
}

/** The stretches of local video under a caption clip, by overlap start then clip id. */
export function buildShotReviewSpans({ captionClip, project }: { readonly captionClip: TimingClip; readonly project: ShotReviewProject }): readonly ShotReviewSpan[] {
  const fps = Math.max(1, numberOr(project.fps, 30));
  const s = Math.max(0, Math.round(captionClip.timelineStartFrame));
  const e = s + clipPlacedFrames({ id: '', trackId: '', ...captionClip });
  const activeVideo = new Set(project.tracks.filter((track) => track.type === 'video' && isTrackPlaying(track, project.tracks)).map((track) => track.id));
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const spans: ShotReviewSpan[] = [];
  for (const clip of project.clips) {
    if (!activeVideo.has(clip.trackId)) continue;
    const asset = assets.get(clip.assetId);
    if (!asset || asset.type !== 'video') continue;
    const sourcePath = assetFilePath(asset, project.projectRootPath);
    if (!sourcePath?.startsWith('/')) continue;
    const length = clipPlacedFrames(clip);
    const h = Math.max(0, Math.round(clip.timelineStartFrame));
    const from = Math.max(s, h);
    const to = Math.min(e, h + length);
    if (to - from < 2) continue;
    const b = clipSourceFrameAt(clip, from);
    const v = clipSourceFrameAt(clip, to);
    if (v - b < 2) continue;
    spans.push({
      id: `${clip.id}:${from}-${to}`,
      clipId: clip.id,
      assetId: asset.id,
      assetName: typeof asset.name === 'string' ? asset.name : asset.id,
      sourcePath,
      startSeconds: b / fps,
      durationSeconds: (v - b) / fps,
      projectFps: fps,
      sourceStartFrame: b,
      clipSourceInFrame: clip.sourceInFrame,
      clipSourceOutFrame: clip.sourceOutFrame,
      clipTimelineStartFrame: clip.timelineStartFrame,
      clipTimelineDurationFrames: length,
      overlapStartFrame: from,
      overlapEndFrame: to,
    });
  }
  return spans.sort((a, b) => a.overlapStartFrame - b.overlapStartFrame || a.clipId.localeCompare(b.clipId));
}

const FRAME_ROLES = [
  ['previous', '前一格', -1],
  ['current', '切換格', 0],
  ['next', '後一格', 1],
] as const;

export function reviewFramesFor(span: ShotReviewSpan, frame: number): readonly ShotReviewFrame[] {
  const lo = Math.max(span.overlapStartFrame, span.clipTimelineStartFrame);
  const hi = Math.min(span.overlapEndFrame - 1, span.clipTimelineStartFrame + span.clipTimelineDurationFrames - 1);
  return FRAME_ROLES.map(([role, label, delta]) => {
    const timelineFrame = Math.min(hi, Math.max(lo, frame + delta));
    return { role, label, timelineFrame, sourceSeconds: spanSourceFrameAt(span, timelineFrame) / span.projectFps };
  });
}

/** For each frame the candidate with the highest score (the first on ties), by frame. */
export function mergeCandidatesByFrame(candidates: readonly ShotBoundaryCandidate[]): readonly ShotBoundaryCandidate[] {
  const byFrame = new Map<number, ShotBoundaryCandidate>();
  for (const candidate of candidates) {
    const held = byFrame.get(candidate.frame);
    if (!held || candidate.score > held.score) byFrame.set(candidate.frame, candidate);
  }
  return [...byFrame.values()].sort((a, b) => a.frame - b.frame);
}

export function candidatesFromShotResult(span: ShotReviewSpan, result: Pick<ShotBoundaryAnalysisResult, 'boundaries'>): readonly ShotBoundaryCandidate[] {
  const n = Math.max(1, span.clipSourceOutFrame - span.clipSourceInFrame);
  const found: ShotBoundaryCandidate[] = [];
  for (const boundary of result.boundaries) {
    const fraction = (span.sourceStartFrame + numberOr(boundary.timeSeconds, 0) * span.projectFps - span.clipSourceInFrame) / n;
    const frame = span.clipTimelineStartFrame + Math.round(fraction * span.clipTimelineDurationFrames);
    if (!(span.overlapStartFrame < frame && frame < span.overlapEndFrame)) continue;
    found.push({
      id: `${span.clipId}:${frame}`,
      clipId: span.clipId,
      assetId: span.assetId,
      assetName: span.assetName,
      sourcePath: span.sourcePath,
      frame,
      score: Math.min(100, Math.max(0, numberOr(boundary.score, 0))),
      reviewDecision: 'pending',
      reviewFrames: reviewFramesFor(span, frame),
    });
  }
  return mergeCandidatesByFrame(found);
}

export function setReviewDecision(candidates: readonly ShotBoundaryCandidate[], id: string, decision: ReviewDecision): readonly ShotBoundaryCandidate[] {
  return candidates.map((candidate) => (candidate.id === id ? { ...candidate, reviewDecision: decision } : candidate));
}

export function withoutIgnored(candidates: readonly ShotBoundaryCandidate[]): readonly ShotBoundaryCandidate[] {
  return candidates.filter((candidate) => candidate.reviewDecision !== 'ignored');
}

export function countReviewDecisions(candidates: readonly ShotBoundaryCandidate[]): Record<ReviewDecision, number> {
  const counts = { pending: 0, kept: 0, ignored: 0 };
  for (const candidate of candidates) counts[candidate.reviewDecision] += 1;
  return counts;
}

export function planShotMarkers(candidates: readonly ShotBoundaryCandidate[], markers: readonly unknown[]): ShotMarkerPlan {
  const kept = candidates.filter((candidate) => candidate.reviewDecision === 'kept').sort((a, b) => a.frame - b.frame || b.score - a.score);
  const frames = markers.map((marker) => (typeof marker === 'object' && marker !== null ? numberOr((marker as Pick<Marker, 'frame'>).frame, Number.NaN) : Number.NaN));
  const existing = new Set(frames.filter((frame) => Number.isFinite(frame)).map((frame) => Math.max(0, Math.round(frame))));
  const taken = new Set<number>();
  const additions: ShotMarkerAddition[] = [];
  const skippedExisting: ShotBoundaryCandidate[] = [];
  const skippedDuplicateCandidates: ShotBoundaryCandidate[] = [];
  for (const candidate of kept) {
    const frame = Math.max(0, Math.round(candidate.frame));
    if (existing.has(frame)) skippedExisting.push(candidate);
    else if (taken.has(frame)) skippedDuplicateCandidates.push(candidate);
    else {
      taken.add(frame);
      additions.push({
        boundaryId: candidate.id,
        frame,
        assetName: candidate.assetName,
        score: candidate.score,
        label: '剪接候選',
        note: `${candidate.assetName}｜畫面變化 ${Math.round(candidate.score)} 分｜人工複查：已保留`,
        color: 'yellow',
      });
    }
  }
  return { keptCount: kept.length, additions, skippedExisting, skippedDuplicateCandidates };
}

/** Spans cut for the whole-timeline action: longer than 56 s, a piece every 55 s of at most 55.5 s. */
export function splitLongSpans(spans: readonly ShotReviewSpan[]): readonly ShotReviewSpan[] {
  return spans.flatMap((span) => {
    if (span.durationSeconds <= 56) return [span];
    const pieces: ShotReviewSpan[] = [];
    for (let offset = 0; offset < span.durationSeconds; offset += 55) {
      pieces.push({
        ...span,
        id: `${span.id}@${offset}`,
        startSeconds: span.startSeconds + offset,
        sourceStartFrame: span.sourceStartFrame + offset * span.projectFps,
        durationSeconds: Math.min(55.5, span.durationSeconds - offset),
      });
    }
    return pieces;
  });
}
