import { describe, expect, it } from 'vitest';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { editorFixture, fixtureVideo, videoClip } from './commandFixture.ts';

// A title bound to a pack that opens only its text.
const binding = { packId: 'korvel-pack-brand-impact', packName: '柯維·青綠重擊', packVersion: '1.0.0', editableDomains: ['content' as const] };
const keyframe = { id: 'k1', frameOffset: 20, easing: 'linear' as const, textStyle: { color: '#ff0000' } };
const title = (extra: Record<string, unknown> = {}) =>
  videoClip('t', 0, 40, { trackId: 'v2', text: '標題', textStyle: { fontSize: 100 } as never, textPackBinding: binding, motion: [keyframe], ...extra });

describe('the pack guard in every commit', () => {
  it('holds in an editor built without services, and an apply or detach may pass it', () => {
    const editor = editorFixture([title()]);
    expect(editor.commands.commitTimelineClips([title({ text: '新標題' })])).toBe(true);
    expect(editor.commands.commitTimelineClips([title({ text: '新標題', textStyle: { fontSize: 140 } })])).toBe(false);
    expect(editor.status()[1]).toBe('「柯維·青綠重擊」沒有開放修改：字型排版。可改用作者開放的欄位，或先解除 Pack 保護。');
    expect(editor.commands.commitTimelineClips([title({ text: '新標題', textPackBinding: undefined })])).toBe(false);
    expect(editor.status()[1]).toContain('仍受 Pack 保護');
    expect(editor.state.history.past).toHaveLength(1);
    expect(editor.commands.commitTimelineClips([title({ textPackBinding: undefined })], undefined, undefined, { allowTextPackReplacement: true })).toBe(true);
  });

  it('lets a timeline drag retime a bound title: timing is no pack domain', () => {
    const tracks = ['v2', 'v1'].map((id) => newTrack(id));
    const session = createEditorSession({ ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips: [title()] }, { now: () => 1_700_000_000_000 });
    const plan = {
      mode: 'trim-start',
      selectionTrim: false,
      duplicateMode: false,
      soloLinkDrag: false,
      dragSeed: '1_2',
      rippleReady: false,
      clipId: 't',
      clipIds: ['t'],
    };
    createEditorActionRegistry().dispatch('timeline_clip_drag', { timeline: session.timeline, editor: session }, { plan, step: { kind: 'edge', frame: 10 } });
    expect(session.state.document.clips[0]).toMatchObject({ timelineStartFrame: 10, textPackBinding: binding, motion: [keyframe] });
    expect(session.state.history.past).toHaveLength(1);
  });
});
