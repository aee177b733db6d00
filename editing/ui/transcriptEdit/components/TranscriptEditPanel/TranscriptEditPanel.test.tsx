// @vitest-environment happy-dom
// The transcript edit panel: a drag over the manuscript picks stretches of sentences (Ctrl adds or
// takes away), a click on a marked sentence drops it, a double click jumps, and the build hands the
// picks over in reading order.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount.tsx';
import { createNewProject } from '../../../../../project/ui/model/document.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { TranscriptEditPanel } from './TranscriptEditPanel.tsx';

const caption = (id: string, trackId: string, start: number, text: string): Clip => ({
  id,
  assetId: 'a',
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  text,
  source: 'user',
});
const project = {
  ...createNewProject(new Date(0)),
  fps: 30,
  clips: [caption('c2', 't1', 1950, '第二句話'), caption('c1', 't1', 0, '  第一句話  '), caption('e', 't2', 60, 'English')],
};

let mounted: Mounted | undefined;
afterEach(() => mounted?.unmount());

async function open() {
  const onJumpToClip = vi.fn();
  const onBuildSequence = vi.fn();
  mounted = await mount(<TranscriptEditPanel project={project} onJumpToClip={onJumpToClip} onBuildSequence={onBuildSequence} />);
  const toggle = mounted.container.querySelector('.transcript-edit-toggle') as HTMLButtonElement;
  // The panel floats over the page, outside the toggle's own element.
  const container = document.body;
  await act(async () => toggle.click());
  const sentence = (id: string) => container.querySelector(`[data-clip-id="${id}"]`) as HTMLElement;
  const manuscript = () => container.querySelector('.transcript-edit-manuscript') as HTMLElement;
  // A drag from one point of the manuscript's text to another, as the mouse makes it.
  const drag = (from: [string, number], to: [string, number], ctrlKey = false) =>
    act(async () => {
      manuscript().dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, ctrlKey }));
      const range = document.createRange();
      range.setStart(sentence(from[0]).firstChild!, from[1]);
      range.setEnd(sentence(to[0]).firstChild!, to[1]);
      window.getSelection()!.removeAllRanges();
      window.getSelection()!.addRange(range);
      manuscript().dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0, detail: 1 }));
    });
  // A click without a drag: press, release over nothing selected, click.
  const click = (id: string) =>
    act(async () => {
      window.getSelection()!.removeAllRanges();
      for (const type of ['mousedown', 'mouseup', 'click']) sentence(id).dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, detail: 1 }));
    });
  const build = () => [...container.querySelectorAll('button')].find((button) => button.textContent?.startsWith('加入新的時間軸'))!;
  return { container, toggle, sentence, drag, click, build, onJumpToClip, onBuildSequence };
}

describe('the transcript edit panel', () => {
  it('shows the sentences by start with their times, and the tracks with text', async () => {
    const { container, toggle, sentence, build } = await open();
    expect(toggle.getAttribute('aria-pressed')).toBe('true');
    expect(toggle.title).toBe('聽打剪接：依聽打的文字圈選段落，加入新的時間軸');
    expect(container.querySelector('[role="dialog"]')!.getAttribute('aria-label')).toBe('聽打剪接');
    expect([...container.querySelectorAll('[data-clip-id]')].map((element) => element.textContent)).toEqual(['第一句話', 'English', '第二句話']);
    expect(sentence('c2').title).toBe('1:05 — 雙擊跳轉');
    expect([...container.querySelectorAll('select option')].map((option) => option.textContent)).toEqual(['全部軌道', 'T1', 'T2']);
    expect([build().disabled, build().textContent]).toEqual([true, '加入新的時間軸（0 段）']);
  });

  it('picks what a drag covers, adds with Ctrl, takes away with Ctrl over picked sentences, and builds in reading order', async () => {
    const panel = await open();
    await panel.drag(['c2', 2], ['c2', 4]);
    expect(panel.sentence('c2').querySelector('mark')!.textContent).toBe('句話');
    await panel.drag(['c1', 3], ['e', 2], true);
    expect(panel.toggle.textContent).toBe('聽打剪接（3）');
    expect(panel.container.textContent).toContain('3 段已圈選');
    await act(async () => panel.build().click());
    expect(panel.onBuildSequence).toHaveBeenLastCalledWith([
      { clipId: 'c1', startChar: 3, endChar: 4, isFullSentence: false },
      { clipId: 'e', startChar: 0, endChar: 2, isFullSentence: false },
      { clipId: 'c2', startChar: 2, endChar: 4, isFullSentence: false },
    ]);
    await panel.drag(['e', 0], ['e', 1], true);
    expect(panel.toggle.textContent).toBe('聽打剪接（2）');
    // Without Ctrl a drag starts the picks over.
    await panel.drag(['e', 0], ['e', 7]);
    expect(panel.toggle.textContent).toBe('聽打剪接（1）');
  });

  it('drops a pick on a click, jumps on a double click, clears the picks with another track, and keeps them when closed', async () => {
    const panel = await open();
    await panel.drag(['c1', 0], ['c2', 1]);
    const picked = () => [...panel.container.querySelectorAll<HTMLElement>('.picked')].map((element) => element.dataset.clipId);
    vi.useFakeTimers();
    await panel.click('e');
    await act(async () => vi.advanceTimersByTime(400));
    expect(picked()).toEqual(['c1', 'c2']);
    // A double click jumps and keeps the pick.
    await panel.click('c1');
    await act(async () => panel.sentence('c1').dispatchEvent(new MouseEvent('dblclick', { bubbles: true, detail: 2 })));
    await act(async () => vi.advanceTimersByTime(400));
    vi.useRealTimers();
    expect(panel.onJumpToClip).toHaveBeenCalledWith('c1');
    expect(picked()).toEqual(['c1', 'c2']);

    await act(async () => (panel.container.querySelector('[aria-label="關閉聽打剪接"]') as HTMLButtonElement).click());
    expect(panel.container.querySelector('[role="dialog"]')).toBeNull();
    await act(async () => panel.toggle.click());
    expect(panel.toggle.textContent).toBe('聽打剪接（2）');

    const select = panel.container.querySelector('select') as HTMLSelectElement;
    await act(async () => {
      select.value = 't2';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect([panel.toggle.textContent, panel.container.querySelectorAll('[data-clip-id]').length]).toEqual(['聽打剪接', 1]);
  });

  it('reads that a track without text has none', async () => {
    mounted = await mount(<TranscriptEditPanel project={createNewProject(new Date(0))} onJumpToClip={vi.fn()} onBuildSequence={vi.fn()} />);
    await act(async () => (mounted!.container.querySelector('.transcript-edit-toggle') as HTMLButtonElement).click());
    expect(document.querySelector('.transcript-edit-empty')!.textContent).toBe('這個軌道沒有聽打文字。');
    expect(document.querySelector('.transcript-edit-hint')!.textContent).toBe('拖曳圈選字詞 · Ctrl+拖曳加選 · 點綠色取消');
  });
});
