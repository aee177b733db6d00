import { describe, expect, it, vi } from 'vitest';
import type { VideoEffect } from '../../../../project/ui/model/clipVideo.ts';
import {
  buildEffectStages,
  createTemporalRenderer,
  runStagesOnFrame,
  stagesSignature,
  type EffectStage,
  type PluginFrameRunner,
  type PluginRegistryEntry,
  type StageFrameRequest,
} from './effectStages.ts';
import type { ExecPluginManifest } from './execPluginParams.ts';

const manifest = (id: string, extra: Partial<ExecPluginManifest> = {}): ExecPluginManifest => ({
  schema: 1,
  id,
  name: `${id} 名`,
  version: '1.0',
  kind: 'video-effect',
  groups: ['g'],
  params: [
    { key: 'amount', type: 'slider', group: 'g', min: 0, max: 10, default: 5 },
    { key: 'mode', type: 'popup', group: 'g', options: ['a', 'b', 'c'], default: 0 },
  ],
  ...extra,
});
const registry = (...manifests: ExecPluginManifest[]) => {
  const entries = new Map<string, PluginRegistryEntry>(manifests.map((entry) => [entry.id, { manifest: entry, available: true }]));
  return (id: string) => entries.get(id);
};
const plugin = (pluginId: string, params: Record<string, number> = {}, enabled = true): VideoEffect => ({
  type: 'plugin',
  id: `plugin-${pluginId}`,
  pluginId,
  enabled,
  params,
});

describe('building effect stages', () => {
  it('takes enabled plug-in and native effects in order, with native parameters and a native manifest', () => {
    const effects: VideoEffect[] = [
      plugin('blur.x', { amount: 20 }),
      plugin('off.x', {}, false),
      { type: 'effect', id: 'korvel.glow', version: 2, enabled: true, params: { radius: 3 } },
      { type: 'curves', id: 'curves', enabled: true, channels: { rgb: [], r: [], g: [], b: [], a: [] } },
    ];
    const stages = buildEffectStages(effects, registry(manifest('blur.x')));
    expect(stages.map((stage) => stage.effect.pluginId)).toEqual(['blur.x', 'native-effect:korvel.glow']);
    expect(stages[1].manifest).toEqual({ schema: 1, id: 'native-effect:korvel.glow', name: 'korvel.glow', version: '2', kind: 'video-effect', groups: [], params: [] });
    expect(stages[1].nativeParams).toEqual({ radius: 3 });
  });

  it('stops at a plug-in that is not available', () => {
    const unavailable = (id: string) => (id === 'gone.x' ? { manifest: manifest('gone.x'), available: false } : undefined);
    expect(() => buildEffectStages([plugin('gone.x')], unavailable)).toThrow('缺少外掛：gone.x');
    expect(() => buildEffectStages([plugin('never.x')], registry())).toThrow('缺少外掛：never.x');
  });

  it('signs the chain by its values read through the manifest, sorted by key', () => {
    const [stage] = buildEffectStages([plugin('blur.x', { mode: 1.6, amount: 20 })], registry(manifest('blur.x')));
    expect(stagesSignature([stage])).toBe(JSON.stringify([['plugin-blur.x', '1.0', 0, 'blur.x|amount=10&mode=2']]));
  });
});

const size = { width: 1, height: 1 };
const px = (value: number) => new Uint8Array([value, value, value, 255]);

describe('one frame through the chain', () => {
  const stages = buildEffectStages([plugin('a.x'), plugin('b.x')], registry(manifest('a.x'), manifest('b.x')));

  it('passes each stage the previous result with its frame index, time and values', async () => {
    const calls: StageFrameRequest[] = [];
    const run: PluginFrameRunner = async (request) => {
      calls.push(request);
      return px(request.frames[0][0] + 10);
    };
    const result = await runStagesOnFrame(stages, { ...size, index: 12, sourceFps: 24, pixels: px(1) }, run);
    expect(result?.[0]).toBe(21);
    expect(calls.map((call) => [call.pluginId, call.frameIndex, call.time, call.pixelOrder])).toEqual([
      ['a.x', 12, 0.5, 'rgba'],
      ['b.x', 12, 0.5, 'rgba'],
    ]);
    expect(calls[0].params).toEqual({ amount: 5, mode: 0 });
  });

  it('fails on a short result with the plug-in name, and gives nothing once the caller stops caring', async () => {
    await expect(runStagesOnFrame(stages, { ...size, index: 0, sourceFps: 30, pixels: px(1) }, async () => new Uint8Array(3))).rejects.toBe(
      '外掛 a.x 名 回傳畫面不完整。',
    );
    let current = true;
    const run = vi.fn(async () => {
      current = false;
      return px(2);
    });
    expect(await runStagesOnFrame(stages, { ...size, index: 0, sourceFps: 30, pixels: px(1) }, run, () => current)).toBeUndefined();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('refuses a chain with a temporal stage', async () => {
    const temporal = buildEffectStages([plugin('t.x')], registry(manifest('t.x', { neighbors: { param: 'mode', order: [-1, 1], countByValue: [2] } })));
    await expect(runStagesOnFrame(temporal, { ...size, index: 0, sourceFps: 30, pixels: px(1) }, async () => px(0))).rejects.toBe(
      '這組外掛需要前後影格，請使用時域處理器。',
    );
  });
});

describe('the temporal renderer', () => {
  const temporal: readonly EffectStage[] = buildEffectStages(
    [plugin('t.x')],
    registry(manifest('t.x', { neighbors: { param: 'mode', order: [-1, 1], countByValue: [2] } })),
  );

  function setup(lastIndex = 9, cacheBytes?: number) {
    const asked: number[] = [];
    const runs: StageFrameRequest[] = [];
    const renderer = createTemporalRenderer({
      stages: temporal,
      ...size,
      lastIndex,
      fps: 25,
      cacheBytes,
      sourceFrame: async (index) => {
        asked.push(index);
        return px(index);
      },
      run: async (request) => {
        runs.push(request);
        return px(request.frames.reduce((sum, frame) => sum + frame[0], 0));
      },
    });
    return { renderer, asked, runs };
  }

  it('asks for f, f − 1 and f + 1 in that order and reuses them for the next frame', async () => {
    const { renderer, asked, runs } = setup();
    expect((await renderer.render(4))?.[0]).toBe(4 + 3 + 5);
    expect(asked).toEqual([4, 3, 5]);
    expect(runs[0].frameIndex).toBe(4);
    expect(runs[0].time).toBeCloseTo(0.16);
    await renderer.render(5);
    expect(asked).toEqual([4, 3, 5, 6]);
  });

  it('clamps neighbours to the clip', async () => {
    const { renderer, asked } = setup(2);
    expect((await renderer.render(0))?.[0]).toBe(0 + 0 + 1);
    expect(asked).toEqual([0, 1]);
  });

  it.each([
    ['frame 3 of a clip whose last index is 2', 3],
    ['a fractional frame', 1.5],
    ['a negative frame', -1],
  ])('refuses %s', async (_name, frame) => {
    await expect(setup(2).renderer.render(frame)).rejects.toBe('外掛影格編號超出片段。');
  });

  it('renders one frame at a time and gives nothing for a render the cache was cleared under', async () => {
    const { renderer } = setup();
    const first = renderer.render(1);
    await expect(renderer.render(2)).rejects.toBe('外掛預覽一次只能處理一格。');
    renderer.clear();
    expect(await first).toBeUndefined();
  });

  it('keeps at most as many frames as fit the cache, least recently used out first', async () => {
    const { renderer, asked } = setup(9, 4 * 4);
    await renderer.render(4); // source 4, 3, 5 and the result: the cache is full
    await renderer.render(4); // a hit
    expect(asked).toEqual([4, 3, 5]);
    await renderer.render(7); // pushes out the older source frames
    await renderer.render(4);
    expect(asked.slice(3)).toEqual([7, 6, 8, 4, 3, 5]);
  });

  it.each([
    ['an empty frame', { width: 0, height: 1, lastIndex: 1, cacheBytes: 1 }],
    ['a fractional last index', { width: 1, height: 1, lastIndex: 1.5, cacheBytes: 1 }],
    ['a negative cache', { width: 1, height: 1, lastIndex: 1, cacheBytes: -1 }],
  ])('refuses %s', (_name, options) => {
    expect(() => createTemporalRenderer({ ...options, stages: temporal, sourceFrame: async () => px(0), run: async () => px(0) })).toThrow(
      '外掛影格範圍或快取設定不合理。',
    );
  });

  it('fails when the source gives a short frame', async () => {
    const renderer = createTemporalRenderer({ stages: temporal, ...size, lastIndex: 1, sourceFrame: async () => new Uint8Array(2), run: async () => px(0) });
    await expect(renderer.render(0)).rejects.toBe('外掛或來源回傳畫面不完整。');
  });
});
