import { describe, expect, it } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { type ActionArgs } from '../../actions/index.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../commands/commandFixture.ts';

// v1: a 0..50 | b 50..100 | c 150..200; v2: t 0..40 (title); a1: s 0..50 linked to a.
function editor(locked: readonly string[] = []) {
  const tracks = ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), locked: locked.includes(id) }));
  const clips = [
    videoClip('a', 0, 50, { linkGroupId: 'g' }),
    videoClip('b', 50, 50),
    videoClip('c', 150, 50),
    videoClip('t', 0, 40, { trackId: 'v2', text: '標題' }),
    videoClip('s', 0, 50, { trackId: 'a1', linkGroupId: 'g' }),
  ];
  let clock = 1_700_000_000_000;
  return createEditorSession({ ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips }, { now: () => (clock += 1000) });
}

const plan = (extra: Record<string, unknown>) => ({
  mode: 'move',
  selectionTrim: false,
  duplicateMode: false,
  soloLinkDrag: false,
  dragSeed: '1_2',
  rippleReady: false,
  ...extra,
});
const registry = createEditorActionRegistry();

describe('every drag and trim commits through its action as one undo step', () => {
  it.each<[string, string, ActionArgs]>([
    ['an overwrite move', 'timeline_clip_drag', { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'move', deltaFrames: -80, insert: false } }],
    ['an insert move', 'timeline_clip_drag', { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'move', deltaFrames: -100, insert: true } }],
    [
      'a move to another track',
      'timeline_clip_drag',
      { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'move', deltaFrames: 0, insert: false, targetTrackId: 'v2' } },
    ],
    [
      'an Option-drag copy',
      'timeline_clip_drag',
      { plan: plan({ clipId: 'c', clipIds: ['c'], duplicateMode: true }), step: { kind: 'move', deltaFrames: 60, insert: false } },
    ],
    [
      'a move onto a new track',
      'timeline_clip_drag',
      { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'move', deltaFrames: 5, insert: false, newTrackType: 'video' } },
    ],
    ['a linked edge trim', 'timeline_clip_drag', { plan: plan({ clipId: 'a', clipIds: ['a', 's'], mode: 'trim-end' }), step: { kind: 'edge', frame: 30 } }],
    [
      'a selection trim',
      'timeline_clip_drag',
      { plan: plan({ clipId: 'b', clipIds: ['b', 'c'], mode: 'trim-end', selectionTrim: true }), step: { kind: 'selection-trim', deltaFrames: -10 } },
    ],
    [
      'a Shift ripple',
      'timeline_clip_drag',
      { plan: plan({ clipId: 'b', clipIds: ['b'], mode: 'trim-end', rippleReady: true }), step: { kind: 'ripple', deltaFrames: -20 } },
    ],
    ['a ripple tool drag', 'timeline_trim_tool_drag', { tool: 'ripple', clipId: 'b', clipIds: ['b'], edge: 'start', deltaFrames: 10 }],
    ['a roll tool drag', 'timeline_trim_tool_drag', { tool: 'roll', clipId: 'b', clipIds: ['b'], edge: 'start', deltaFrames: -10 }],
    ['a slip tool drag', 'timeline_trim_tool_drag', { tool: 'slip', clipId: 'b', clipIds: ['b'], deltaFrames: 12 }],
    ['a one-sided slide', 'timeline_trim_tool_drag', { tool: 'slide', clipId: 'b', clipIds: ['b'], deltaFrames: 30 }],
    ['an edit point roll', 'timeline_edit_point_roll', { frame: 50, trackId: 'v1', leftClipId: 'a', rightClipId: 'b', selectedClipIds: [], deltaFrames: 7 }],
    ['a single-side trim', 'timeline_selection_trim', { clipIds: ['b'], edge: 'start', deltaFrames: 9, primaryClipId: 'b' }],
  ])('%s', (_name, id, args) => {
    const session = editor();
    const before = session.state.document;
    expect(registry.dispatch(id, { timeline: session.timeline, editor: session }, args).status).toBe('done');
    const after = session.state.document;
    expect(after.clips).not.toEqual(before.clips);
    expect(session.state.history.past).toHaveLength(1);
    session.timeline.handleUndo();
    expect(session.state.document.clips).toEqual(before.clips);
    expect(session.state.document.tracks).toEqual(before.tracks);
    session.timeline.handleRedo();
    expect(session.state.document.clips).toEqual(after.clips);
    expect(session.state.document.tracks).toEqual(after.tracks);
  });

  it('puts clips dragged onto a new track there and says so, and never a picture clip on a sound track', () => {
    const session = editor();
    const drag = (type: string) =>
      registry.dispatch(
        'timeline_clip_drag',
        { timeline: session.timeline },
        { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'move', deltaFrames: 5, insert: false, newTrackType: type } },
      );
    drag('audio');
    expect(session.state.document.tracks.map((track) => track.id)).toEqual(['v2', 'v1', 'a1']);
    expect(session.state.document.clips.find((clip) => clip.id === 'c')).toMatchObject({ trackId: 'v1', timelineStartFrame: 155 });
    drag('video');
    expect(session.state.document.tracks.map((track) => track.id)).toEqual(['v3', 'v2', 'v1', 'a1']);
    expect(session.state.document.clips.find((clip) => clip.id === 'c')).toMatchObject({ trackId: 'v3', timelineStartFrame: 160 });
    expect(session.state.statusMessage).toBe('已新增 V3 軌，片段放上去了。');
  });

  it.each<[string, string, ActionArgs, string]>([
    [
      'a slip of a title',
      'timeline_trim_tool_drag',
      { tool: 'slip', clipId: 't', clipIds: ['t'], deltaFrames: 5 },
      '字卡、字幕沒有素材內容可以外滑（要改時間請拖邊緣或內滑）。',
    ],
    ['a trim on a locked track', 'timeline_selection_trim', { clipIds: ['t'], edge: 'end', deltaFrames: 5 }, '那條軌道鎖定了，放不上去。'],
  ])('refuses %s with its message and records nothing', (_name, id, args, message) => {
    const session = editor(['v2']);
    const before = session.state.document;
    registry.dispatch(id, { timeline: session.timeline }, args);
    expect(session.state.document).toBe(before);
    expect(session.state.history.past).toHaveLength(0);
    expect(session.state.statusMessage).toBe(message);
  });

  it.each<[string, ActionArgs]>([
    ['a seed that is not a plain word', { plan: plan({ clipId: 'c', clipIds: ['c'], dragSeed: '../x' }), step: { kind: 'move', deltaFrames: 5, insert: false } }],
    ['a step of an unknown kind', { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'teleport', deltaFrames: 5 } }],
    ['a delta that is not a number', { plan: plan({ clipId: 'c', clipIds: ['c'] }), step: { kind: 'move', deltaFrames: '5', insert: false } }],
    ['clip ids that are not texts', { plan: plan({ clipId: 'c', clipIds: [3] }), step: { kind: 'move', deltaFrames: 5, insert: false } }],
  ])('ignores a request with %s', (_name, args) => {
    const session = editor();
    const before = session.state.document;
    registry.dispatch('timeline_clip_drag', { timeline: session.timeline }, args);
    expect(session.state.document).toBe(before);
  });
});
