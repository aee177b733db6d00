import { describe, expect, it } from 'vitest';
import { createActionRegistry } from '../../actions/registry.ts';
import { editorFixture, videoClip } from '../commands/commandFixture.ts';
import { audioHandleActions } from './audioHandleActions.ts';
import { readClipFadeRequest, readClipVolumeRequest } from './audioHandleCommands.ts';

const sound = (id: string, audio: Record<string, unknown> = {}) => videoClip(id, 0, 60, { trackId: 'a1', audio });

describe('sound handle requests', () => {
  it.each([
    { args: { clipId: 'c', volume: 1.5 }, want: { clipId: 'c', volume: 1.5 } },
    { args: { clipId: 'c', volume: 2.5 }, want: undefined },
    { args: { clipId: 'c', volume: -1 }, want: undefined },
    { args: { clipId: '', volume: 1 }, want: undefined },
    { args: { volume: 1 }, want: undefined },
  ])('volume $args', ({ args, want }) => expect(readClipVolumeRequest(args)).toEqual(want));

  it.each([
    { args: { clipId: 'c', edge: 'in', frames: 12 }, want: { clipId: 'c', edge: 'in', frames: 12 } },
    { args: { clipId: 'c', edge: 'out', frames: 0 }, want: { clipId: 'c', edge: 'out', frames: 0 } },
    { args: { clipId: 'c', edge: 'middle', frames: 12 }, want: undefined },
    { args: { clipId: 'c', edge: 'in', frames: Number.NaN }, want: undefined },
    { args: { clipId: 'c', edge: 'in', frames: -4 }, want: undefined },
  ])('fade $args', ({ args, want }) => expect(readClipFadeRequest(args)).toEqual(want));
});

describe('sound handle actions', () => {
  const registry = createActionRegistry(audioHandleActions);

  it('set a volume and a fade as one undo step each, keeping the selection', () => {
    const editor = editorFixture([sound('s', { fadeOutFrames: 40 }), videoClip('v', 0, 60)]);
    editor.select('v');
    registry.dispatch('timeline_clip_volume', { timeline: editor.commands }, { clipId: 's', volume: 0.504 });
    registry.dispatch('timeline_clip_fade', { timeline: editor.commands }, { clipId: 's', edge: 'in', frames: 35 });
    expect(editor.clip('s')!.audio).toEqual({ fadeOutFrames: 40, volume: 0.5, pan: 0, fadeInFrames: 20 });
    expect(editor.state.history.past).toHaveLength(2);
    expect(editor.state.selectedClipIds).toEqual(['v']);
  });

  it('refuse on a locked track and ignore unknown clips and bad requests', () => {
    const editor = editorFixture([sound('s')], { locked: ['a1'] });
    registry.dispatch('timeline_clip_fade', { timeline: editor.commands }, { clipId: 's', edge: 'in', frames: 10 });
    expect(editor.clip('s')!.audio).toEqual({});
    expect(editor.status()[0]).toBe('error');
    registry.dispatch('timeline_clip_volume', { timeline: editor.commands }, { clipId: 'gone', volume: 1 });
    registry.dispatch('timeline_clip_volume', { timeline: editor.commands }, { clipId: 's', volume: 9 });
    expect(editor.state.history.past).toHaveLength(0);
  });
});
