import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createEditorActionRegistry } from '../../../app/ui/root/editorActionList.ts';
import { createEditorSession, type EditorSession } from '../editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../timeline/commands/commandFixture.ts';

function makeSession(locked = false): EditorSession {
  const tracks = [{ ...newTrack('v2'), locked }, newTrack('v1'), newTrack('a1')];
  const title = { ...videoClip('t', 60, 30, { trackId: 'v2' }), text: '文字', label: '文字' };
  let clock = 1_700_000_000_000;
  return createEditorSession({ ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips: [videoClip('a', 0, 30), title] }, { now: () => (clock += 10) });
}

const run = (session: EditorSession, id: string, args: Record<string, unknown>) =>
  createEditorActionRegistry().dispatch(id, { editor: session, timeline: session.timeline }, args);
const titleOf = (session: EditorSession) => session.state.document.clips.find((clip) => clip.id === 't')!;

describe('retyping a title', () => {
  it('asks the monitor to open its editor over the title, paused, with the title under the playhead', () => {
    const session = makeSession();
    expect(run(session, 'edit_title_text', { clipId: 't' }).status).toBe('done');
    expect(session.view.inlineTextEditRequest).toEqual({ id: 1, clipId: 't' });
    expect(session.state).toMatchObject({ selectedClipId: 't', playheadFrame: 60 });
    run(session, 'edit_title_text', {});
    expect(session.view.inlineTextEditRequest).toEqual({ id: 2, clipId: 't' });
    run(session, 'edit_title_text', { clipId: 'a' });
    expect(session.view.inlineTextEditRequest?.id).toBe(2);
  });

  it('opens nothing on a locked track', () => {
    const session = makeSession(true);
    run(session, 'edit_title_text', { clipId: 't' });
    expect(session.view.inlineTextEditRequest).toBeUndefined();
  });

  it('writes a retyped clip as one undo step; edits of the look of one clip merge into one', () => {
    const session = makeSession();
    run(session, 'update_clip', { clip: { ...titleOf(session), text: '海邊日落', label: '海邊日落' } });
    expect(titleOf(session)).toMatchObject({ text: '海邊日落', label: '海邊日落' });
    run(session, 'update_clip', { clip: { ...titleOf(session), textStyle: { color: '#ff0000' } } });
    run(session, 'update_clip', { clip: { ...titleOf(session), textStyle: { color: '#00ff00' } } });
    session.timeline.handleUndo();
    expect(titleOf(session)).toMatchObject({ text: '海邊日落' });
    expect(titleOf(session)).not.toHaveProperty('textStyle');
    session.timeline.handleUndo();
    expect(titleOf(session)).toMatchObject({ text: '文字', label: '文字' });
  });

  it('refuses a clip on a locked track with the lock message and ignores an unknown id', () => {
    const session = makeSession(true);
    const before = session.state.document;
    run(session, 'update_clip', { clip: { ...titleOf(session), text: 'x' } });
    run(session, 'update_clip', { clip: { id: 'nope', text: 'x' } });
    expect(session.state.document.clips).toBe(before.clips);
    expect(session.state.statusTone).toBe('error');
  });
});
