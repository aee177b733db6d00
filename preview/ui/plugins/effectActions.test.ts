import { describe, expect, it } from 'vitest';
import { createEditorActionRegistry } from '../../../app/ui/root/editorActionList.ts';
import { createEditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../../../editing/ui/timeline/commands/commandFixture.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';

const match = { type: 'effect', id: 'korvel.match', enabled: true, params: { refL: 0.7 } };
const withMatch = (clip: Clip) => ({ ...clip, video: { effects: [match] } }) as Clip;

describe('updating the effects of several clips', () => {
  it('writes every clip in one undo step and leaves clips on a locked track alone', () => {
    const tracks = [{ ...newTrack('v2'), locked: true }, newTrack('v1'), newTrack('a1')];
    const clips = [videoClip('a', 0, 30), videoClip('b', 30, 30), videoClip('c', 0, 30, { trackId: 'v2' })];
    let clock = 1_700_000_000_000;
    const session = createEditorSession({ ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips }, { now: () => (clock += 10) });
    const before = session.state.document.clips;
    createEditorActionRegistry().dispatch('update_effect_clips', { editor: session, timeline: session.timeline }, { clips: before.map(withMatch) });
    const effectsOf = () => session.state.document.clips.map((clip) => clip.video?.effects.length ?? 0);
    expect(effectsOf()).toEqual([1, 1, 0]);
    session.timeline.handleUndo();
    expect(session.state.document.clips).toEqual(before);
    // Only locked clips: nothing to do, nothing to undo.
    createEditorActionRegistry().dispatch('update_effect_clips', { editor: session, timeline: session.timeline }, { clips: [withMatch(before[2])] });
    expect(effectsOf()).toEqual([0, 0, 0]);
  });
});
