// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import { createNewProject } from '../../../../../project/ui/model/document';
import { newTrack } from '../../../../../project/ui/model/tracks';
import { createEditorSession } from '../../../editor/editorSession';
import { fixtureVideo, videoClip } from '../../../timeline/commands/commandFixture';
import { ClipInspector } from './ClipInspector';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const at = (x: number) => ({ transform: { scale: 1, xPercent: x, yPercent: 0, rotation: 0, opacity: 1 } });

function session(clips = [videoClip('a', 0, 50, at(-20)), videoClip('b', 50, 50, at(30))]) {
  const document = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map((id) => newTrack(id)), assets: [fixtureVideo], clips };
  return createEditorSession(document, { now: () => 1, later: (task) => task() });
}

// Sets an input's value the way typing does, so React hears it.
async function type(input: HTMLInputElement, value: string, event = 'input'): Promise<void> {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event(event, { bubbles: true }));
  });
}

const xs = (editor: ReturnType<typeof session>) => editor.state.document.clips.map((clip) => clip.transform?.xPercent);

it('a slider past the clip acts on its last frame and a drag is one undo step', async () => {
  const editor = session();
  editor.timeline.context.setSelection('a', ['a']);
  editor.state.playheadFrame = 70;
  mounted = await mount(<ClipInspector session={editor} />);
  const scale = mounted.container.querySelector<HTMLInputElement>('.keyframe-control[data-property="scale"] input[type="range"]')!;
  const diamond = mounted.container.querySelector<HTMLButtonElement>('.keyframe-control[data-property="rotation"] .keyframe-diamond')!;
  await act(async () => diamond.click());
  expect(editor.state.document.clips[0].motion?.map((key) => [key.frameOffset, key.transform])).toEqual([[49, { rotation: 0 }]]);
  await type(scale, '1.5');
  await type(scale, '2');
  expect(editor.state.document.clips[0].transform?.scale).toBe(2);
  await act(async () => editor.timeline.handleUndo());
  expect(editor.state.document.clips[0].transform?.scale).toBe(1);
  expect(editor.state.document.clips[0].motion).toHaveLength(1);
});

it('batch moves are relative to the selection, return when moved back, and an undo re-bases the panel', async () => {
  const editor = session();
  editor.timeline.context.setSelection('a', ['a', 'b']);
  mounted = await mount(<ClipInspector session={editor} />);
  expect(mounted.container.querySelector('.batch-adjust')?.textContent).toContain('2 個畫面');
  const moveX = () => mounted!.container.querySelector<HTMLInputElement>('.batch-adjust input[aria-label="左右移動"]')!;
  await type(moveX(), '10');
  expect(xs(editor)).toEqual([-10, 40]);
  await type(moveX(), '0');
  expect(xs(editor)).toEqual([-20, 30]);
  await type(moveX(), '15');
  expect(xs(editor)).toEqual([-5, 45]);
  await act(async () => editor.timeline.handleUndo());
  expect(xs(editor)).toEqual([-20, 30]);
  expect(moveX().value).toBe('0');
  // A fresh move counts from the restored clips.
  await type(moveX(), '5');
  expect(xs(editor)).toEqual([-15, 35]);

  // A typed number beyond the slider moves that far; a negative one stops at the minimum.
  const field = mounted.container.querySelectorAll<HTMLInputElement>('.batch-adjust .batch-range input[type="text"]')[0];
  await type(field, '-250');
  await act(async () => field.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
  expect(xs(editor)).toEqual([-120, -70]);
});

it('a video with sound shows 聲音 at once, one without has no entry for it, and an unpinned one waits for a change', async () => {
  localStorage.clear();
  const withSound = { ...fixtureVideo, id: 'asset_s', audioStreams: 1 };
  const document = {
    ...createNewProject(new Date(0)),
    tracks: ['v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo, withSound],
    clips: [videoClip('mute', 0, 50), videoClip('loud', 50, 50, { assetId: 'asset_s' })],
  };
  const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
  const sections = () => [...mounted!.container.querySelectorAll<HTMLElement>('.inspector-stack > [data-section-id]')].map((entry) => entry.dataset.sectionId);
  const openMenu = async () => {
    await act(async () => mounted!.container.querySelector<HTMLButtonElement>('.inspector-add-row button')!.click());
    return [...mounted!.container.querySelectorAll('.inspector-add-item strong')].map((entry) => entry.textContent);
  };
  editor.timeline.context.setSelection('mute', ['mute']);
  mounted = await mount(<ClipInspector session={editor} />);
  expect(sections()).toEqual(['transform']);
  expect(await openMenu()).toEqual(['動作', '軌道遮罩']);

  await act(async () => editor.timeline.context.setSelection('loud', ['loud']));
  expect(sections()).toEqual(['transform', 'embedded-audio']);
  await openMenu();
  const pin = [...mounted.container.querySelectorAll<HTMLButtonElement>('.inspector-add-item button[aria-pressed]')].find((button) => button.textContent === '已釘選')!;
  await act(async () => pin.click());
  expect(JSON.parse(localStorage.getItem('korvel.inspectorPinnedSections.v1')!)).toEqual({ video: [] });

  // Drawn again from storage: hidden until the volume changes, then shown while the clip stays selected.
  await mounted.unmount();
  mounted = await mount(<ClipInspector session={editor} />);
  expect(sections()).toEqual(['transform']);
  const volume = () => mounted!.container.querySelector<HTMLInputElement>('.audio-section input[aria-label="音量數值"]')!;
  await act(async () =>
    editor.timeline.context.commitTimelineClips(
      editor.state.document.clips.map((clip) => (clip.id === 'loud' ? { ...clip, audio: { volume: 0.5, pan: 0 } } : clip)),
      'loud',
      ['loud'],
    ),
  );
  expect(sections()).toEqual(['transform', 'embedded-audio']);
  await type(volume(), '1');
  expect(sections()).toEqual(['transform', 'embedded-audio']);

  // Noise reduction switched on comes back on at 45 after another clip was selected.
  const noise = () => mounted!.container.querySelector<HTMLInputElement>('input[aria-label="啟用去除底噪"]')!;
  await act(async () => noise().click());
  await act(async () => editor.timeline.context.setSelection('mute', ['mute']));
  await act(async () => editor.timeline.context.setSelection('loud', ['loud']));
  expect(noise().checked).toBe(true);
  expect(mounted.container.querySelector<HTMLInputElement>('input[aria-label="降噪強度滑桿"]')?.value).toBe('45');
});

it('動畫 waits in the add menu under 基本 and 外掛 closes the stack for videos and for pictures with plug-ins', async () => {
  localStorage.clear();
  const picture = { ...fixtureVideo, id: 'asset_i', type: 'image' as const, path: '/i.png' };
  const skin: Partial<Clip> = { video: { effects: [{ id: 'e1', type: 'plugin', pluginId: 'skin', enabled: true, params: {} }] } };
  const document = {
    ...createNewProject(new Date(0)),
    tracks: ['v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo, picture],
    clips: [videoClip('movie', 0, 50), videoClip('still', 50, 50, { assetId: 'asset_i' }), videoClip('skinned', 100, 50, { assetId: 'asset_i', ...skin })],
  };
  const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
  const pluginEntries = {
    animation: (clip: { readonly id: string }) => <p className="hosted-animation">{clip.id}</p>,
    plugins: (clip: { readonly id: string }) => <p className="hosted-plugins">{clip.id}</p>,
  };
  const sections = () => [...mounted!.container.querySelectorAll<HTMLElement>('.inspector-stack > [data-section-id]')].map((entry) => entry.dataset.sectionId);
  const menuRows = () =>
    [...mounted!.container.querySelectorAll('.inspector-add-group')].map((group) => [
      group.querySelector('h4')?.textContent,
      [...group.querySelectorAll('strong')].map((entry) => entry.textContent),
    ]);
  editor.timeline.context.setSelection('movie', ['movie']);
  mounted = await mount(<ClipInspector session={editor} pluginEntries={pluginEntries} />);
  expect(sections()).toEqual(['transform', 'plugin-workspace']);
  expect(mounted.container.querySelector('[data-section-id="plugin-workspace"] .hosted-plugins')?.textContent).toBe('movie');
  expect(mounted.container.querySelector('.inspector-add-row')?.textContent).toContain('還有 3 項');
  await act(async () => mounted!.container.querySelector<HTMLButtonElement>('.inspector-add-row button')!.click());
  expect(menuRows()).toEqual([
    ['基本', ['動作', '動畫']],
    ['遮罩', ['軌道遮罩']],
  ]);
  await act(async () => mounted!.container.querySelector<HTMLButtonElement>('.inspector-add-item button[title="加入「動畫」"]')!.click());
  expect(sections()).toEqual(['transform', 'clip-animation', 'plugin-workspace']);

  // A picture without plug-ins has no 外掛 section; one with a plug-in has it in use.
  await act(async () => editor.timeline.context.setSelection('still', ['still']));
  expect(sections()).toEqual(['transform']);
  await act(async () => editor.timeline.context.setSelection('skinned', ['skinned']));
  expect(sections()).toEqual(['transform', 'plugin-workspace']);
  await act(async () => mounted!.container.querySelector<HTMLButtonElement>('.inspector-add-row button')!.click());
  expect(menuRows().flatMap(([, titles]) => titles)).not.toContain('外掛');

  // An animated clip shows its 動畫 section without being added.
  await act(async () =>
    editor.timeline.context.commitTimelineClips(
      editor.state.document.clips.map((clip) => (clip.id === 'still' ? { ...clip, clipAnimation: { enter: { kind: 'fade', seconds: 0.5 } } as never } : clip)),
      'still',
      ['still'],
    ),
  );
  expect(sections()).toEqual(['transform', 'clip-animation']);
});

it('shows the style library over two or more selected text clips, not over one, nor over pictures', async () => {
  const title = (id: string, start: number): Clip => ({ ...videoClip(id, start, 40, at(0)), assetId: '', trackId: 'v1', text: id });
  const editor = session([title('t1', 0), title('t2', 40), videoClip('a', 80, 50, at(0)), videoClip('b', 130, 50, at(0))]);
  const library = <div className="batch-style-library" />;
  const shown = async (selected: string[]) => {
    editor.timeline.context.setSelection(selected[0], selected);
    await mounted?.unmount();
    mounted = await mount(<ClipInspector session={editor} batchLibrary={library} />);
    return mounted.container.querySelector('.batch-style-library') !== null;
  };
  expect(await shown(['t1', 't2'])).toBe(true);
  expect(await shown(['t1'])).toBe(false);
  expect(await shown(['t1', 'a'])).toBe(false);
  expect(await shown(['a', 'b'])).toBe(false);
});
