// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import type { NativeEffect } from '../../../../../project/ui/model/clipVideo';
import type { NativePluginEntry } from '../../model/nativeEffects';
import { numberText } from '../NativeEffectControls/NativeEffectControl';
import { NativeEffectPanel, type NativeRegionSlotProps } from './NativeEffectPanel';

afterEach(() => {
  document.body.innerHTML = '';
});

// A glow with a closed group, a condition, a hidden value, a region and two presets (one of them the defaults).
const glow: NativePluginEntry = {
  id: 'test.glow',
  name: '光暈',
  version: 3,
  ok: true,
  groups: [{ name: '基本', nameEn: 'Basics' }, { name: '範圍' }, { name: '進階', open: false }],
  params: [
    { key: 'amount', label: '強度', labelEn: 'Amount', type: 'number', min: 0, max: 1, step: 0.05, default: 0.5, group: '基本' },
    { key: 'mode', label: '方式', type: 'select', options: [{ value: 'soft', label: '柔和' }, { value: 'hard' }], default: 'soft', group: '基本' },
    { key: 'edge', label: '硬邊', type: 'number', min: 0, max: 100, default: 10, unit: '%', group: '基本', showWhen: { key: 'mode', equals: 'hard' } },
    { key: 'seed', type: 'number', min: 0, max: 9, default: 1, hidden: true, group: '基本' },
    { key: 'centre', label: '位置', type: 'pad', default: [0, 0], group: '範圍' },
    { key: 'regionWidth', type: 'number', min: 1, max: 100, default: 50, group: '範圍' },
    { key: 'regionHeight', type: 'number', min: 1, max: 100, default: 50, group: '範圍' },
    { key: 'feather', label: '羽化', type: 'number', min: 0, max: 1, default: 0.2, group: '範圍' },
    { key: 'spin', label: '旋轉', type: 'hue', default: 0, group: '進階' },
  ],
  presets: [
    { name: '原樣', values: {} },
    { name: '強烈', values: { amount: 0.9, mode: 'hard' } },
  ],
};

const clipWith = (effect?: NativeEffect) =>
  ({
    id: 'c1',
    assetId: 'a',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 30,
    label: 'c1',
    ...(effect ? { video: { effects: [effect] } } : {}),
  }) as unknown as Clip;
const applied = (params: NativeEffect['params'] = {}): NativeEffect => ({ type: 'effect', id: 'test.glow', version: 1, enabled: true, params });

async function panel(clip: Clip, entry = glow, slots: NativeRegionSlotProps['part'][] = []) {
  const updates: Clip[] = [];
  const region = (props: NativeRegionSlotProps) => {
    slots.push(props.part);
    return <span className={`region-${props.part}`}>{props.region.centerKey}</span>;
  };
  const mounted = await mount(<NativeEffectPanel info={entry} clip={clip} onUpdateClip={(next) => updates.push(next)} region={region} />);
  return { updates, root: mounted.container };
}

const byText = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((candidate) => candidate.textContent === text);
const storedOf = (clip: Clip) => (clip.video?.effects[0] as NativeEffect).params;

describe('NativeEffectPanel', () => {
  it('adds the effect with the plug-in version, or explains why it cannot', async () => {
    const { updates, root } = await panel(clipWith());
    await act(async () => byText(root, '加入「光暈」')!.click());
    expect(updates[0].video?.effects).toEqual([{ type: 'effect', id: 'test.glow', version: 3, enabled: true, params: {} }]);
    const broken = await panel(clipWith(), { ...glow, ok: false, error: undefined });
    expect(byText(broken.root, '加入「光暈」')!.disabled).toBe(true);
    expect(byText(broken.root, '加入「光暈」')!.title).toBe('外掛無法載入');
  });

  it('shows the live badge, presets with reset pressed while nothing is stored, and a preset equal to the defaults stores nothing', async () => {
    const { updates, root } = await panel(clipWith(applied()));
    expect(root.querySelector('.native-effect-live')!.getAttribute('title')).toBe('原生合成器直接在 GPU 上即時算，不用等背景算圖');
    expect(byText(root, '重設參數')!.getAttribute('aria-pressed')).toBe('true');
    expect(byText(root, '原樣')!.getAttribute('aria-pressed')).toBe('true');
    expect(byText(root, '強烈')!.getAttribute('aria-pressed')).toBe('false');
    expect(root.textContent).not.toContain('自訂');
    await act(async () => byText(root, '原樣')!.click());
    await act(async () => byText(root, '強烈')!.click());
    // The preset over the defaults, minus the defaults, with the plug-in's version.
    expect(updates.map((clip) => clip.video?.effects[0])).toEqual([
      { ...applied(), version: 3 },
      { ...applied({ amount: 0.9, mode: 'hard' }), version: 3 },
    ]);
  });

  it('marks a stored value that matches no preset as custom, and reset clears the stored values', async () => {
    const { updates, root } = await panel(clipWith(applied({ amount: 0.7 })));
    expect(byText(root, '重設參數')!.getAttribute('aria-pressed')).toBe('false');
    expect(root.querySelector('.native-effect-custom')!.textContent).toBe('自訂');
    await act(async () => byText(root, '重設參數')!.click());
    expect(storedOf(updates[0])).toEqual({});
    const strong = await panel(clipWith(applied({ amount: 0.9, mode: 'hard' })));
    expect(byText(strong.root, '強烈')!.getAttribute('aria-pressed')).toBe('true');
    expect(strong.root.querySelector('.native-effect-custom')).toBeNull();
  });

  it('shows the controls of open groups whose conditions hold, leaving hidden and region values to the region section', async () => {
    const slots: string[] = [];
    const { root } = await panel(clipWith(applied()), glow, slots as NativeRegionSlotProps['part'][]);
    const labels = [...root.querySelectorAll('.exec-param-label')].map((label) => label.textContent);
    // 硬邊 waits for the hard mode, 種子 is hidden, the region's three values and the closed group's hue stay out.
    expect(labels).toEqual(['強度', '方式', '羽化']);
    expect(root.querySelector('.native-effect-region-row')!.textContent).toBe('追蹤centre');
    // The reset control sits in the region's group after its first control.
    expect(root.querySelector('.native-effect-control .region-reset')!.parentElement!.textContent).toContain('羽化');
    expect(new Set(slots)).toEqual(new Set(['tracking', 'reset']));
    const groupTitle = byText(root, '▸ 進階')!;
    await act(async () => groupTitle.click());
    expect(root.querySelector('input[aria-label="旋轉滑桿"]')).not.toBeNull();
    expect(byText(root, '▾ 基本')!.title).toBe('Basics');
    const hard = await panel(clipWith(applied({ mode: 'hard' })));
    expect([...hard.root.querySelectorAll('.exec-param-label')].map((label) => label.textContent)).toContain('硬邊');
  });

  it('stores only the values that differ from the defaults, with the plug-in version, from the number field and the menu', async () => {
    const { updates, root } = await panel(clipWith(applied({ mode: 'hard' })));
    const amount = root.querySelector<HTMLInputElement>('input[type="number"][aria-label^="強度"]')!;
    // Two decimals for a step of 0.05; the hint names the default.
    expect(amount.value).toBe('0.50');
    expect(amount.title).toBe('雙擊恢復預設值 0.5');
    const edge = root.querySelector<HTMLInputElement>('input[type="number"][aria-label^="硬邊"]')!;
    expect(edge.value).toBe('10');
    expect([numberText(-0.001, 0.01), numberText(0.125, 0.005), numberText(12.6, 1)]).toEqual(['0.00', '0.125', '13']);
    expect(edge.parentElement!.textContent).toContain('%');
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(amount, '0.8');
      amount.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const mode = root.querySelector<HTMLSelectElement>('select')!;
    expect([...mode.options].map((option) => option.textContent)).toEqual(['柔和', 'hard']);
    await act(async () => {
      mode.value = 'soft';
      mode.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await act(async () => {
      amount.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    });
    expect(updates.map(storedOf)).toEqual([{ amount: 0.8, mode: 'hard' }, {}, { mode: 'hard' }]);
    expect(updates.every((clip) => (clip.video?.effects[0] as NativeEffect).version === 3)).toBe(true);
  });

  it('embedded, it ends with one remove button and has no tool row', async () => {
    const updates: Clip[] = [];
    const mounted = await mount(<NativeEffectPanel info={glow} clip={clipWith(applied())} onUpdateClip={(next) => updates.push(next)} embedded />);
    expect(mounted.container.querySelector('.native-effect-live')).toBeNull();
    await act(async () => byText(mounted.container, '移除這個效果')!.click());
    expect(updates[0].video).toBeUndefined();
  });
});
