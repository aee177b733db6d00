import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { EffectPluginInfo } from '../../plan/planOptions.ts';
import { addPluginChoice, applyMenuPlugin, menuPluginChoice, type PluginSources } from './pluginChoices.ts';
import type { NativePluginEntry } from './nativeEffects.ts';

const native = (id: string, ok = true): NativePluginEntry => ({ id, name: `原生 ${id}`, ok, groups: [], params: [], presets: [] });
const exec = (id: string, available = true, analysis = false): EffectPluginInfo => ({
  manifest: {
    schema: 1,
    id,
    name: `外部 ${id}`,
    version: '1',
    kind: 'video',
    groups: [],
    params: [{ key: 'amount', type: 'float', default: 0.5 }],
    ...(analysis ? { analysis: { kind: 'faces' } } : {}),
  },
  dir: `/plugins/${id}`,
  available,
  error: available ? null : '壞了',
  revision: null,
  shader: false,
});
const sources: PluginSources = { nativeEffects: [native('a.b'), native('broken', false)], execPlugins: [exec('a.b'), exec('skin', true, true), exec('gone', false)] };

const clip = (over: Partial<Clip> = {}) =>
  ({ id: 'c1', assetId: 'vid', trackId: 'v1', label: '海邊', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, ...over }) as Clip;
const project = (clips: readonly Clip[], locked = false) => ({
  clips,
  tracks: [
    { id: 'v1', type: 'video', name: 'V1', locked },
    { id: 't1', type: 'text', name: 'T1' },
  ] as never,
  assets: [
    { id: 'vid', type: 'video' },
    { id: 'txt', type: 'text' },
  ],
});

describe('menu plug-in choices', () => {
  it.each([
    ['person-cutout', 'person'],
    ['native:a.b', 'native'],
    ['native:broken', undefined],
    ['native:missing', undefined],
    ['a.b', 'exec'],
    ['gone', undefined],
    ['nothing', undefined],
  ])('%s → %s', (id, kind) => {
    expect(menuPluginChoice(id, sources)?.kind).toBe(kind);
  });

  it('adds each kind once: person cutout, a native effect without values, an exec effect named after the clip (analysis first)', () => {
    let next = addPluginChoice(clip(), menuPluginChoice('person-cutout', sources)!);
    next = addPluginChoice(next, menuPluginChoice('native:a.b', sources)!);
    next = addPluginChoice(next, menuPluginChoice('skin', sources)!);
    expect(next.video?.effects).toEqual([
      expect.objectContaining({ type: 'plugin', pluginId: 'skin', id: 'plugin-skin-c1', enabled: true, params: { amount: 0.5 } }),
      { type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent' },
      { type: 'effect', id: 'a.b', enabled: true, params: {} },
    ]);
    expect(addPluginChoice(next, menuPluginChoice('native:a.b', sources)!)).toBe(next);
  });

  it('puts the choice on the clip in focus, or says why not', () => {
    const skin = menuPluginChoice('skin', sources)!;
    const video = clip();
    const title = clip({ id: 't', assetId: 'txt', trackId: 't1', text: '字' });
    expect(applyMenuPlugin(project([video, title]), 't', skin)).toEqual({ ok: false, message: `要套用「外部 skin」，先在時間軸選一段影片片段。`, view: 'all' });
    expect(applyMenuPlugin(project([video]), '', skin)).toMatchObject({ ok: false, view: 'all' });
    expect(applyMenuPlugin(project([video], true), 'c1', skin)).toEqual({ ok: false, message: '這段片段的軌道已鎖定，解除鎖定後才能加外掛。' });
    const done = applyMenuPlugin(project([video]), 'c1', skin);
    expect(done).toMatchObject({ ok: true, changed: true, message: '已把「外部 skin」加到「海邊」。', focusKey: 'skin' });
    if (done.ok) expect(applyMenuPlugin(project([done.clip]), 'c1', skin)).toMatchObject({ ok: true, changed: false });
  });
});
