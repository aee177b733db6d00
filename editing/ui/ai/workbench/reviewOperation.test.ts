// Reviewing a plan's operation on a real editor session: the range becomes In/Out and fills the
// timeline's view before the playhead jumps; an operation without a range changes nothing.
import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../../timeline/commands/commandFixture.ts';
import { handleReviewAIOperation, NO_REVIEW_RANGE } from './reviewOperation.ts';

function session() {
  const document = { ...createNewProject(new Date(0)), fps: 30, tracks: [newTrack('v1')], assets: [fixtureVideo], clips: [videoClip('a', 0, 900)] };
  return createEditorSession(document, { now: () => 0, later: () => undefined });
}

describe('reviewing an AI operation', () => {
  it('marks the range, fits the timeline to it and jumps there', () => {
    const editor = session();
    const reports: string[] = [];
    handleReviewAIOperation(editor, { op: 'add_marker', frame: 300, label: '這裡' }, 'jump', (_tone, message) => reports.push(message));
    expect(editor.view.marks).toMatchObject({ inFrame: 270, outFrame: 330 });
    expect(editor.view.zoomRequest).toMatchObject({ type: 'fit', startFrame: 270, endFrame: 330 });
    expect(editor.state.playheadFrame).toBe(270);
    expect(reports).toEqual(['已跳到 AI operation 審核範圍：270 - 330。']);
  });

  it('says so and leaves the view alone when the operation has no range', () => {
    const editor = session();
    const reports: string[] = [];
    handleReviewAIOperation(editor, { op: 'delete_clip', clipId: 'missing' }, 'play', (_tone, message) => reports.push(message));
    expect(reports).toEqual([NO_REVIEW_RANGE]);
    expect(editor.view.zoomRequest).toBeUndefined();
  });
});
