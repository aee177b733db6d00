// The editor's caption review: for the selected caption, the readability check of the frame shown
// now, the audit that moves the playhead to each telling frame of the caption and back, and the
// shot-boundary analysis of the video under it whose kept candidates become yellow markers in one
// undo step. The grading itself is the monitor's; this sequences the requests, times them out and
// assembles the reports. Reports live here only and are never saved.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { makeMarker } from '../../../project/ui/model/markers.ts';
import type { ReadabilityReport } from '../../../pages/ui/readability/readability.ts';
import {
  buildShotReviewSpans,
  candidatesFromShotResult,
  mergeCandidatesByFrame,
  planShotMarkers,
  setReviewDecision,
  withoutIgnored,
  type ReviewDecision,
  type ShotBoundaryAnalysisResult,
  type ShotBoundaryCandidate,
  type ShotMarkerPlan,
  type ShotReviewSpan,
} from '../../../preview/ui/shots/model/shotReview.ts';
import type { ShotBoundaryReport } from '../../../preview/ui/shots/components/ShotBoundarySection/ShotBoundarySection.tsx';
import {
  planReadabilitySamples,
  summarizeReadabilityAudit,
  type AuditedSample,
  type ReadabilityAuditSummary,
  type ReadabilitySample,
} from './model/readabilitySamples.ts';

/** What the monitor is asked to grade: the frame it shows, for one caption. */
export interface ReadabilityRequest {
  readonly id: number;
  readonly clipId: string;
  /** The frame the audit moved the playhead to (audit samples only). */
  readonly targetFrame?: number;
}

/** The monitor's answer to a request. */
export type ReadabilityFrameReport =
  | { readonly requestId: number; readonly clipId: string; readonly frame?: number; readonly status: 'processing' }
  | { readonly requestId: number; readonly clipId: string; readonly frame?: number; readonly status: 'unavailable'; readonly message: string }
  | {
      readonly requestId: number;
      readonly clipId: string;
      readonly frame?: number;
      readonly status: 'ready';
      readonly analysis: ReadabilityReport;
      readonly sourceLabel: string;
    };

export type ReadabilityAuditReport =
  | {
      readonly auditId: number;
      readonly clipId: string;
      readonly status: 'processing';
      readonly completed: number;
      readonly total: number;
      readonly currentFrame?: number;
    }
  | { readonly auditId: number; readonly clipId: string; readonly status: 'ready'; readonly summary: ReadabilityAuditSummary }
  | { readonly auditId: number; readonly clipId: string; readonly status: 'unavailable'; readonly message: string };

export interface ShotMarkerPreview {
  readonly captionClipId: string;
  readonly plan: ShotMarkerPlan;
}

export interface CaptionReviewState {
  readonly report: ReadabilityFrameReport | null;
  readonly auditReport: ReadabilityAuditReport | null;
  readonly shotBoundaryReport: (ShotBoundaryReport & { readonly requestId: number }) | null;
  readonly markerPreview: ShotMarkerPreview | null;
  readonly auditRunning: boolean;
}

export interface CaptionReviewServices {
  document(): ProjectDocument;
  selectedClipId(): string;
  playheadFrame(): number;
  movePlayhead(frame: number): void;
  /** Hands a request to the monitor, which answers through `handleCaptionReadabilityReport`. */
  requestReadability(request: ReadabilityRequest): void;
  /** Runs `task` after the display has refreshed twice (two animation frames). */
  afterTwoRefreshes(task: () => void): void;
  setTimer(task: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  analyseShots(span: ShotReviewSpan): Promise<ShotBoundaryAnalysisResult>;
  /** Replaces the markers as one undo step. */
  commitMarkers(markers: readonly unknown[]): void;
  report(tone: 'success' | 'error', message: string): void;
  now(): Date;
}

export const SAMPLE_TIMEOUT_MS = 4000;
export const SAMPLE_TIMEOUT = '等待這個時間點的預覽影格逾時；可跳到該格人工確認。';
export const SAMPLE_NOT_DONE = '這個影格尚未完成。';
export const AUDIT_SELECTION_CHANGED = '字幕選取已改變，整段稽核已停止。';
export const AUDIT_NO_SAFE_SAMPLE = '這段字幕的代表影格都無法安全取樣；請人工播放確認。';
export const NO_LOCAL_VIDEO = '這段字幕下方沒有可用本機路徑分析的影片；圖片、純色與網路素材仍由代表影格人工確認。';
export const SHOT_ANALYSIS_FAILED = '影片剪接點分析失敗。';
export const SHOTS_CHANGED_BEFORE_PREVIEW = '剪接候選已變更，請重新分析後再預覽 marker。';
export const SHOTS_CHANGED_BEFORE_APPLY = '剪接候選已變更，請重新預覽 marker。';
export const NO_NEW_MARKERS = '沒有新 marker 可加入；同一影格原本的 marker 已保留。';
export const markersAdded = (count: number): string => `已加入 ${count} 個剪接候選 marker；可用一次 Undo 全部還原。`;

const assetTypeOf = (project: ProjectDocument, clip: Clip): string | undefined => project.assets.find((asset) => asset.id === clip.assetId)?.type;

/** A clip the caption tools work on: one with text, a text style or another text feature. */
export function isCaptionClip(clip: Clip, assetType: string | undefined): boolean {
  if (typeof clip.text === 'string' || clip.textStyle !== undefined || clip.dynamicCaption !== undefined) return true;
  if (clip.loopAnimation !== undefined || clip.advancedText !== undefined) return true;
  return clip.textTracking !== undefined && assetType !== 'video' && assetType !== 'image';
}

/** The selected clip when it is a caption. */
export function selectedCaption(project: ProjectDocument, selectedId: string): Clip | undefined {
  const clip = selectedId === '' ? undefined : project.clips.find((entry) => entry.id === selectedId);
  return clip && isCaptionClip(clip, assetTypeOf(project, clip)) ? clip : undefined;
}

/**
 * The clips the audit's cuts come from: every other clip without text over a video, a picture or a
 * solid colour. The sound of a video on a sound track is no picture: its edges (an L or J cut) are no
 * cut on screen.
 */
export function auditPictureClips(project: ProjectDocument, caption: Clip): readonly Clip[] {
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const soundTracks = new Set(project.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  return project.clips.filter((clip) => {
    if (clip.id === caption.id || soundTracks.has(clip.trackId)) return false;
    const asset = assets.get(clip.assetId);
    if (isCaptionClip(clip, asset?.type)) return false;
    const solid = asset?.solidColor !== undefined && asset.solidColor !== null && asset.solidColor !== '';
    return asset?.type === 'video' || asset?.type === 'image' || solid;
  });
}

const errorText = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : fallback);

export interface CaptionReview {
  getState(): CaptionReviewState;
  subscribe(listener: () => void): () => void;
  handleAnalyzeCaptionReadability(): void;
  handleCaptionReadabilityReport(report: ReadabilityFrameReport): void;
  handleAnalyzeCaptionReadabilityAudit(): Promise<void>;
  handleAnalyzeShotBoundaries(): Promise<void>;
  handleShotBoundaryReviewDecision(boundaryId: string, decision: ReviewDecision): void;
  handlePreviewShotBoundaryMarkers(): void;
  handleApplyShotBoundaryMarkers(): void;
  /** Drops the marker preview without adding anything. */
  handleCloseShotBoundaryMarkerPreview(): void;
}

export function createCaptionReview(services: CaptionReviewServices): CaptionReview {
  let state: CaptionReviewState = { report: null, auditReport: null, shotBoundaryReport: null, markerPreview: null, auditRunning: false };
  const listeners = new Set<() => void>();
  const set = (patch: Partial<CaptionReviewState>): void => {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  };
  let requestCounter = 0;
  let auditCounter = 0;
  let shotCounter = 0;
  const auditRequestIds = new Set<number>();
  const pending = new Map<number, (report: ReadabilityFrameReport) => void>();

  const caption = () => selectedCaption(services.document(), services.selectedClipId());
  const shotProcessing = () => state.shotBoundaryReport?.status === 'processing';

  /** Moves the playhead to the frame, waits for the display, asks the monitor; answers within 4 s. */
  function sampleFrame(clip: Clip, frame: number): Promise<ReadabilityFrameReport> {
    requestCounter += 1;
    const id = requestCounter;
    auditRequestIds.add(id);
    return new Promise((resolve) => {
      let settled = false;
      const settle = (report: ReadabilityFrameReport) => {
        if (settled) return;
        settled = true;
        services.clearTimer(timer);
        pending.delete(id);
        resolve(report);
      };
      const timer = services.setTimer(() => settle({ requestId: id, clipId: clip.id, frame, status: 'unavailable', message: SAMPLE_TIMEOUT }), SAMPLE_TIMEOUT_MS);
      pending.set(id, settle);
      services.movePlayhead(frame);
      services.afterTwoRefreshes(() => {
        if (!settled) services.requestReadability({ id, clipId: clip.id, targetFrame: frame });
      });
    });
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    handleAnalyzeCaptionReadability() {
      const clip = caption();
      if (!clip) return;
      requestCounter += 1;
      const id = requestCounter;
      set({ report: { requestId: id, clipId: clip.id, status: 'processing' } });
      services.requestReadability({ id, clipId: clip.id });
    },

    handleCaptionReadabilityReport(report) {
      const waiting = pending.get(report.requestId);
      if (waiting) {
        if (report.status === 'processing') return;
        pending.delete(report.requestId);
        auditRequestIds.delete(report.requestId);
        waiting(report);
        return;
      }
      if (auditRequestIds.has(report.requestId)) return;
      // Only the answer to the latest single check is shown.
      if (state.report && state.report.requestId !== report.requestId) return;
      set({ report });
    },

    async handleAnalyzeCaptionReadabilityAudit() {
      if (state.auditRunning || shotProcessing()) return;
      const clip = caption();
      if (!clip) return;
      const project = services.document();
      const shots = state.shotBoundaryReport;
      const boundaries = shots?.status === 'ready' && shots.captionClipId === clip.id ? withoutIgnored(shots.boundaries) : [];
      const samples: readonly ReadabilitySample[] = planReadabilitySamples({
        captionClip: { timelineStartFrame: clip.timelineStartFrame, length: clipPlacedFrames(clip) },
        visualClips: auditPictureClips(project, clip).map((entry) => ({ timelineStartFrame: entry.timelineStartFrame, length: clipPlacedFrames(entry) })),
        fps: project.fps,
        detectedBoundaries: boundaries.map((boundary) => ({ frame: boundary.frame, score: boundary.score })),
      });
      auditCounter += 1;
      const auditId = auditCounter;
      const savedPlayhead = services.playheadFrame();
      const total = samples.length;
      set({ auditRunning: true, report: null, auditReport: { auditId, clipId: clip.id, status: 'processing', completed: 0, total, currentFrame: samples[0]?.frame } });
      const recorded: AuditedSample[] = [];
      const progress = (currentFrame?: number) =>
        set({ auditReport: { auditId, clipId: clip.id, status: 'processing', completed: recorded.length, total, currentFrame } });
      try {
        for (const sample of samples) {
          if (services.selectedClipId() !== clip.id) break;
          progress(sample.frame);
          const answer = await sampleFrame(clip, sample.frame);
          recorded.push(
            answer.status === 'ready'
              ? { ...sample, status: 'ready', analysis: answer.analysis, sourceLabel: answer.sourceLabel }
              : { ...sample, status: 'unavailable', message: answer.status === 'unavailable' && answer.message ? answer.message : SAMPLE_NOT_DONE },
          );
          progress(sample.frame);
        }
      } catch {
        // A step that failed (the playhead could not be moved) ends the audit with the samples
        // recorded so far, as a change of selection does.
      } finally {
        for (const id of pending.keys()) auditRequestIds.delete(id);
        pending.clear();
        set({ auditRunning: false });
        services.movePlayhead(savedPlayhead);
      }
      const summary = summarizeReadabilityAudit(recorded);
      set({
        auditReport: summary
          ? { auditId, clipId: clip.id, status: 'ready', summary }
          : { auditId, clipId: clip.id, status: 'unavailable', message: recorded.length === 0 ? AUDIT_SELECTION_CHANGED : AUDIT_NO_SAFE_SAMPLE },
      });
    },

    async handleAnalyzeShotBoundaries() {
      if (state.auditRunning) return;
      const clip = caption();
      if (!clip) return;
      set({ markerPreview: null });
      const targets = buildShotReviewSpans({ captionClip: clip, project: services.document() });
      shotCounter += 1;
      const requestId = shotCounter;
      if (targets.length === 0) {
        set({ shotBoundaryReport: { requestId, captionClipId: clip.id, status: 'unavailable', message: NO_LOCAL_VIDEO } });
        return;
      }
      const current = () => shotCounter === requestId && services.selectedClipId() === clip.id;
      set({ shotBoundaryReport: { requestId, captionClipId: clip.id, status: 'processing', completed: 0, total: targets.length } });
      const found: ShotBoundaryCandidate[] = [];
      const warnings: string[] = [];
      try {
        for (const [index, target] of targets.entries()) {
          if (!current()) return;
          const result = await services.analyseShots(target);
          if (!current()) return;
          found.push(...candidatesFromShotResult(target, result));
          if (typeof result.warning === 'string' && result.warning !== '') warnings.push(`${target.assetName}：${result.warning}`);
          set({ shotBoundaryReport: { requestId, captionClipId: clip.id, status: 'processing', completed: index + 1, total: targets.length } });
        }
      } catch (error) {
        if (shotCounter === requestId) {
          set({ shotBoundaryReport: { requestId, captionClipId: clip.id, status: 'unavailable', message: errorText(error, SHOT_ANALYSIS_FAILED) } });
        }
        return;
      }
      if (!current()) return;
      set({
        auditReport: null,
        shotBoundaryReport: {
          requestId,
          captionClipId: clip.id,
          status: 'ready',
          boundaries: mergeCandidatesByFrame(found),
          analyzedClipCount: targets.length,
          warnings,
        },
      });
    },

    handleShotBoundaryReviewDecision(boundaryId, decision) {
      if (state.auditRunning) return;
      const shots = state.shotBoundaryReport;
      set({
        markerPreview: null,
        auditReport: null,
        ...(shots?.status === 'ready' ? { shotBoundaryReport: { ...shots, boundaries: setReviewDecision(shots.boundaries, boundaryId, decision) } } : {}),
      });
    },

    handlePreviewShotBoundaryMarkers() {
      const shots = state.shotBoundaryReport;
      if (shots?.status !== 'ready' || shots.captionClipId !== services.selectedClipId()) {
        services.report('error', SHOTS_CHANGED_BEFORE_PREVIEW);
        return;
      }
      set({ markerPreview: { captionClipId: shots.captionClipId, plan: planShotMarkers(shots.boundaries, services.document().markers) } });
    },

    handleApplyShotBoundaryMarkers() {
      const preview = state.markerPreview;
      const shots = state.shotBoundaryReport;
      if (!preview || shots?.status !== 'ready' || shots.captionClipId !== preview.captionClipId) {
        set({ markerPreview: null });
        services.report('error', SHOTS_CHANGED_BEFORE_APPLY);
        return;
      }
      const markers = services.document().markers;
      const plan = planShotMarkers(shots.boundaries, markers);
      if (plan.additions.length === 0) {
        set({ markerPreview: null });
        services.report('success', NO_NEW_MARKERS);
        return;
      }
      const now = services.now();
      const added = plan.additions.map((addition) =>
        makeMarker({ frame: addition.frame, label: addition.label, note: addition.note, color: addition.color, source: 'user' }, now),
      );
      services.commitMarkers([...markers, ...added]);
      set({ markerPreview: null });
      services.report('success', markersAdded(added.length));
    },

    handleCloseShotBoundaryMarkerPreview() {
      set({ markerPreview: null });
    },
  };
}
