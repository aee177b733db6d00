// Marking every shot change of the timeline as an action (menu, palette).
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { analyzeShotSpan } from '../../../preview/ui/shots/shotAnalysisClient.ts';
import type { ActionRecord } from '../actions/types.ts';
import { markShotChanges } from './shotMarkerRun.ts';

const editorAction = serviceAction('editor');

export const MARK_SHOT_CHANGES = 'mark_shot_changes';

export const shotActions: readonly ActionRecord[] = [
  editorAction({
    id: MARK_SHOT_CHANGES,
    label: '標記換鏡頭',
    enabled: (session) => session.state.document.clips.length > 0,
    run: (session) =>
      void markShotChanges({
        document: () => session.state.document,
        analyse: (span) => analyzeShotSpan(span),
        commitMarkers: (markers) => session.timeline.commitProjectMarkers(markers),
        report: (tone, message) => session.timeline.context.report(tone, message),
        now: () => new Date(),
      }),
  }),
];
