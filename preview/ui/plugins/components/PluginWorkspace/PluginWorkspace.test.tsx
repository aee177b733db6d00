// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import type { EffectPluginInfo } from '../../../plan/planOptions';
import type { NativePluginEntry } from '../../model/nativeEffects';
import { PluginWorkspace } from './PluginWorkspace';

afterEach(() => {
  document.body.innerHTML = '';
});

const twin: NativePluginEntry = { id: 'a.b', name: '原生版', author: '柯維', version: 2, ok: true, groups: [], params: [], presets: [] };
const execTwin: EffectPluginInfo = {
  manifest: { schema: 1, id: 'a.b', name: '外部版', version: '1.0', vendor: 'Acme', kind: 'video', groups: [], params: [] },
  dir: '/p/a.b',
  available: true,
  error: null,
  revision: null,
  shader: false,
};
const clip = { id: 'c1', assetId: 'v', trackId: 'v1', label: '海邊', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30 } as unknown as Clip;

async function workspace(view: 'all' | 'manage', given: Clip | null = clip) {
  const updates: Clip[] = [];
  const mounted = await mount(
    <PluginWorkspace
      clip={given ?? undefined}
      assetType="video"
      locked={false}
      request={{ view, nonce: 1 }}
      onUpdateClip={(next) => updates.push(next)}
      native={{ effects: [twin], userFolder: '/fx', loaded: true }}
      execPlugins={[execTwin]}
      desktop
      applied={<p className="applied-marker">已套用內容</p>}
      audio={null}
    />,
  );
  return { root: mounted.container, updates };
}

const names = (root: HTMLElement) => [...root.querySelectorAll('.plugin-workspace-card-name')].map((node) => node.textContent);

describe('PluginWorkspace', () => {
  it('shows a native twin in the all tab only, and both in manage with the exec one marked', async () => {
    const all = await workspace('all');
    expect(names(all.root)).toEqual(['人物去背', '原生版']);
    document.body.innerHTML = '';
    const manage = await workspace('manage');
    expect(names(manage.root)).toEqual(['原生版', '外部版']);
    expect(manage.root.textContent).toContain('Acme · 1.0 · 外部程式版（已有原生版）');
    expect(manage.root.textContent).toContain('畫面效果外掛資料夾：/fx（說明見裡面的 AGENTS.md）');
  });

  it('加入 adds the plug-in and moves to the applied tab; without a video clip the buttons are off', async () => {
    const { root, updates } = await workspace('all');
    const card = root.querySelector('[data-plugin-id="a.b"]')!;
    await act(async () => card.querySelector('button')!.click());
    expect(updates[0].video?.effects).toEqual([{ type: 'effect', id: 'a.b', version: 2, enabled: true, params: {} }]);
    expect(root.querySelector('.applied-marker')).not.toBeNull();
    expect(root.querySelector('[aria-selected="true"]')?.textContent).toBe('已套用');
    document.body.innerHTML = '';
    const empty = await workspace('all', null);
    expect(empty.root.textContent).toContain('選取時間軸上的影片片段，即可加入影像外掛。');
    expect([...empty.root.querySelectorAll('.plugin-workspace-card button')].every((button) => (button as HTMLButtonElement).disabled)).toBe(true);
  });

  it('finds plug-ins by vendor or author and says when nothing matches', async () => {
    const { root } = await workspace('manage');
    const input = root.querySelector('input[type="search"]') as HTMLInputElement;
    const type = async (text: string) =>
      act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('acme');
    expect(names(root)).toEqual(['外部版']);
    await type('柯維');
    expect(names(root)).toEqual(['原生版']);
    await type('zzz');
    expect(root.textContent).toContain('沒有符合的外掛。');
  });
});

describe('PluginWorkspace on a sound clip', () => {
  it('opens on the sound tools when asked for the workspace without a plug-in', async () => {
    const mounted = await mount(
      <PluginWorkspace
        clip={clip}
        assetType="audio"
        locked={false}
        request={{ view: 'applied', nonce: 2 }}
        onUpdateClip={() => undefined}
        native={{ effects: [], userFolder: null, loaded: true }}
        execPlugins={[]}
        desktop
        applied={null}
        audio={<p className="audio-marker">聲音</p>}
      />,
    );
    expect(mounted.container.querySelector('.audio-marker')).not.toBeNull();
    expect(mounted.container.querySelector('[aria-selected="true"]')?.textContent).toBe('聲音整理');
  });
});
