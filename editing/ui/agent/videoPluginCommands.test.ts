// @vitest-environment happy-dom
// The exec plug-in commands against a ready registry: each rescans first, checks the plug-in's
// manifest, revision and parameters, and commits one undo step; every refusal leaves the document
// and the history as they were.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ExecPluginRegistryStatus } from '../../../preview/ui/plugins/execPluginRegistry.ts';
import type { EffectPluginInfo } from '../../../preview/ui/plan/planOptions.ts';
import { executorFixture, type ExecutorFixture } from './executorFixture.ts';
import { videoPluginsSummary } from './videoPluginCommands.ts';

const registry = vi.hoisted(() => ({ current: null as unknown as ExecPluginRegistryStatus, rescans: 0 }));

vi.mock('../../../preview/ui/plugins/execPluginRegistry.ts', () => ({
  execPluginRegistryStatus: () => registry.current,
  rescanExecPlugins: async () => {
    registry.rescans += 1;
    return registry.current.items;
  },
}));

const manifest = {
  schema: 1,
  id: 'korvel.glow',
  name: '光暈',
  version: '1',
  kind: 'video-effect',
  groups: ['基本'],
  params: [
    { key: 'amount', label: '強度', group: '基本', type: 'slider', min: 0, max: 1, default: 0.5 },
    { key: 'tint', label: '色', group: '基本', type: 'color', default: [0, 0, 0] },
  ],
  presets: [{ name: '強', values: { amount: 0.9 } }],
};

const item = (extra: Partial<EffectPluginInfo> = {}): EffectPluginInfo => ({
  manifest,
  dir: '/plugins/glow',
  available: true,
  error: null,
  revision: 'r1',
  shader: false,
  ...extra,
});

const ready = (items: readonly EffectPluginInfo[] = [item()]): ExecPluginRegistryStatus => ({
  status: 'ready',
  scannedAt: '2026-12-18T00:00:00.000Z',
  error: null,
  items,
});

const apply = { type: 'apply_video_plugin', clipIds: ['c1'], pluginId: 'korvel.glow', pluginVersion: '1', pluginRevision: 'r1' };

const effectsOf = (f: ExecutorFixture, clipId: string) =>
  (f.document().clips.find((clip) => clip.id === clipId) as Clip & { video?: { effects?: Record<string, unknown>[] } }).video?.effects ?? [];

const withGlow = (f: ExecutorFixture, count = 1) => {
  const effects = Array.from({ length: count }, (_, n) => ({
    id: `fx${n}`,
    type: 'plugin',
    pluginId: 'korvel.glow',
    enabled: false,
    params: { amount: 0.2, tint: [0, 0, 0] },
  }));
  f.session.state.document = {
    ...f.document(),
    clips: f.document().clips.map((clip) => (clip.id === 'c1' ? ({ ...clip, video: { effects } } as unknown as Clip) : clip)),
  };
};

beforeEach(() => {
  registry.current = ready();
  registry.rescans = 0;
});

describe('exec plug-in commands with the page registry', () => {
  it('rescans and answers the registry summary', async () => {
    const f = executorFixture();
    const result = await f.run({ type: 'refresh_video_plugins' });
    expect(result.message).toBe('外掛清單已重新掃描。');
    expect(registry.rescans).toBe(1);
    expect(result.data).toMatchObject({ status: 'ready', items: [{ id: 'korvel.glow', name: '光暈', available: true, revision: 'r1', error: null }] });
  });

  it('adds one instance with the defaults, the preset and the given values, as one undo step', async () => {
    const f = executorFixture();
    const result = await f.run({ ...apply, preset: '強', params: { tint: [1, 0, 0] } });
    expect(result.message).toBe('已更新片段外掛，可復原。');
    const [instance] = effectsOf(f, 'c1');
    expect(instance).toMatchObject({ type: 'plugin', pluginId: 'korvel.glow', enabled: true, params: { amount: 0.9, tint: [1, 0, 0] } });
    expect(String(instance.id)).toMatch(/^plugin-korvel\.glow-[0-9a-f-]{36}$/);
    expect(f.session.state.history.past).toHaveLength(1);
  });

  it('adjusts the existing instance in place and enables a disabled one', async () => {
    const f = executorFixture();
    withGlow(f);
    expect((await f.run({ ...apply, type: 'update_video_plugin', params: { amount: 0.7 } })).message).toBe('已更新片段外掛，可復原。');
    expect(effectsOf(f, 'c1')).toEqual([{ id: 'fx0', type: 'plugin', pluginId: 'korvel.glow', enabled: false, params: { amount: 0.7, tint: [0, 0, 0] } }]);
    expect((await f.run({ type: 'set_video_plugin_enabled', clipId: 'c1', effectId: 'fx0', enabled: true })).message).toBe('已更新片段外掛，可復原。');
    expect(effectsOf(f, 'c1')[0].enabled).toBe(true);
  });

  it.each([
    ['a registry that is not ready', () => void (registry.current = { ...ready(), status: 'error', error: '掃描失敗' }), apply, '掃描失敗'],
    ['an unavailable plug-in', () => void (registry.current = ready([item({ available: false })])), apply, '外掛無法使用：korvel.glow'],
    ['another revision', undefined, { ...apply, pluginRevision: 'r0' }, '外掛已更新，請重新查詢規格後操作。'],
    ['a parameter the manifest does not have', undefined, { ...apply, params: { size: 2 } }, 'params.size: 找不到參數，或數值不符合參數類型及範圍。'],
    ['an unknown preset', undefined, { ...apply, preset: '弱' }, '找不到外掛預設：弱'],
    ['a text clip', undefined, { ...apply, clipIds: ['t1'] }, '片段不能套用影像外掛：t1'],
    ['a sound clip', undefined, { ...apply, clipIds: ['c1a'] }, '片段不能套用影像外掛：c1a'],
    ['an instance already there', withGlow, apply, '片段已套用此外掛，請使用 update_video_plugin：c1'],
    ['an update without an instance', undefined, { ...apply, type: 'update_video_plugin', enabled: true }, '片段尚未套用此外掛：c1'],
    ['two instances', (f: ExecutorFixture) => withGlow(f, 2), { ...apply, type: 'update_video_plugin', enabled: true }, '片段含多個相同外掛：c1'],
    [
      'enabling an unavailable plug-in',
      (f: ExecutorFixture) => {
        withGlow(f);
        registry.current = ready([item({ revision: null, available: false })]);
      },
      { type: 'set_video_plugin_enabled', clipId: 'c1', effectId: 'fx0', enabled: true },
      '外掛無法使用，不能啟用；可以停用或移除。',
    ],
  ])('refuses %s', async (_name, setup, command, message) => {
    const f = executorFixture();
    setup?.(f);
    const document = f.document();
    const history = f.session.state.history;
    await expect(f.run(command)).rejects.toThrow(message);
    expect(f.document()).toBe(document);
    expect(f.session.state.history).toBe(history);
  });

  it('does not apply over an edit the user made while the registry was rescanned', async () => {
    const f = executorFixture();
    const scanned = registry.current;
    registry.current = {
      ...scanned,
      get items() {
        f.session.state.document = { ...f.document(), name: 'edited meanwhile' };
        return scanned.items;
      },
    };
    await expect(f.run(apply)).rejects.toThrow('執行期間專案已變更，未覆蓋目前的剪輯內容。請重新讀取狀態。');
    expect(effectsOf(f, 'c1')).toEqual([]);
  });

  it('publishes an invalid manifest as unavailable with its errors and without the manifest', () => {
    const summary = videoPluginsSummary(ready([item({ manifest: { ...manifest, id: 'a b' } })]));
    expect(summary.items[0]).toMatchObject({ id: 'a b', available: false, error: 'id: 只能使用英文、數字、點、底線、減號。' });
    expect(summary.items[0]).not.toHaveProperty('manifest');
  });
});
