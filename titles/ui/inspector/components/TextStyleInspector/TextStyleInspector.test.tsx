// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { TextStyleInspector, type TextStyleInspectorProps } from './TextStyleInspector.tsx';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const CLIP: Clip = {
  id: 'clip_t',
  assetId: 'asset_t',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  label: '今天天氣',
  text: '今天天氣',
  source: 'user',
  textStyle: normalizeTextStyle({
    strokes: [{ id: 'outline', enabled: true, color: '#000000', width: 8, order: 0 }],
    glow: { enabled: true, color: '#ff00ff', blur: 20, intensity: 1, opacity: 0.9 },
  }),
};

/** The inspector over a clip kept in state, as a host keeps it; `current()` reads the committed clip. */
async function mountHost(props: Partial<TextStyleInspectorProps> = {}) {
  let latest = CLIP;
  function Host() {
    const [clip, setClip] = useState(CLIP);
    latest = clip;
    return <TextStyleInspector clip={clip} sections={['content', 'font', 'look']} {...props} onUpdateClip={setClip} />;
  }
  mounted = await mount(<Host />);
  return { root: mounted.container, current: () => latest };
}

const row = (root: HTMLElement, key: string) => root.querySelector<HTMLElement>(`[data-stack-key="${key}"]`);
const button = (root: ParentNode, text: string) => [...root.querySelectorAll('button')].find((entry) => entry.textContent?.trim() === text)!;

async function fire(element: Element, event: Event): Promise<void> {
  await act(async () => {
    element.dispatchEvent(event);
  });
}

it('hides an entry with its eye (kept, shown dim), and copies and deletes through the right-click actions', async () => {
  const { root, current } = await mountHost();
  await act(async () => row(root, 'glow')!.querySelector<HTMLButtonElement>('button[aria-label="暫時隱藏字暈光"]')!.click());
  expect(row(root, 'glow')?.classList.contains('is-hidden')).toBe(true);
  expect(normalizeTextStyle(current().textStyle)).toMatchObject({ glow: { enabled: false }, hiddenEffects: ['glow'] });

  await fire(row(root, 'stroke:outline')!, new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  const menu = root.querySelector('.style-stack-actions')!;
  expect([...menu.querySelectorAll('button')].map((entry) => entry.textContent)).toEqual(['隱藏', '複製', '刪除', '取消']);
  await act(async () => button(menu, '複製').click());
  expect(normalizeTextStyle(current().textStyle).strokes.map((stroke) => stroke.id)).toEqual(['outline', 'stroke_2']);
  // The copy opens its editor.
  expect(row(root, 'stroke:stroke_2')?.classList.contains('is-open')).toBe(true);

  await act(async () => row(root, 'glow')!.querySelector<HTMLButtonElement>('.style-stack-more')!.click());
  await act(async () => button(root.querySelector('.style-stack-actions')!, '刪除').click());
  expect(row(root, 'glow')).toBeNull();
  expect(normalizeTextStyle(current().textStyle).hiddenEffects).toBeUndefined();
});

it('a focused entry shows alone and says so once it is deleted', async () => {
  const { root } = await mountHost({ styleTreeFocusKey: 'glow', sections: ['look'] });
  expect([...root.querySelectorAll('[data-stack-key]')].map((entry) => (entry as HTMLElement).dataset.stackKey)).toEqual(['glow']);
  expect(root.querySelector('.style-stack-add')).toBeNull();
  await act(async () => row(root, 'glow')!.querySelector<HTMLButtonElement>('.style-stack-more')!.click());
  await act(async () => button(root.querySelector('.style-stack-actions')!, '刪除').click());
  expect(root.textContent).toContain('這個效果已經刪除了。');
});

it('styles the selected characters, keeps the selection when the text area is left, and clears the run', async () => {
  const { root, current } = await mountHost();
  const area = root.querySelector('textarea')!;
  // React reports a selection of the focused field when the pointer is let go over it.
  await act(async () => area.focus());
  area.setSelectionRange(0, 2);
  await fire(area, new MouseEvent('mouseup', { bubbles: true }));
  area.setSelectionRange(4, 4);
  await fire(area, new FocusEvent('focusout', { bubbles: true }));
  expect(root.textContent).toContain('正在調整選取文字「今天」的字型外觀。');
  await act(async () => button(root, '300').click());
  expect(current().textRuns).toEqual([expect.objectContaining({ startOffset: 0, endOffset: 2, style: { fontSize: 300 }, label: '手動局部樣式' })]);
  expect(normalizeTextStyle(current().textStyle).fontSize).toBe(200);
  expect(button(root, '300').getAttribute('aria-pressed')).toBe('true');
  await act(async () => button(root, '清除選字樣式').click());
  expect(current().textRuns).toBeUndefined();

  // The fill colour picked for the selection becomes a run of that colour alone, though the control
  // reports the switched-off gradient with it.
  await act(async () => row(root, 'fill')!.querySelector<HTMLButtonElement>('.style-stack-name')!.click());
  const swatch = root.querySelector<HTMLInputElement>('[data-stack-key="fill"] input[aria-label="選擇文字純色"]')!;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(swatch, '#ff0000');
  await fire(swatch, new Event('input', { bubbles: true }));
  expect(current().textRuns).toEqual([expect.objectContaining({ startOffset: 0, endOffset: 2, style: { color: '#ff0000' }, label: '手動局部樣式' })]);
  expect(normalizeTextStyle(current().textStyle).color).toBe('#ffffff');
});

it('the font heading’s ＋ opens and closes the stack’s add menu, whose taken kinds are disabled', async () => {
  const { root } = await mountHost();
  const plus = root.querySelector<HTMLButtonElement>('button[aria-label="新增文字效果"]')!;
  const press = async () => {
    await fire(plus, new PointerEvent('pointerdown', { bubbles: true }));
    await act(async () => plus.click());
  };
  await press();
  const glow = button(root.querySelector('.style-stack-add-menu')!, '字暈光');
  expect([glow.disabled, glow.title]).toEqual([true, '已經有了']);
  expect(button(root.querySelector('.style-stack-add-menu')!, '字邊').disabled).toBe(false);
  await press();
  expect(root.querySelector('.style-stack-add-menu')).toBeNull();
});
