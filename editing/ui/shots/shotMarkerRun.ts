// The one-click action that marks every shot change of the timeline: the local video under the whole
// timeline is cut into pieces of at most 55.5 s, the core finds the hard cuts piece by piece, and the
// cuts not already marked become "換鏡頭" markers in one undo step.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { sequenceEndFrame } from '../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { makeMarker } from '../../../project/ui/model/markers.ts';
import {
  buildShotReviewSpans,
  candidatesFromShotResult,
  mergeCandidatesByFrame,
  planShotMarkers,
  splitLongSpans,
  type ShotBoundaryAnalysisResult,
  type ShotBoundaryCandidate,
  type ShotReviewSpan,
} from '../../../preview/ui/shots/model/shotReview.ts';

export interface ShotMarkerServices {
  document(): ProjectDocument;
  analyse(span: ShotReviewSpan): Promise<ShotBoundaryAnalysisResult>;
  commitMarkers(markers: readonly unknown[]): void;
  report(tone: 'success' | 'error' | 'loading', message: string): void;
  now(): Date;
}

/** The local video under the whole timeline, in pieces of at most 55.5 s. */
export function wholeTimelinePieces(project: ProjectDocument): readonly ShotReviewSpan[] {
  const end = sequenceEndFrame(project.clips);
  const wholeTimeline = { timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: end, speed: 1 } as Pick<
    Clip,
    'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame' | 'speed'
  >;
  return splitLongSpans(buildShotReviewSpans({ captionClip: wholeTimeline, project }));
}

/** Runs the whole-timeline shot marking; answers how many markers it added. */
export async function markShotChanges(services: ShotMarkerServices): Promise<number> {
  const project = services.document();
  const pieces = wholeTimelinePieces(project);
  if (pieces.length === 0) {
    services.report('error', '時間軸上沒有可用本機路徑分析的影片。');
    return 0;
  }
  const found: ShotBoundaryCandidate[] = [];
  for (const [index, piece] of pieces.entries()) {
    services.report('loading', `正在分析 ${index + 1}/${pieces.length} 個影片片段…`);
    try {
      found.push(...candidatesFromShotResult(piece, await services.analyse(piece)));
    } catch (error) {
      services.report('error', error instanceof Error && error.message ? error.message : '影片剪接點分析失敗。');
      return 0;
    }
  }
  const kept = mergeCandidatesByFrame(found).map((candidate) => ({ ...candidate, reviewDecision: 'kept' as const }));
  const current = services.document();
  const plan = planShotMarkers(kept, current.markers);
  if (plan.additions.length === 0) {
    services.report('success', kept.length === 0 ? '沒有找到換鏡頭。' : '換鏡頭的位置都已經有 marker 了。');
    return 0;
  }
  const added = plan.additions.map((addition) =>
    makeMarker({ frame: addition.frame, label: '換鏡頭', note: addition.note, color: 'yellow', source: 'user' }, services.now()),
  );
  services.commitMarkers([...current.markers, ...added]);
  services.report('success', `已加入 ${added.length} 個換鏡頭 marker。`);
  return added.length;
}
