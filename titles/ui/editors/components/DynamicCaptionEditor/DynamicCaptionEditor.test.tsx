// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { DynamicCaption } from '../../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { click, named, pointer, press, typeAndLeave } from '../../testing/fields.ts';
import { editDynamicCaption, parseKeywords } from '../../model/captionEdits.ts';
import { CaptionTimingEditor } from '../CaptionTimingEditor/CaptionTimingEditor.tsx';
import { DynamicCaptionEditor } from './DynamicCaptionEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const clip = (extra: Record<string, unknown> = {}): Clip => ({ id: 'c', text: '大家好今天', ...extra }) as unknown as Clip;
const timings = [
  { id: 't1', startOffset: 0, endOffset: 2, startFrame: 0, endFrame: 10 },
  { id: 't2', startOffset: 2, endOffset: 3, startFrame: 12, endFrame: 20 },
  { id: 't3', startOffset: 3, endOffset: 5, startFrame: 24, endFrame: 40 },
];

async function captionEditor(stored: Record<string, unknown> | undefined, durationFrames: number | undefined) {
  const changes: Clip[] = [];
  const mounted = await mount(
    <DynamicCaptionEditor clip={clip(stored ? { dynamicCaption: stored } : {})} fps={30} durationFrames={durationFrames} onChange={(next) => changes.push(next)} />,
  );
  return { root: mounted.container, changes, caption: () => changes.at(-1)?.dynamicCaption as DynamicCaption | undefined };
}

describe('DynamicCaptionEditor', () => {
  it('"放大倍率（%）" 90 is stored as a follow scale of 1; 150 as 1.5', async () => {
    const { root, caption } = await captionEditor({ mode: 'karaoke', followScaleMode: 'read' }, 60);
    expect(named(root, '放大倍率（%）').value).toBe('112');
    typeAndLeave(named(root, '放大倍率（%）'), '90');
    expect(caption()?.followScale).toBe(1);
    typeAndLeave(named(root, '放大倍率（%）'), '150');
    expect(caption()?.followScale).toBe(1.5);
  });

  it('an unreadable follow amount restores the shown value and writes nothing', async () => {
    const { root, changes } = await captionEditor({ mode: 'reveal', followMotion: 'lift', followMotionAmount: 80 }, 60);
    typeAndLeave(named(root, '動作幅度（%）'), 'abc');
    expect(changes).toEqual([]);
    expect(named(root, '動作幅度（%）').value).toBe('80');
    typeAndLeave(named(root, '動作幅度（%）'), '-20');
    expect(changes.at(-1)?.dynamicCaption).toMatchObject({ followMotionAmount: 0 });
  });

  it.each([
    ['karaoke', ['放大方式', '跟讀顏色', '未讀顏色', '已讀顏色'], ['關鍵詞', '未讀透明度數值']],
    ['reveal', ['放大方式'], ['跟讀顏色', '關鍵詞']],
    ['word', ['純高亮', '關鍵詞', '未讀透明度數值', '跟讀顏色', '關鍵詞顏色'], ['放大方式', '動作強度數值', '每句字詞數數值', '未讀顏色']],
    ['phrase', ['每句字詞數數值'], ['放大方式']],
  ] as const)('mode %s shows its own settings', async (mode, shown, hidden) => {
    const { root } = await captionEditor({ mode }, 60);
    for (const name of shown) expect(root.querySelector(`[aria-label="${name}"]`), name).not.toBeNull();
    for (const name of hidden) expect(root.querySelector(`[aria-label="${name}"]`), name).toBeNull();
  });

  it('the base look hides the colours and the keyword colour and shows its note', async () => {
    const { root } = await captionEditor({ mode: 'word', colorMode: 'base', activeAnimation: 'pop' }, 60);
    expect(root.querySelector('[aria-label="跟讀顏色"]')).toBeNull();
    expect(root.querySelector('[aria-label="關鍵詞顏色"]')).toBeNull();
    expect(root.querySelector('[aria-label="動作強度數值"]')).not.toBeNull();
    expect(root.textContent).toContain('沿用字型與外觀的字面、字邊及材質');
  });

  it('keywords split at every kind of comma; turning the caption off without timings removes it', async () => {
    expect(parseKeywords(' AI，重點、注意 ,, ')).toEqual(['AI', '重點', '注意']);
    const { root, changes } = await captionEditor({ mode: 'word' }, 60);
    typeAndLeave(named(root, '關鍵詞'), 'AI，重點');
    expect(changes.at(-1)?.dynamicCaption).toMatchObject({ keywords: ['AI', '重點'] });
    click(Array.from(root.querySelectorAll('button')).find((entry) => entry.textContent?.startsWith('一般字幕'))!);
    expect('dynamicCaption' in changes.at(-1)!).toBe(false);
    expect(editDynamicCaption(clip({ dynamicCaption: { mode: 'word', timings } }), { mode: 'off' }).dynamicCaption).toMatchObject({ mode: 'off', timings });
  });

  it('without a clip length shows the timing summary instead of the lane', async () => {
    const { root } = await captionEditor({ mode: 'word' }, undefined);
    expect(root.querySelector('[aria-label="字詞時間 bar"]')).toBeNull();
    expect(root.textContent).toContain('估算節奏，尚未對齊聲音');
  });
});

describe('CaptionTimingEditor', () => {
  async function timingEditor(layout: 'full' | 'lane' | 'fields' = 'full') {
    const changes: DynamicCaption[] = [];
    const seeks: number[] = [];
    const mounted = await mount(
      <CaptionTimingEditor
        text="大家好今天"
        caption={{ mode: 'karaoke', timings, timedText: '大家好今天' }}
        durationFrames={60}
        fps={30}
        layout={layout}
        onChange={(next) => changes.push(next)}
        onSeek={(frame) => seeks.push(frame)}
      />,
    );
    return { root: mounted.container, changes, seeks };
  }

  it('dragging a bar and pressing Escape leaves the timings unchanged', async () => {
    const { root, changes } = await timingEditor();
    const word = root.querySelectorAll<HTMLButtonElement>('.caption-timing-editor-word')[1];
    pointer(word, 'pointerdown', 100);
    pointer(window, 'pointermove', 102);
    expect(root.querySelectorAll<HTMLElement>('.caption-timing-editor-bar')[1].style.left).toBe(`${(14 / 60) * 100}%`);
    press('Escape');
    pointer(window, 'pointerup', 102);
    expect(changes).toEqual([]);
    expect(root.querySelectorAll<HTMLElement>('.caption-timing-editor-bar')[1].style.left).toBe(`${(12 / 60) * 100}%`);
  });

  it('a released drag writes the changed timings as set by hand, trimming stays between neighbours', async () => {
    const { root, changes } = await timingEditor();
    pointer(named(root, '好 出點'), 'pointerdown', 50);
    pointer(window, 'pointerup', 60);
    expect(changes.at(-1)).toMatchObject({ timedText: '大家好今天', timingSource: 'manual' });
    expect(changes.at(-1)?.timings?.[1]).toMatchObject({ startFrame: 12, endFrame: 24 });
    pointer(named(root, '今天 入點'), 'pointerdown', 50);
    act(() => void window.dispatchEvent(new Event('blur')));
    pointer(window, 'pointerup', 20);
    expect(changes).toHaveLength(1);
  });

  it('a bar click selects and seeks; typed frames move that edge; an empty entry is ignored', async () => {
    const { root, changes, seeks } = await timingEditor();
    click(root.querySelectorAll('.caption-timing-editor-word')[2]);
    expect(seeks).toEqual([24]);
    expect(root.textContent).toContain('0.80–1.33 秒 · 30 fps');
    typeAndLeave(named(root, '入點（格）'), '');
    expect(changes).toEqual([]);
    typeAndLeave(named(root, '入點（格）'), '22');
    expect(changes.at(-1)?.timings?.[2]).toMatchObject({ startFrame: 22, endFrame: 40 });
    typeAndLeave(named(root, '出點（格）'), '70');
    expect(changes.at(-1)?.timings?.[2]).toMatchObject({ startFrame: 24, endFrame: 60 });
  });

  it('a new text selects its first entry and drops a drag in progress', async () => {
    const changes: DynamicCaption[] = [];
    const editor = (text: string) => (
      <CaptionTimingEditor
        text={text}
        caption={{ mode: 'karaoke', timings, timedText: '大家好今天' }}
        durationFrames={60}
        fps={30}
        onChange={(next) => changes.push(next)}
      />
    );
    const mounted = await mount(editor('大家好今天'));
    click(mounted.container.querySelectorAll('.caption-timing-editor-word')[2]);
    pointer(mounted.container.querySelectorAll('.caption-timing-editor-word')[2], 'pointerdown', 10);
    await mounted.rerender(editor('早安'));
    pointer(window, 'pointerup', 40);
    expect(changes).toEqual([]);
    expect(mounted.container.querySelector('.caption-timing-editor-text')!.textContent).toBe('早');
    expect(named(mounted.container, '入點（格）').value).toBe('0');
  });

  it.each([
    ['lane', true, false, ''],
    ['fields', false, true, '在底下文字軌選字、拖曳時間；這裡可輸入精確入出點。'],
    ['full', true, true, '拖 bar 中間移動，兩端調整入出點；空隙表示停頓。'],
  ] as const)('layout %s', async (layout, lane, fields, hint) => {
    const { root } = await timingEditor(layout);
    expect(root.querySelector('[aria-label="字詞時間 bar"]') !== null).toBe(lane);
    expect(root.querySelector('[aria-label="入點（格）"]') !== null).toBe(fields);
    if (hint) expect(root.textContent).toContain(hint);
    if (fields) expect(root.textContent).toContain('使用已校正的字詞時間');
  });
});
