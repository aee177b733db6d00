// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import type { EffectPluginInfo } from '../../../plan/planOptions';
import { ExecPluginEffectPanel } from './ExecPluginEffectPanel';

afterEach(() => {
  document.body.innerHTML = '';
});

const manifest = {
  schema: 1,
  id: 'korvel.glow',
  name: '光暈',
  version: '1',
  kind: 'video-effect',
  exec: 'glow',
  groups: ['基本', '進階'],
  params: [
    { key: 'amount', label: '強度', group: '基本', type: 'slider', min: 0, max: 100, default: 50 },
    { key: 'soft', label: '柔和', group: '基本', type: 'checkbox', default: false, showWhen: { amount: [0] } },
    { key: 'tint', label: '色', group: '進階', type: 'color', default: [255, 0, 0] },
  ],
  presets: [{ name: '淡', values: { amount: 20 } }],
};
const info: EffectPluginInfo = { manifest, dir: '/p/glow', available: true, error: null, revision: '0123456789abcdef', shader: false };
const clip = { id: 'c1', assetId: 'a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: 'c1' } as unknown as Clip;

async function panelWith(start: Clip) {
  const updates: Clip[] = [];
  const mounted = await mount(<ExecPluginEffectPanel info={info} clip={start} onUpdateClip={(next) => updates.push(next)} />);
  return { mounted, updates, root: mounted.container };
}

const buttonNamed = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((button) => button.textContent === text)!;

describe('ExecPluginEffectPanel', () => {
  it('adds the plug-in with its defaults under the clip id', async () => {
    const { root, updates } = await panelWith(clip);
    expect(root.querySelector('.exec-plugin-state')?.textContent).toBe('未使用');
    await act(async () => root.querySelector<HTMLButtonElement>('.exec-plugin-title')!.click());
    await act(async () => buttonNamed(root, '加入「光暈」').click());
    expect(updates.at(-1)?.video?.effects).toEqual([
      { id: 'plugin-korvel.glow-c1', type: 'plugin', pluginId: 'korvel.glow', enabled: true, params: { amount: 50, soft: false, tint: [255, 0, 0] } },
    ]);
  });

  it('shows 自訂 while no preset matches, hides controls whose condition fails, and writes normalised values', async () => {
    const withEffect = { ...clip, video: { effects: [{ id: 'e', type: 'plugin', pluginId: 'korvel.glow', enabled: true, params: { amount: 80 } }] } } as unknown as Clip;
    const { root, updates } = await panelWith(withEffect);
    expect(root.querySelector('.exec-plugin-state')?.textContent).toBe('已開啟');
    const options = [...root.querySelectorAll('.exec-plugin-preset option')].map((option) => option.textContent);
    expect(options).toEqual(['自訂', '淡']);
    // "柔和" is shown only while the amount is 0; the closed second group shows nothing.
    expect([...root.querySelectorAll('.exec-param-label')].map((label) => label.textContent)).toEqual(['強度']);
    const number = root.querySelector<HTMLInputElement>('.exec-param-number')!;
    expect(number.title).toBe('雙擊恢復預設值 50');
    await act(async () => number.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    expect(updates.at(-1)?.video?.effects[0]).toMatchObject({ params: { amount: 50, soft: false, tint: [255, 0, 0] } });
    await act(async () => buttonNamed(root, '移除').click());
    expect(updates.at(-1)?.video).toBeUndefined();
  });
});
