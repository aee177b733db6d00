// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../project/ui/model/clip';
import { createNewProject } from '../../../../project/ui/model/document';
import { newTrack } from '../../../../project/ui/model/tracks';
import { assetMediaFrames, resolveTransitions } from '../../../../project/ui/model/transitionPairing';
import { createActionRegistry } from '../../actions/registry';
import { createEditorSession, type EditorSession } from '../../editor/editorSession';
import { useSessionRevision } from '../../editor/useEditorSession';
import { fixtureVideo, videoClip } from '../commands/commandFixture';
import { transitionActions } from './transitionActions';
import { TransitionCutLayer } from './TransitionCutLayer';
import { TransitionLayerHost } from './TransitionLayerHost';

function Harness({ editor }: { readonly editor: EditorSession }) {
  useSessionRevision(editor);
  const registry = createActionRegistry(transitionActions);
  const document = editor.state.document;
  const placements = resolveTransitions(document, { mediaFramesOf: () => assetMediaFrames(fixtureVideo, document.fps) });
  return (
    <TransitionLayerHost session={editor} run={(id, args) => registry.dispatch(id, { editor, timeline: editor.timeline }, args)}>
      <TransitionCutLayer trackId="v1" placements={placements} canvasFrames={300} fps={document.fps} locked={false} />
    </TransitionLayerHost>
  );
}

let mounted: Mounted | undefined;
beforeEach(() => localStorage.clear());
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function open(clips: readonly Clip[]) {
  const document = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map((id) => newTrack(id)), assets: [fixtureVideo], clips };
  const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
  mounted = await mount(<Harness editor={editor} />);
  return editor;
}

const root = () => mounted!.container;
const q = <T extends Element = HTMLElement>(selector: string) => root().querySelector<T>(selector) ?? document.querySelector<T>(selector);
const click = async (element: Element | null) => {
  expect(element).not.toBeNull();
  await act(async () => (element as HTMLElement).click());
};
const buttonNamed = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('.transition-menu button')].find(
    (button) => button.textContent === text || button.getAttribute('aria-label') === text,
  ) ?? null;
const key = async (name: string, target: EventTarget = window) =>
  act(async () => void target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true })));
const bar = (clipId: string) => q(`.timeline-transition-bar[data-clip-id="${clipId}"]`);
const showTab = async (text: string) => click([...document.querySelectorAll('.transition-picker-tabs button')].find((tab) => tab.textContent?.startsWith(text)) ?? null);
const ab = (extraB: Partial<Clip> = {}) => [
  videoClip('a', 0, 100),
  videoClip('b', 100, 100, extraB),
  videoClip('c', 200, 100, { transition: { type: 'dissolve', durationFrames: 10 } }),
];

describe('transition layer and settings menu', () => {
  it('the "+" at a cut puts a fitted 15-frame dissolve there, one undo step', async () => {
    const editor = await open(ab());
    await click(q('.transition-plus.is-cut[data-clip-id="b"]'));
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition).toEqual({ type: 'dissolve', durationFrames: 15 });
    expect(editor.state.history.past).toHaveLength(1);
    expect(q('.transition-plus.is-cut[data-clip-id="b"]')).toBeNull();
  });

  it('Esc after changing type and length twice leaves transition and history as they were; Enter makes one undo step', async () => {
    const editor = await open(ab({ transition: { type: 'dissolve', durationFrames: 15 } }));
    const history = editor.state.history;
    const b = () => editor.state.document.clips.find((clip) => clip.id === 'b')?.transition;
    await click(bar('b'));
    await showTab('全部');
    await click(buttonNamed('推入'));
    await click(buttonNamed('長'));
    await click(buttonNamed('擦除'));
    await click(buttonNamed('短'));
    expect(b()).toMatchObject({ type: 'wipe', durationFrames: 8 });
    await key('Escape');
    expect(q('.transition-menu')).toBeNull();
    expect(b()).toEqual({ type: 'dissolve', durationFrames: 15 });
    expect(editor.state.history).toBe(history);

    await click(bar('b'));
    await click(buttonNamed('推入'));
    await click(buttonNamed('長'));
    await key('Enter');
    expect(b()).toMatchObject({ type: 'push', durationFrames: 30 });
    expect(editor.state.history.past).toHaveLength(history.past.length + 1);
    editor.timeline.handleUndo();
    expect(b()).toEqual({ type: 'dissolve', durationFrames: 15 });
  });

  it("opening another bar's menu cancels the first one's changes", async () => {
    const editor = await open(ab({ transition: { type: 'dissolve', durationFrames: 15 } }));
    await click(bar('b'));
    await showTab('全部');
    await click(buttonNamed('擦除'));
    await click(bar('c'));
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition).toEqual({ type: 'dissolve', durationFrames: 15 });
    expect(q('.transition-menu')).not.toBeNull();
  });

  it('a right-click menu on a bar or a "+" closes when the window loses focus or on Escape anywhere', async () => {
    await open(ab({ transition: { type: 'dissolve', durationFrames: 15 } }));
    const rightClick = async (element: Element | null) => {
      expect(element).not.toBeNull();
      await act(async () => void element!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 40 })));
    };
    const menu = () => q('.transition-context-menu');
    for (const [target, close] of [
      [() => bar('b'), async () => act(async () => void window.dispatchEvent(new Event('blur')))],
      [() => q('.transition-plus.is-edge[data-clip-id="a"]'), async () => key('Escape', document.body)],
    ] as const) {
      await rightClick(target());
      expect(menu()).not.toBeNull();
      await close();
      expect(menu()).toBeNull();
    }
  });

  it("dragging a cut's right handle shows the new length while the pointer moves and stores it once on release", async () => {
    const editor = await open(ab({ transition: { type: 'dissolve', durationFrames: 16, alignment: 'center' } }));
    const history = editor.state.history;
    // One pixel of the 300-pixel lane is one of the 300 canvas frames.
    const lane = q('.transition-cut-layer')!;
    lane.getBoundingClientRect = () => new DOMRect(0, 0, 300, 20);
    const pointer = (type: string, clientX: number, target: EventTarget = window) =>
      act(async () => void target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX, button: 0 })));
    await pointer('mousedown', 108, q('.timeline-transition-bar[data-clip-id="b"] .transition-bar-handle.is-right')!);
    await pointer('mousemove', 118);
    expect(bar('b')?.dataset.durationFrames).toBe('36');
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition?.durationFrames).toBe(16);
    await pointer('mouseup', 118);
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition).toEqual({ type: 'dissolve', durationFrames: 36, alignment: 'center' });
    expect(editor.state.history.past).toHaveLength(history.past.length + 1);
    expect(bar('b')?.dataset.durationFrames).toBe('36');
  });

  it('10 typed in the seconds field stores 240 frames; Delete there edits the text, outside it removes the transition', async () => {
    const editor = await open(ab({ transition: { type: 'dissolve', durationFrames: 15 } }));
    await click(bar('b'));
    const field = q<HTMLInputElement>('.transition-menu input[type="number"]')!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, '10');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition?.durationFrames).toBe(240);
    await key('Delete', field);
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition).toBeDefined();
    expect(q('.transition-menu')).not.toBeNull();
    await key('Delete');
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.transition).toBeUndefined();
    expect(q('.transition-menu')).toBeNull();
  });

  it("a cut's bar dragged by its body slides along the cut past 4 pixels; the click ending the move opens no menu", async () => {
    const editor = await open(ab({ transition: { type: 'dissolve', durationFrames: 16, alignment: 'center' } }));
    const lane = q('.transition-cut-layer')!;
    lane.getBoundingClientRect = () => new DOMRect(0, 0, 300, 20);
    const pointer = (type: string, clientX: number, target: EventTarget = window) =>
      act(async () => void target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX, button: 0 })));
    const b = () => editor.state.document.clips.find((clip) => clip.id === 'b')?.transition;
    await pointer('mousedown', 100, bar('b')!.querySelector('.timeline-transition-bar-label')!);
    await pointer('mousemove', 97);
    expect(bar('b')?.className).not.toContain('is-moving');
    await pointer('mousemove', 95);
    expect(bar('b')?.className).toContain('is-moving');
    expect(bar('b')?.textContent).toBe('前 13｜後 3 格');
    expect(b()).toEqual({ type: 'dissolve', durationFrames: 16, alignment: 'center' });
    await pointer('mouseup', 95);
    await click(bar('b'));
    expect(b()).toEqual({ type: 'dissolve', durationFrames: 16, alignment: 'custom', beforeFrames: 13 });
    expect(q('.transition-menu')).toBeNull();
    expect(bar('b')?.textContent).toBe('交叉淡化');
    // A press that does not travel is a click: it opens the menu.
    await pointer('mousedown', 100, bar('b')!);
    await pointer('mouseup', 101);
    await click(bar('b'));
    expect(q('.transition-menu')).not.toBeNull();
  });
});
