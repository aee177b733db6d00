// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';
import { installFakeShell } from '../../../../pages/ground/bridge/testing/fakeShell.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { StandaloneTextStudio, type StandaloneStudioViewProps } from './StandaloneTextStudio.tsx';

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const clip = (id: string, text: string): Clip => ({ id, text }) as unknown as Clip;
const state = (clipId: string, text: string, ackSeq: number) => ({
  project: { id: 'p', clips: [clip('a', 'a'), clip('b', 'b')], softwareSettings: {}, textPresets: { stylePresets: [] } },
  clipId,
  clip: clip(clipId, text),
  ackSeq,
  playheadFrame: 48,
});

async function studioWindow() {
  const shell = installFakeShell();
  let shown: StandaloneStudioViewProps | null = null;
  const Studio = (props: StandaloneStudioViewProps) => {
    shown = props;
    return <p className="fake-studio">{String(props.clip.text)}</p>;
  };
  const mounted = await mount(<StandaloneTextStudio Studio={Studio} />);
  await settle();
  const view = () => {
    if (!shown) throw new Error('the studio is not shown');
    return shown;
  };
  const deliver = (payload: unknown) => act(async () => shell.dispatch('text-studio:state', payload));
  const studioText = () => mounted.container.querySelector('.fake-studio')?.textContent ?? null;
  return { shell, mounted, view, deliver, studioText };
}

describe('StandaloneTextStudio', () => {
  it('shows the waiting text until a state arrives, and says it is ready once it listens', async () => {
    const { shell, mounted, deliver, studioText } = await studioWindow();
    expect(shell.listening('text-studio:state')).toBe(1);
    expect(shell.emitted.map((event) => event.name)).toEqual(['text-studio:ready']);
    expect(mounted.container.textContent).toContain('字卡工作室');
    expect(mounted.container.textContent).toContain('在剪輯視窗雙擊一段文字，就會在這裡打開。');
    await deliver({ project: state('a', 'x', 0).project, ackSeq: 0 });
    expect(studioText()).toBeNull();
    await deliver(state('a', '第一段', 0));
    expect(studioText()).toBe('第一段');
    expect(mounted.container.textContent).not.toContain('在剪輯視窗雙擊一段文字');
  });

  it('sends each edit with a rising seq and keeps it against a state that has not seen it', async () => {
    const { shell, view, deliver, studioText } = await studioWindow();
    await deliver(state('a', 'opened', 5));
    await act(async () => view().onUpdateClip(clip('a', 'edit one')));
    await act(async () => view().onUpdateClip(clip('a', 'edit two')));
    expect(studioText()).toBe('edit two');
    expect(shell.emitted.filter((event) => event.name === 'text-studio:update-clip').map((event) => event.payload)).toEqual([
      { clip: clip('a', 'edit one'), seq: 6 },
      { clip: clip('a', 'edit two'), seq: 7 },
    ]);
    await deliver(state('a', 'late', 6));
    expect(studioText()).toBe('edit two');
    await deliver(state('b', 'another clip', 1));
    expect(studioText()).toBe('another clip');
    await act(async () => view().onUpdateClip(clip('b', 'b edited')));
    expect(shell.emitted.at(-1)).toEqual({ name: 'text-studio:update-clip', payload: { clip: clip('b', 'b edited'), seq: 2 } });
  });

  it('shows the project with its clip and presets, and passes presets, playhead, library and done on', async () => {
    const { shell, view, deliver } = await studioWindow();
    await deliver(state('b', 'shown', 0));
    expect(view().project.clips.map((entry) => entry.text)).toEqual(['a', 'shown']);
    expect(view().project.softwareSettings.textPresets).toEqual({ stylePresets: [] });
    expect(view().playheadFrame).toBe(48);
    expect(view().selectedTextClipIds).toEqual(['b']);

    const library = { ...view().library, stylePresets: [] };
    await act(async () => view().onLibraryChange(library));
    await act(async () => view().onPlayheadSync(90));
    await act(async () => view().onOpenLibraryManager('motion'));
    expect(shell.emitted.slice(1)).toEqual([
      { name: 'text-studio:set-text-presets', payload: { textPresets: library } },
      { name: 'text-studio:set-playhead', payload: { frame: 90 } },
      { name: 'text-studio:open-library', payload: { section: 'motion' } },
    ]);
    expect(view().project.textPresets).toBe(library);

    await act(async () => view().onClose(90));
    expect(shell.calls.map((call) => call.command)).toEqual(['close_text_studio_window']);
    window.dispatchEvent(new Event('beforeunload'));
    expect(shell.emitted.at(-1)).toEqual({ name: 'text-studio:closed', payload: undefined });
  });

  it('edits of several clips change only the shown one', async () => {
    const { shell, view, deliver, studioText } = await studioWindow();
    await deliver(state('a', 'opened', 0));
    await act(async () => view().onUpdateClips([clip('b', 'other'), clip('a', 'mine')]));
    expect(studioText()).toBe('mine');
    expect(shell.emitted.filter((event) => event.name === 'text-studio:update-clip')).toHaveLength(1);
  });
});
