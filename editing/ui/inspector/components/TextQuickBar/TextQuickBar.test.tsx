// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { QUICK_BAR_COLLAPSED_KEY } from '../../model/textMotionPresets.ts';
import { itemsOfTab, TextQuickBar, type QuickBarStyleItem } from './TextQuickBar.tsx';
import { scenePickerPlacement } from './SceneEffectPicker.tsx';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  localStorage.clear();
});

const baseClip = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 't1',
    assetId: 'a',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: '標題',
    text: '泡芙餓了麼',
    source: {},
    ...extra,
  }) as Clip;

// The bar around a clip that takes its own updates, as the document would.
async function mountBar(initial: Clip) {
  let clip = initial;
  const updates: string[] = [];
  const render = () => (
    <TextQuickBar
      clip={clip}
      styleItems={[]}
      onApplyStyle={() => undefined}
      onPreviewStyle={() => undefined}
      onUpdateClip={(next, description) => {
        clip = next;
        updates.push(description);
      }}
      docked
    />
  );
  mounted = await mount(render());
  const click = async (element: Element | undefined) => {
    if (!element) throw new Error('missing button');
    await act(async () => (element as HTMLElement).click());
    await mounted!.rerender(render());
  };
  const row = (slot: string) => mounted!.container.querySelector(`[data-slot="${slot}"]`)!;
  const button = (scope: Element, text: string) => [...scope.querySelectorAll('button')].find((candidate) => candidate.textContent === text);
  await click(button(mounted.container, '動作'));
  return { clip: () => clip, updates, row, button, click };
}

it('a mode picked while the slot is off changes nothing until a preset comes by word', async () => {
  const bar = await mountBar(baseClip());
  await bar.click(bar.button(bar.row('enter'), '逐詞'));
  expect(bar.updates).toEqual([]);
  await bar.click(bar.button(bar.row('enter'), '彈出'));
  expect(bar.updates).toEqual(['出現「彈出」']);
  expect(bar.clip().enterAnimation).toMatchObject({ enabled: true, type: 'popIn', unit: 'word' });
  expect(bar.row('enter').querySelector('[aria-checked="true"]')?.textContent).toBe('逐詞');
});

it('shows a by-line backward slot with extra buttons, and 無 removes a by-character exit', async () => {
  const bar = await mountBar(
    baseClip({
      enterAnimation: { enabled: true, type: 'fadeIn', unit: 'line', order: 'backward' },
      exitAnimation: { enabled: true, type: 'popOut', unit: 'char', stagger: 0 },
    }),
  );
  expect(bar.button(bar.row('enter'), '逐行')?.getAttribute('aria-checked')).toBe('true');
  expect(bar.button(bar.row('enter'), '從右到左')?.getAttribute('aria-checked')).toBe('true');
  expect(bar.button(bar.row('exit'), '單字')?.getAttribute('aria-checked')).toBe('true');
  await bar.click(bar.button(bar.row('exit'), '逐字'));
  expect(bar.clip().exitAnimation).toMatchObject({ unit: 'char' });
  expect((bar.clip().exitAnimation as { stagger?: number }).stagger).toBeUndefined();
  await bar.click(bar.button(bar.row('enter'), '順序'));
  expect((bar.clip().enterAnimation as { order?: string }).order).toBeUndefined();
  await bar.click(bar.button(bar.row('exit'), '無'));
  expect(bar.clip().exitAnimation).toBeUndefined();
  expect(bar.updates.at(-1)).toBe('尾巴：無');
});

it('folds to one button and remembers it', async () => {
  const bar = await mountBar(baseClip());
  await bar.click(bar.button(mounted!.container, '收合'));
  expect(localStorage.getItem(QUICK_BAR_COLLAPSED_KEY)).toBe('1');
  expect(mounted!.container.textContent).toBe('✦ 快速樣式 / 動作');
});

it('lists built-in styles under their family only, and the user’s own under 我的樣式', () => {
  const items: QuickBarStyleItem[] = [
    { id: 'n', name: 'POP·霓虹藍', source: 'builtin', category: 'legacy-neon' },
    { id: 'm', name: '我的', source: 'mine', category: 'legacy-neon' },
    { id: 'x', name: '別處', source: 'shared', category: 'legacy-neon' },
  ];
  expect(itemsOfTab(items, 'neon').map((item) => item.id)).toEqual(['n']);
  expect(itemsOfTab(items, 'title')).toEqual([]);
  expect(itemsOfTab(items, 'mine').map((item) => item.id)).toEqual(['m']);
});

it.each([
  ['room above', { top: 600, bottom: 630, left: 400, width: 100 }, { width: 560, left: 170, bottom: 408, maxHeight: 576 }],
  ['little room above, more below', { top: 100, bottom: 130, left: 0, width: 40 }, { width: 560, left: 8, top: 138, maxHeight: 854 }],
  ['no button', undefined, { width: 560, left: 220, bottom: 80 }],
])('places the scene picker with %s', (_name, anchor, expected) => {
  expect(scenePickerPlacement(anchor, { width: 1000, height: 1000 })).toEqual(expected);
});
