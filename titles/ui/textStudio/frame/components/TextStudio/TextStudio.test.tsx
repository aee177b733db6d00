// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../../../project/ui/model/document.ts';
import { projectTextPresets } from '../../../../../../pages/ui/textPresets/projectTextPresets.ts';
import { TextStudio, type TextStudioProps } from './TextStudio.tsx';

const opened: { unmount: () => Promise<void> }[] = [];
afterEach(async () => {
  for (const mounted of opened.splice(0)) await mounted.unmount();
  document.body.innerHTML = '';
  localStorage.clear();
});

const card = (id: string, start = 30): Clip =>
  ({ id, assetId: 'a', trackId: 'v1', timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: 60, label: id, text: `字卡 ${id}`, source: 'user' }) as Clip;

function project(clips: readonly Clip[]): ProjectDocument {
  return { ...createNewProject(), clips };
}

async function open(overrides: Partial<TextStudioProps> = {}) {
  const clips = [card('c1'), card('c2', 200), card('c3', 400)];
  const props: TextStudioProps = {
    project: project(clips),
    clip: clips[0],
    library: projectTextPresets(createNewProject()),
    playheadFrame: 40,
    embedded: true,
    selectedTextClipIds: ['c1'],
    onUpdateClip: vi.fn(),
    onUpdateClips: vi.fn(),
    onUpdateSelectedClipTextProperties: vi.fn(),
    onLibraryChange: vi.fn(),
    onPlayheadSync: vi.fn(),
    onOpenLibraryManager: vi.fn(),
    onPreviewCaptionBeatSplit: vi.fn(),
    onClose: vi.fn(),
    ...overrides,
  };
  const mounted = await mount(<TextStudio {...props} />);
  opened.push(mounted);
  const root = () => mounted.container.querySelector<HTMLElement>('.text-studio')!;
  const frame = () => Number(root().dataset.studioFrame);
  return { props, mounted, root, frame };
}

const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) =>
  act(async () => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  });

const wait = (ms: number) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms)));

describe('TextStudio', () => {
  it('opens on the host playhead inside the card and on the section asked for', async () => {
    const { root, frame } = await open({ initialSection: 'main/motion/enter' });
    expect(frame()).toBe(40);
    expect(root().dataset.studioSection).toBe('main/motion/enter');
    expect(root().querySelector('.studio-options-heading')?.textContent).toBe('字卡 c1 › 入場');
    expect(document.body.dataset.textStudioOpen).toBe('1');
  });

  it('plays with Space, starting over from the first frame at the end, and leaves with Escape at the frame shown', async () => {
    const { root, frame, props } = await open({ playheadFrame: 89 });
    expect(frame()).toBe(89);
    await press(' ');
    expect(root().dataset.studioPlaying).toBe('1');
    // The first tick may come late on a busy machine: wait for it, then it must have started over.
    for (let tries = 0; tries < 60 && frame() === 89; tries++) await wait(50);
    expect(frame()).toBeGreaterThanOrEqual(30);
    expect(frame()).toBeLessThan(89);
    await press(' ');
    expect(root().dataset.studioPlaying).toBe('0');
    const stopped = frame();
    await press('Escape');
    expect(props.onClose).toHaveBeenCalledWith(stopped);
  });

  it('reports a paused playhead once it rests', async () => {
    const { props } = await open();
    await wait(200);
    expect(props.onPlayheadSync).toHaveBeenLastCalledWith(40);
  });

  it('leaves keys alone while an input method composes or a field has the focus', async () => {
    const field = document.createElement('input');
    document.body.appendChild(field);
    const { root, props } = await open();
    await press(' ', { isComposing: true });
    await press(' ', {}, field);
    await press('Escape', { keyCode: 229 } as KeyboardEventInit);
    expect(root().dataset.studioPlaying).toBe('0');
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('keeps Escape for a transform drag, and leaves once it is over', async () => {
    const { props } = await open();
    document.body.classList.add('preview-transform-dragging-move');
    await press('Escape');
    expect(props.onClose).not.toHaveBeenCalled();
    document.body.classList.remove('preview-transform-dragging-move');
    await press('Escape');
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('edits several selected titles as a batch, sending a frame change as changed properties to all of them', async () => {
    const { root, props, mounted } = await open({ selectedTextClipIds: ['c1', 'c2', 'c3'], initialSection: 'batch' });
    expect(root().querySelector('.studio-options')?.textContent).toContain('批次調整 3 段；只套用你調整的屬性，各段文字內容保持原樣。');
    await mounted.rerender(<TextStudio {...props} key="frame" initialSection="main/frame" />);
    expect(root().querySelector('.studio-options')?.textContent).toContain('批次調整 3 段；只套用你調整的屬性。');
    await act(async () => root().querySelector<HTMLInputElement>('.frame-panel-switch input')!.click());
    expect(props.onUpdateSelectedClipTextProperties).toHaveBeenCalledWith(['c1', 'c2', 'c3'], {
      textStyle: expect.objectContaining({ backgroundBox: expect.anything() }),
    });
    expect(props.onUpdateClip).not.toHaveBeenCalled();
  });

  it('stores a column width moved with the arrow keys', async () => {
    const { root } = await open();
    const separator = root().querySelector<HTMLElement>('[aria-label="調整選項欄寬度"]')!;
    await press('ArrowLeft', {}, separator);
    expect(separator.getAttribute('aria-valuenow')).toBe('370');
    expect(JSON.parse(localStorage.getItem('korvel.studio-columns.v1') ?? '{}')).toEqual({ left: 250, right: 370 });
  });

  it('selects the main text or a layer from its hit box on the stage', async () => {
    const layered = { ...card('c1'), textGraphicLayers: [{ id: 'l1', name: '副標', contentSource: 'custom', text: '小字' }] } as Clip;
    const { root } = await open({ clip: layered, project: project([layered]), initialSection: 'decorations' });
    await settle();
    const hit = (text: string) => root().querySelector<HTMLButtonElement>(`[aria-label="編輯文字：${text}"]`);
    expect(hit('字卡 c1')?.title).toBe('按一下選取；雙擊直接改字');
    await act(async () => hit('小字')!.click());
    expect(root().dataset.studioSection).toBe('layer:l1/font');
    await act(async () => hit('字卡 c1')!.click());
    expect(root().dataset.studioSection).toBe('main/font');
    // The selected text carries the transform box instead of its hit box.
    expect(root().querySelector('.studio-stage-scene .preview-transform-box')).not.toBeNull();
  });

  it('drags a decoration handle on the stage: previewed, written on release, and put back by Escape without leaving', async () => {
    const decorated = {
      ...card('c1'),
      textStyle: {
        decorations: [
          { id: 'd1', kind: 'arrow', start: { target: 'canvas', anchor: 'center', x: 100, y: 100 }, end: { target: 'canvas', anchor: 'center', x: 300, y: 100 } },
        ],
      },
    } as unknown as Clip;
    const { root, props } = await open({ clip: decorated, project: project([decorated]), initialSection: 'decoration:d1' });
    const handle = () => root().querySelector<HTMLElement>('.studio-decoration-handle[aria-label="拖曳裝飾起點"]')!;
    const pointer = (target: EventTarget, type: string, x: number) =>
      act(async () => void target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: x, clientY: 10, button: 0, pointerId: 1 })));
    const startLeft = handle().style.left;

    await pointer(handle(), 'pointerdown', 1);
    await pointer(window, 'pointermove', 2);
    expect(handle().style.left).not.toBe(startLeft);
    await press('Escape');
    expect(props.onClose).not.toHaveBeenCalled();
    expect(handle().style.left).toBe(startLeft);
    expect(props.onUpdateClip).not.toHaveBeenCalled();

    await pointer(handle(), 'pointerdown', 1);
    await pointer(window, 'pointermove', 2);
    await pointer(window, 'pointerup', 2);
    expect(props.onUpdateClip).toHaveBeenCalledTimes(1);
    const written = vi.mocked(props.onUpdateClip).mock.calls[0][0].textStyle?.decorations?.[0];
    expect(written?.start).not.toEqual(decorated.textStyle?.decorations?.[0].start);
  });
});
