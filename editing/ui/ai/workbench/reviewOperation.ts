// Reviewing one operation of an AI plan on the timeline: its range becomes the timeline's In/Out and
// fills the timeline's view, then the playhead jumps to it or the range plays once.
import type { EditorSession } from '../../editor/editorSession.ts';
import { operationReviewRange } from '../model/workbenchReview.ts';

export const NO_REVIEW_RANGE = '這個 AI operation 沒有可定位的時間範圍。';

export function handleReviewAIOperation(
  session: EditorSession,
  operation: unknown,
  mode: 'jump' | 'play',
  report: (tone: 'success' | 'error', message: string) => void,
): void {
  const range = operationReviewRange(session.state.document, operation);
  if (!range) {
    report('error', NO_REVIEW_RANGE);
    return;
  }
  session.ranges.setTimelineRange(range.inFrame, range.outFrame);
  session.transport.requestTimelineFitRange(range.inFrame, range.outFrame);
  if (mode === 'play') {
    session.transport.handlePlayTimelineRange(false, range.inFrame, range.outFrame);
    return;
  }
  session.transport.handleTimelinePlayheadChange(range.frame);
  report('success', `已跳到 AI operation 審核範圍：${range.inFrame} - ${range.outFrame}。`);
}
