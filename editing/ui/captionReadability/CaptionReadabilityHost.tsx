// The caption review of the editor session in the caption check dialog: one review record per
// session, the monitor's grading of the frames it asks for, the panel over its reports, a fix
// applied to the caption as one edit and the marker preview before the markers are added.
import { useSyncExternalStore } from 'react';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import { applyReadabilityFix } from '../../../pages/ui/readability/readability.ts';
import { gradeFrameReadability } from '../../../preview/ui/readability/frameGrade.ts';
import { analyzeShotSpan } from '../../../preview/ui/shots/shotAnalysisClient.ts';
import { ShotMarkerPreviewDialog } from '../../../preview/ui/shots/components/ShotBoundarySection/ShotBoundarySection.tsx';
import { useActionDispatcher } from '../actions/dispatcher.tsx';
import type { EditorSession } from '../editor/editorSession.ts';
import { useSessionValue } from '../editor/useEditorSession.ts';
import { createCaptionReview, type CaptionReview, type ReadabilityRequest } from './captionReview.ts';
import { CaptionReadabilityPanel } from './CaptionReadabilityPanel/CaptionReadabilityPanel.tsx';
import { readabilityBackgroundAt } from './readabilityBackground.ts';

/** The monitor's side of a request: grades the frame it shows for the caption and answers. */
export function answerReadabilityRequest(session: EditorSession, review: CaptionReview, request: ReadabilityRequest): void {
  const project = session.state.document;
  const frame = request.targetFrame ?? session.state.playheadFrame;
  const clip = project.clips.find((entry) => entry.id === request.clipId);
  if (!clip) {
    review.handleCaptionReadabilityReport({ requestId: request.id, clipId: request.clipId, frame, status: 'unavailable', message: '這段字幕已不在時間軸上。' });
    return;
  }
  const fps = project.fps > 0 ? project.fps : 30;
  void gradeFrameReadability({
    background: readabilityBackgroundAt(project, frame, clip.id),
    canvasSize: canvasSizeForStyleGuide(project.styleGuide),
    style: clip.textStyle ?? {},
    frame,
    fps,
  }).then((grade) => review.handleCaptionReadabilityReport({ requestId: request.id, clipId: clip.id, frame, ...grade }));
}

const reviews = new WeakMap<EditorSession, CaptionReview>();

/** The session's caption review, made on first use. */
export function captionReviewOf(session: EditorSession): CaptionReview {
  const held = reviews.get(session);
  if (held) return held;
  const review: CaptionReview = createCaptionReview({
    document: () => session.state.document,
    selectedClipId: () => session.state.selectedClipId,
    playheadFrame: () => session.state.playheadFrame,
    movePlayhead: (frame) => session.transport.handleTimelinePlayheadChange(frame),
    requestReadability: (request) => answerReadabilityRequest(session, review, request),
    afterTwoRefreshes: (task) => requestAnimationFrame(() => requestAnimationFrame(task)),
    setTimer: (task, ms) => setTimeout(task, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    analyseShots: (span) => analyzeShotSpan(span),
    commitMarkers: (markers) => session.timeline.commitProjectMarkers(markers),
    report: (tone, message) => session.timeline.context.report(tone, message),
    now: () => new Date(),
  });
  reviews.set(session, review);
  return review;
}

export function CaptionReadabilityHost({ session, clipId }: { readonly session: EditorSession; readonly clipId: string }) {
  const review = captionReviewOf(session);
  const state = useSyncExternalStore(review.subscribe, review.getState, review.getState);
  const fps = useSessionValue(session, (current) => current.state.document.fps);
  const root = useSessionValue(session, (current) => current.state.document.projectRootPath);
  const { dispatch } = useActionDispatcher();
  const projectRootPath = typeof root === 'string' ? root : undefined;
  return (
    <>
      <CaptionReadabilityPanel
        clipId={clipId}
        fps={fps > 0 ? fps : 30}
        projectRootPath={projectRootPath}
        report={state.report}
        auditReport={state.auditReport}
        shotBoundaryReport={state.shotBoundaryReport}
        onAnalyze={review.handleAnalyzeCaptionReadability}
        onAnalyzeAudit={() => void review.handleAnalyzeCaptionReadabilityAudit()}
        onAnalyzeShotBoundaries={() => void review.handleAnalyzeShotBoundaries()}
        onPreviewShotBoundaryMarkers={review.handlePreviewShotBoundaryMarkers}
        onShotBoundaryReviewDecision={review.handleShotBoundaryReviewDecision}
        onApplyFix={(fix) => {
          const clip = session.state.document.clips.find((entry) => entry.id === clipId);
          if (clip) void dispatch('update_clip', { clip: applyReadabilityFix(clip, fix) });
        }}
        onJumpToFrame={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
      />
      {state.markerPreview && state.markerPreview.captionClipId === clipId ? (
        <ShotMarkerPreviewDialog
          fps={fps > 0 ? fps : 30}
          plan={state.markerPreview.plan}
          onApply={review.handleApplyShotBoundaryMarkers}
          onClose={review.handleCloseShotBoundaryMarkerPreview}
        />
      ) : null}
    </>
  );
}
