// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount';
import { editorDispatcher, withEditorActions } from '../../../app/ui/root/testing/withEditorActions';
import { createNewProject } from '../../../project/ui/model/document';
import { newTrack } from '../../../project/ui/model/tracks';
import { typeAndLeave } from '../../../titles/ui/editors/testing/fields';
import { createEditorSession } from '../editor/editorSession';
import { fixtureVideo, videoClip } from '../timeline/commands/commandFixture';
import { TextStudioHost } from './TextStudioHost';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

it('opens only on a title, pauses, writes each edit as one undo step and puts the playhead on the studio frame', async () => {
  const title = { ...videoClip('t', 30, 60), assetId: 'asset_t', trackId: 'v2', text: '早安' };
  const doc = { ...createNewProject(new Date(0)), tracks: ['v2', 'v1', 'a1'].map((id) => newTrack(id)), assets: [fixtureVideo], clips: [videoClip('v', 0, 90), title] };
  const editor = createEditorSession(doc, { now: () => 1, later: (task) => task() });
  const report = vi.spyOn(editor.timeline.context, 'report');
  // The editor's playhead lies before the title: the studio starts on the title's first frame.
  editor.state.playheadFrame = 10;
  const dispatcher = editorDispatcher(editor);
  mounted = await mount(withEditorActions(editor, <TextStudioHost session={editor} />, dispatcher));
  const studio = () => document.querySelector<HTMLElement>('.text-studio');

  await act(async () => void dispatcher.dispatch('open_text_studio', { clipId: 'v' }));
  expect(studio()).toBeNull();
  expect(report).toHaveBeenCalledWith('error', '請先選一段文字。');

  editor.view.isPlaying = true;
  const pause = vi.spyOn(editor.transport, 'handlePausePlayback');
  await act(async () => void dispatcher.dispatch('open_text_studio', { clipId: 't' }));
  expect(pause).toHaveBeenCalled();
  expect(studio()?.dataset).toMatchObject({ clipId: 't', studioFrame: '30', studioSection: 'main/font' });

  const before = editor.state.history.past.length;
  typeAndLeave(studio()!.querySelector<HTMLTextAreaElement>('textarea[aria-label="文字內容"]')!, '晚安');
  expect(editor.state.document.clips.find((clip) => clip.id === 't')?.text).toBe('晚安');
  expect(editor.state.history.past.length).toBe(before + 1);
  // Two style edits in a row, with the words unchanged, are one step.
  const size = () => studio()!.querySelector<HTMLInputElement>('input.range-control-field[aria-label^="字體大小"]')!;
  typeAndLeave(size(), '120');
  typeAndLeave(size(), '140');
  expect(editor.state.document.clips.find((clip) => clip.id === 't')?.textStyle?.fontSize).toBe(140);
  expect(editor.state.history.past.length).toBe(before + 2);

  await act(async () => void document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
  expect(studio()).toBeNull();
  expect(editor.state.playheadFrame).toBe(30);
});
