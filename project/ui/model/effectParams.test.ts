import { describe, expect, it } from 'vitest';
import type { Clip } from './clip.ts';
import { coerceParamValue, convertStoredEffect, derivedParamValue, storedParamValues, type EffectManifest, type EffectParam } from './effectParams.ts';
import { attachPersonMatte, hasUsableMatte, personMattePath } from './personCutout.ts';

const param = (type: EffectParam['type'], extra: Partial<EffectParam> = {}): EffectParam => ({ key: 'k', type, ...extra });

describe('effect parameter values', () => {
  it.each<[string, EffectParam, unknown, unknown]>([
    ['an upper-case colour is kept lower-cased', param('color', { default: '#000000' }), '#FFAA00', '#ffaa00'],
    ['a colour name falls back to the default', param('color', { default: '#112233' }), 'red', '#112233'],
    ['a long wheel pair is brought to length 1', param('wheel'), [3, 4], [0.6, 0.8]],
    ['a pad pair is clamped per axis', param('pad'), [2, -3], [1, -1]],
    ['a pair may come as text', param('pad'), ' 0.5, -0.25', [0.5, -0.25]],
    ['a hue is kept within 0..360', param('hue'), 400, 360],
    ['an unknown option falls back', param('select', { default: 'a', options: [{ value: 'a' }, { value: 'b' }] }), 'c', 'a'],
  ])('%s', (_name, definition, value, want) => {
    expect(coerceParamValue(definition, value)).toEqual(want);
  });

  it('derives a wheel from an amount and a hue', () => {
    const wheel = param('wheel', { from: { amount: 'amount', hue: 'hue' } });
    const pair = derivedParamValue(wheel, { amount: 50, hue: 90 }) as [number, number];
    expect(pair[0]).toBeCloseTo(0);
    expect(pair[1]).toBeCloseTo(0.5);
  });

  const manifest: EffectManifest = {
    id: 'glow',
    params: [param('number', { key: 'size', default: 4 }), param('select', { key: 'mode', default: 'soft', options: [{ value: 'soft' }, { value: 'hard' }] })],
  };
  it('stores nothing for values equal to the defaults, and reads an older select number as its option', () => {
    expect(storedParamValues(manifest, { size: 4, mode: 'soft' })).toEqual({});
    expect(convertStoredEffect(manifest, { params: { mode: 1 } })).toEqual({ type: 'effect', id: 'glow', enabled: true, params: { mode: 'hard' } });
  });
});

describe('the person cutout', () => {
  const cutoutClip = (sourceInFrame: number, sourceOutFrame: number, matte?: { path: string; sourceInFrame: number; sourceOutFrame: number }) =>
    ({
      id: 'c',
      assetId: 'asset_1',
      trackId: 'v1',
      timelineStartFrame: 0,
      sourceInFrame,
      sourceOutFrame,
      label: 'c',
      source: 'user',
      video: { effects: [{ type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent', ...(matte ? { matte } : {}) }] },
    }) as unknown as Clip;

  it('uses a matte only when it covers the clip', () => {
    const matte = { path: '/m.mov', sourceInFrame: 10, sourceOutFrame: 100 };
    const effect = cutoutClip(20, 90, matte).video?.effects[0] as never;
    expect(hasUsableMatte(effect, cutoutClip(20, 90))).toBe(true);
    expect(hasUsableMatte(effect, cutoutClip(5, 90))).toBe(false);
    const project = { clips: [cutoutClip(20, 90), cutoutClip(5, 90)], assets: [] };
    const attached = attachPersonMatte(project, 'asset_1', matte);
    expect(attached.clips.map((clip) => (clip.video?.effects[0] as { matte?: unknown }).matte)).toEqual([matte, undefined]);
  });

  it.each([
    ['the project cache', { cacheFolderPath: '/p/cache/' }, 'asset_1', '/p/cache/mattes/cutout_asset_1_10_100.mov'],
    ['the project root', { projectRootPath: '/p/' }, 'asset_1', '/p/cache/mattes/cutout_asset_1_10_100.mov'],
    ['neither', {}, 'asset_1', undefined],
    ['an id that climbs out of the folder', { projectRootPath: '/p' }, '../../x', undefined],
    ['an id with a slash', { projectRootPath: '/p' }, 'a/b', undefined],
  ])('writes mattes under %s', (_name, project, assetId, want) => {
    expect(personMattePath(project, assetId, 10, 100)).toBe(want);
  });
});
