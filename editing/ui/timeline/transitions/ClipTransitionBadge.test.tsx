// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import { createNewProject } from '../../../../project/ui/model/document';
import { newTrack } from '../../../../project/ui/model/tracks';
import { createActionRegistry } from '../../actions/registry';
import { createEditorSession, type EditorSession } from '../../editor/editorSession';
import { useSessionRevision } from '../../editor/useEditorSession';
import { fixtureVideo, videoClip } from '../commands/commandFixture';
import { ClipTransitionBadge } from './ClipTransitionBadge';
import { transitionActions } from './transitionActions';
import { TransitionLayerHost } from './TransitionLayerHost';

function Harness({ editor }: { readonly editor: EditorSession }) {
  useSessionRevision(editor);
  const registry = createActionRegistry(transitionActions);
  const clip = editor.state.document.clips.find((candidate) => candidate.id === 'b')!;
  return (
    <TransitionLayerHost session={editor} run={(id, args) => registry.dispatch(id, { editor, timeline: editor.timeline }, args)}>
      <ClipTransitionBadge clip={clip} left="0px" />
    </TransitionLayerHost>
  );
}

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const picture = { id: 'asset_p', type: 'image' as const, name: 'p', path: '/p.png', fps: 30, durationFrames: 150 };

describe('the clip transition badge', () => {
  it('names the transition, and its menu changes the type keeping the length, sets the length and removes it', async () => {
    const document = {
      ...createNewProject(new Date(0)),
      tracks: [newTrack('v1')],
      assets: [fixtureVideo, picture],
      clips: [videoClip('p', 0, 100, { assetId: 'asset_p' }), videoClip('b', 100, 100, { transition: { type: 'dissolve', durationFrames: 300 } })],
    };
    const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
    mounted = await mount(<Harness editor={editor} />);
    const transition = () => editor.state.document.clips.find((clip) => clip.id === 'b')?.transition;
    const badge = () => mounted!.container.querySelector<HTMLElement>('.timeline-clip-transition-badge')!;
    expect([badge().textContent, badge().title, badge().getAttribute('aria-label')]).toEqual(['⧉', '轉場：交叉淡化（240 幀）', '轉場：交叉淡化 240 幀；按一下修改']);
    await act(async () => badge().click());
    const menu = () => window.document.querySelector<HTMLElement>('.clip-transition-badge-menu');
    const types = [...menu()!.querySelectorAll('[role="radio"]')];
    expect(types.map((type) => [type.textContent, type.getAttribute('aria-checked')])).toEqual([
      ['交叉淡化', 'true'],
      ['淡入黑', 'false'],
      ['淡入白', 'false'],
    ]);
    await act(async () => (types[1] as HTMLElement).click());
    expect(transition()).toEqual({ type: 'dipToBlack', durationFrames: 240 });
    const slider = menu()!.querySelector<HTMLInputElement>('input[type="range"]')!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(slider, '45');
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(transition()).toEqual({ type: 'dipToBlack', durationFrames: 45 });
    expect(menu()!.textContent).toContain('45 幀');
    await act(async () => [...menu()!.querySelectorAll('button')].find((button) => button.textContent === '移除轉場')!.click());
    expect(transition()).toBeUndefined();
    expect(menu()).toBeNull();
    expect(mounted.container.querySelector('.timeline-clip-transition-badge')).toBeNull();
  });
});
