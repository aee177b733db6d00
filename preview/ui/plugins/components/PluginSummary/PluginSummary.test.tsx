// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import type { NativePluginEntry } from '../../model/nativeEffects';
import { PluginSummary, pluginSummaryRows } from './PluginSummary';

afterEach(() => {
  document.body.innerHTML = '';
});

const glow: NativePluginEntry = {
  id: 'glow',
  name: '光暈',
  ok: true,
  groups: [],
  params: [{ key: 'amount', type: 'number', default: 0.5, min: 0, max: 1 }] as never,
  presets: [{ name: '柔和', values: { amount: 0.2 } }],
};
const clip = (effects: unknown[]) =>
  ({ id: 'c', assetId: 'v', trackId: 'v1', label: 'c', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, video: { effects } }) as unknown as Clip;

describe('plug-in summary', () => {
  it('lists exec, then native, then person cutout with their state words', () => {
    const rows = pluginSummaryRows(
      clip([
        { type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent' },
        { type: 'effect', id: 'glow', enabled: true, params: { amount: 0.2 } },
        { type: 'effect', id: 'glow2', enabled: true, params: {} },
        { type: 'plugin', id: 'plugin-x-c', pluginId: 'x', enabled: false, params: {} },
      ]),
      [glow],
      [],
    );
    expect(rows.map((row) => [row.name, row.state])).toEqual([
      ['x', '外掛無法使用'],
      ['光暈', '柔和'],
      ['glow2', '找不到外掛'],
      ['人物去背', '背景計算中'],
    ]);
  });

  it('names the preset an available exec plug-in matches, else 自訂', () => {
    const info = {
      manifest: {
        schema: 1,
        id: 'x',
        name: '顆粒',
        version: '1',
        kind: 'video',
        groups: [],
        params: [{ key: 'amount', type: 'slider', default: 0.5, min: 0, max: 1 }],
        presets: [{ name: '淡淡的', values: { amount: 0.2 } }],
      },
      dir: '/p/x',
      available: true,
      error: null,
      revision: null,
      shader: false,
    };
    const states = [{ amount: 0.2 }, { amount: 0.9 }].map(
      (params) => pluginSummaryRows(clip([{ type: 'plugin', id: 'plugin-x-c', pluginId: 'x', enabled: true, params }]), [], [info])[0].state,
    );
    expect(states).toEqual(['淡淡的', '自訂']);
  });

  it('switches and removes a plug-in, and 調整 opens the workspace on it', async () => {
    const updates: Clip[] = [];
    const opened: unknown[] = [];
    const mounted = await mount(
      <PluginSummary
        clip={clip([{ type: 'effect', id: 'glow', enabled: true, params: {} }])}
        natives={[glow]}
        execPlugins={[]}
        locked={false}
        onUpdateClip={(next) => updates.push(next)}
        onOpen={(request) => opened.push(request)}
      />,
    );
    const root = mounted.container;
    expect(root.textContent).toContain('預設參數');
    await act(async () => root.querySelector<HTMLInputElement>('input[aria-label="啟用 光暈"]')!.click());
    await act(async () => root.querySelector<HTMLButtonElement>('button[aria-label="移除 光暈"]')!.click());
    await act(async () => [...root.querySelectorAll('button')].find((button) => button.textContent === '調整')!.click());
    await act(async () => root.querySelector<HTMLButtonElement>('.plugin-summary-add')!.click());
    expect(updates[0].video?.effects).toEqual([{ type: 'effect', id: 'glow', enabled: false, params: {} }]);
    expect(updates[1].video).toBeUndefined();
    expect(opened).toEqual([{ view: 'applied', pluginId: 'glow' }, { view: 'all' }]);
  });
});
