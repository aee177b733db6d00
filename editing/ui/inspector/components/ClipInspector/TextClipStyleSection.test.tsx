// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import { createNewProject } from '../../../../../project/ui/model/document';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle';
import { newTrack } from '../../../../../project/ui/model/tracks';
import { createEditorSession } from '../../../editor/editorSession';
import { fixtureVideo, videoClip } from '../../../timeline/commands/commandFixture';
import { ClipInspector } from './ClipInspector';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

function title(id: string, start: number): Clip {
  return { ...videoClip(id, start, 30, { trackId: 'v2' }), text: '今天天氣', label: '今天天氣', textStyle: normalizeTextStyle({ strokes: [], align: 'center' }) };
}

function session(clips: Clip[]) {
  const document = { ...createNewProject(new Date(0)), tracks: ['v2', 'v1', 'a1'].map((id) => newTrack(id)), assets: [fixtureVideo], clips };
  return createEditorSession(document, { now: () => 1, later: (task) => task() });
}

async function type(input: HTMLInputElement | HTMLSelectElement, value: string, event = 'input'): Promise<void> {
  const prototype = input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  const setter = Object.getOwnPropertyDescriptor(prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event(event, { bubbles: true }));
  });
}

const buttonNamed = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((button) => button.textContent?.trim() === text)!;
const styleOf = (editor: ReturnType<typeof session>, id: string) => normalizeTextStyle(editor.state.document.clips.find((clip) => clip.id === id)?.textStyle);

it('a stroke added from the stack and then widened is one undo step', async () => {
  const editor = session([title('t', 0)]);
  editor.timeline.context.setSelection('t', ['t']);
  mounted = await mount(<ClipInspector session={editor} />);
  const root = mounted.container;
  expect(root.querySelector('[data-stack-key="fill"]')).not.toBeNull();
  expect(root.querySelector('[data-stack-key^="stroke:"]')).toBeNull();
  await act(async () => buttonNamed(root, '＋ 新增效果').click());
  await act(async () => buttonNamed(root.querySelector('.style-stack-add-menu')!, '字邊').click());
  expect(styleOf(editor, 't').strokes).toMatchObject([{ id: 'stroke_1', width: 6, color: '#000000' }]);
  // The new entry opens its editor.
  const width = root.querySelector<HTMLInputElement>('[data-stack-key="stroke:stroke_1"] input[aria-label="粗細滑桿"]')!;
  await type(width, '20');
  await type(width, '24');
  expect(styleOf(editor, 't').strokes[0].width).toBe(24);
  expect(root.querySelector('[data-stack-key="stroke:stroke_1"] small')?.textContent).toContain('粗細 24');
  await act(async () => editor.timeline.handleUndo());
  expect(styleOf(editor, 't').strokes).toEqual([]);
});

it('with two text clips selected, alignment goes to both as one step; the text stays the primary clip’s', async () => {
  const editor = session([title('t1', 0), title('t2', 40)]);
  editor.timeline.context.setSelection('t1', ['t1', 't2']);
  mounted = await mount(<ClipInspector session={editor} />);
  const root = mounted.container;
  expect(root.textContent).toContain('批次模式：2 個文字片段。');
  await type(root.querySelector<HTMLSelectElement>('.text-style-inspector select[aria-label="對齊"]')!, 'left', 'change');
  expect([styleOf(editor, 't1').align, styleOf(editor, 't2').align]).toEqual(['left', 'left']);
  await act(async () => editor.timeline.handleUndo());
  expect([styleOf(editor, 't1').align, styleOf(editor, 't2').align]).toEqual(['center', 'center']);
});
