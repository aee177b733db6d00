import { describe, expect, it } from 'vitest';
import { normalizeTextBevel, normalizeTextGoldDust, normalizeTextLighting } from '../../../project/ui/model/text/paintLayers.ts';
import { normalizeTextStyle, type TextShadow } from '../../../project/ui/model/text/textStyle.ts';
import { GlowFilters, colorAtStop, glowColorStops, glowFilterSpec, glowTables } from './glow.ts';
import { goldDustParticles, goldDustSeed } from './goldDust.ts';
import { LightingFilters, lightingMatrices, lightingParams } from './lighting.ts';
import { toMarkup } from './markup.ts';
import {
  ShadowFilters,
  addShadowLayer,
  allShadowCopies,
  shadowFilterId,
  shadowFilterSpec,
  shadowLayerSpec,
  shadowLayers,
  splitShadowByIntensity,
  updateShadowLayer,
  visibleShadowLayers,
} from './shadows.ts';
import { SurfaceFilters, SurfaceGroups, innerShadowSurfaceSpec, surfaceTarget, surfaceTargetChoices } from './surfaces.ts';

const metrics = { fontSize: 40, lineHeight: 1.2, charCount: 5, outsideStrokeWidth: 0 };
const layer = (extra: Partial<TextShadow> = {}): TextShadow => ({ id: 'a', enabled: true, color: '#000000', blur: 4, opacity: 0.5, x: 2, y: 3, order: 0, ...extra });

describe('shadow layers', () => {
  it('draws at most the first eight of ten shadows, sorted by order', () => {
    const shadows = Array.from({ length: 10 }, (_, i) => ({ id: `s${i}`, order: 10 - i }));
    const layers = shadowLayers({ shadows: shadows as TextShadow[], shadow: layer() });
    expect(layers.map((entry) => entry.id)).toEqual(['s7', 's6', 's5', 's4', 's3', 's2', 's1', 's0']);
    const style = normalizeTextStyle({ shadows });
    expect(visibleShadowLayers(style)).toHaveLength(8);
  });

  it('draws a style with only the single shadow as "legacy-shadow"', () => {
    expect(shadowLayers({ shadow: layer() }).map((entry) => entry.id)).toEqual(['legacy-shadow']);
  });

  it.each([
    [0, []],
    [1, [0.5]],
    [2.5, [0.5, 0.5, 0.25]],
    [7, [0.5, 0.5, 0.5, 0.5, 0.5]],
    ['strong', [0.5]],
  ])('splits intensity %s into copies of opacity %o', (intensity, opacities) => {
    expect(splitShadowByIntensity(layer({ intensity: intensity as number })).map((copy) => copy.opacity)).toEqual(opacities);
  });

  it('skips switched-off and see-through shadows', () => {
    const style = {
      shadows: [layer({ id: 'off', enabled: false }), layer({ id: 'clear', opacity: 0 }), layer({ id: 'none', intensity: 0 }), layer({ id: 'on' })],
      shadow: layer(),
    };
    expect(allShadowCopies(style).map((copy) => copy.id)).toEqual(['on']);
  });

  it('adds shadows up to eight with the first free id and edits one by id', () => {
    let style: { shadows?: TextShadow[]; shadow: TextShadow } = { shadows: [layer({ id: 'shadow_2' })], shadow: layer() };
    const added = addShadowLayer(style);
    expect(added.map((entry) => entry.id)).toEqual(['shadow_2', 'shadow_3']);
    expect(added[1]).toMatchObject({ x: 6, y: 6, opacity: 0.82, color: '#42d1b6' });
    style = { ...style, shadows: Array.from({ length: 8 }, (_, i) => layer({ id: `x${i}` })) };
    expect(addShadowLayer(style)).toHaveLength(8);
    expect(updateShadowLayer(style, 'x3', { blur: 20, id: 'renamed' } as Partial<TextShadow>).shadows?.[3]).toMatchObject({ id: 'x3', blur: 20 });
  });
});

describe('shadow filters', () => {
  it('pads the filter region by the reach of the farthest part', () => {
    const spec = shadowFilterSpec([{ dx: 10, dy: -4, blur: 8, color: '#000', opacity: 1 }], { ...metrics, outsideStrokeWidth: 3 });
    // reach = 10 + 8/2×3.5 + 3×2 + 4 = 34; reference box 40×5×0.7 = 140 wide, 48 high
    expect(spec).toMatchObject({ padX: 25, padY: 71 });
    expect(shadowFilterSpec([{ dx: 1, dy: 1, blur: 1, color: '#000', opacity: 0 }], metrics)).toBeUndefined();
  });

  it('shares one filter between layers with equal shadows and names a changed one anew', () => {
    const first = shadowLayerSpec(layer({ id: 'one' }), metrics)!;
    const second = shadowLayerSpec(layer({ id: 'two' }), metrics)!;
    const third = shadowLayerSpec(layer({ blur: 5 }), metrics)!;
    expect(shadowFilterId(first)).toBe(shadowFilterId(second));
    expect(shadowFilterId(first)).not.toBe(shadowFilterId(third));
    expect(shadowFilterId(first)).toMatch(/^tshadow-[0-9a-z]+$/);
    const markup = ShadowFilters([first, second, third]).map(toMarkup).join('');
    expect(markup.match(/<filter /g)).toHaveLength(2);
  });

  it('merges parts last to first so the first part lies on top', () => {
    const spec = shadowFilterSpec(
      [
        { dx: 0, dy: 0, blur: 0, color: '#f00', opacity: 1 },
        { dx: 1, dy: 1, blur: 0, color: '#00f', opacity: 1 },
      ],
      metrics,
    )!;
    expect(toMarkup(ShadowFilters([spec])[0])).toContain('<feMerge><feMergeNode in="shadow1"/><feMergeNode in="shadow0"/></feMerge>');
  });
});

describe('glow', () => {
  it('takes the colour list when it has two valid colours, else the colour and end colour', () => {
    expect(glowColorStops({ colors: ['#ff0000', ' #0000ff '] })).toEqual([
      { color: '#FF0000', position: 0 },
      { color: '#0000FF', position: 100 },
    ]);
    expect(glowColorStops({ colors: ['#ff0000', 'red'], color: ' #00ff00 ', colorEnd: '' })).toEqual([{ color: '#00ff00', position: 0 }]);
  });

  it('uses one colour across the whole table when the glow has one colour', () => {
    const tables = glowTables({ stops: glowColorStops({ color: '#336699' }), density: 1, opacity: 1 });
    expect(new Set(tables.red)).toEqual(new Set([0.2]));
    expect(new Set(tables.blue)).toEqual(new Set([0.6]));
  });

  it('is the first colour near the glyphs and the last at the faint fringe', () => {
    const tables = glowTables({ stops: glowColorStops({ colors: ['#FF0000', '#0000FF'] }), density: 1, opacity: 1 });
    expect([tables.red[255], tables.blue[255]]).toEqual([1, 0]);
    expect([tables.red[2], tables.blue[2]]).toEqual([0, 1]);
    expect(tables.alpha[0]).toBe(0);
    expect(glowTables({ stops: [], density: 0, opacity: 1 }).alpha.every((value) => value === 0)).toBe(true);
  });

  it('mixes stop colours in between', () => {
    const stops = [
      { color: '#000000', position: 0 },
      { color: '#FFFFFF', position: 100 },
    ];
    expect([colorAtStop(stops, 0.5), colorAtStop(stops, -1), colorAtStop([], 0.3)]).toEqual(['#808080', '#000000', '#FFFFFF']);
  });

  it('defines one filter per glow parameter set', () => {
    const style = normalizeTextStyle({ glow: { enabled: true, blur: 12, colors: ['#ff0000', '#0000ff'] } });
    const spec = glowFilterSpec(style.glow, metrics);
    expect(spec.std).toBe(6);
    const filters = GlowFilters([spec, { ...spec }]);
    expect(filters).toHaveLength(1);
    expect(filters[0].attrs?.id).toMatch(/^tglow-/);
  });
});

describe('lighting', () => {
  it.each([
    [0, 128],
    [100, 1],
  ])('gives roughness %s the specular exponent %s', (roughness, exponent) => {
    expect(lightingParams(normalizeTextLighting({ roughness })).specularExponent).toBe(exponent);
  });

  it('turns the light angle into an azimuth and keeps overrides', () => {
    const params = lightingParams(normalizeTextLighting({ angle: 45, width: 0.1, intensity: 3 }), { merge: true, ambient: 7 });
    expect(params).toMatchObject({ azimuth: 315, std: 0.5, shadeAlpha: 1, litAlpha: 1, merge: true });
    expect(params.litGain).toBeCloseTo(1.65);
  });

  it('shades below and lights above a flat face', () => {
    const params = lightingParams(normalizeTextLighting({ height: 30, ambient: 0.5, intensity: 1, shadeColor: '#FF0000' }));
    const { shade, lit } = lightingMatrices(params);
    expect(shade).toBe('0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 -1 0 0 0 0.5');
    expect(lit.endsWith('1.1 0 0 0 -0.55')).toBe(true);
    const markup = toMarkup(LightingFilters([params])[0]);
    expect(markup).toContain('feDiffuseLighting');
    expect(markup).not.toContain('SourceGraphic');
  });
});

describe('surfaces', () => {
  it('draws a bevel whose target stroke was deleted on the fill', () => {
    const style = normalizeTextStyle({ strokes: [{ id: 'kept' }], bevel: { enabled: true, target: 'stroke:deleted' }, innerShadow: { target: 'stroke:kept' } });
    expect(surfaceTarget(style, 'bevel', false)).toBe('fill');
    expect(surfaceTarget(style, 'innerShadow', false)).toBe('stroke:kept');
    expect(surfaceTarget({ ...style, bevel: normalizeTextBevel({ target: 'extrusion' }) }, 'bevel', false)).toBe('fill');
    expect(surfaceTarget({ ...style, bevel: normalizeTextBevel({ target: 'extrusion' }) }, 'bevel', true)).toBe('extrusion');
  });

  it('offers the fill, each stroke by order and the extrusion as targets', () => {
    const style = normalizeTextStyle({
      strokes: [
        { id: 'b', order: 2 },
        { id: 'a', order: 1 },
      ],
    });
    expect(surfaceTargetChoices(style, true)).toEqual([
      { value: 'fill', label: '本體顏色' },
      { value: 'stroke:a', label: '字邊 1' },
      { value: 'stroke:b', label: '字邊 2' },
      { value: 'extrusion', label: '立體邊' },
    ]);
  });

  it('cuts an inner shadow inside the glyph edge', () => {
    const spec = innerShadowSurfaceSpec({ enabled: true, color: '#000', blur: 6, opacity: 0.5, x: 2, y: 2 }, metrics)!;
    expect(toMarkup(SurfaceFilters([spec])[0])).toContain('<feComposite in="SourceAlpha" in2="offset0" operator="out" result="edge0"/>');
  });

  it('groups a surface over a copy of its host, one index above it, and drops one without a host', () => {
    const fill = { tag: 'span', key: 'fill', attrs: {}, style: { 'z-index': 14 }, children: ['Hi'] };
    const surface = { tag: 'span', key: 'surface-bevel', attrs: { 'data-surface-target': 'fill' }, style: { filter: 'url(#x)', opacity: 0.6 } };
    const orphan = { tag: 'span', key: 'surface-inner', attrs: { 'data-surface-target': 'stroke:gone' } };
    const [, group, ...rest] = SurfaceGroups([fill, surface, orphan]);
    expect(rest).toEqual([]);
    expect(toMarkup(group)).toBe(
      '<span class="subtitle-text-surface-group" data-surface-layer="bevel" data-surface-target="fill" style="grid-area: 1 / 1; position: relative; z-index: 15; pointer-events: none; filter: url(#x); opacity: 0.6"><span style="z-index: 14">Hi</span></span>',
    );
  });
});

describe('gold dust', () => {
  const dust = normalizeTextGoldDust({ amount: 100 });
  it('makes no particles with amount or opacity 0', () => {
    expect(goldDustParticles(normalizeTextGoldDust({ amount: 0 }), 1, { width: 800, height: 200 }, 40, 1)).toEqual([]);
    expect(goldDustParticles(normalizeTextGoldDust({ opacity: 0 }), 1, { width: 800, height: 200 }, 40, 1)).toEqual([]);
  });

  it('stops at 400 particles on a large frame and repeats exactly for the same inputs', () => {
    const seed = goldDustSeed('clip_1');
    const raw = goldDustParticles({ ...dust, opacity: 1 }, seed, { width: 4000, height: 400 }, 40, 2.5);
    expect(raw.length).toBeLessThanOrEqual(400);
    expect(raw.length).toBeGreaterThan(300);
    expect(goldDustParticles(dust, seed, { width: 4000, height: 400 }, 40, 2.5)).toEqual(raw);
    expect(raw.every((particle) => particle.opacity >= 0.01 && particle.r > 0)).toBe(true);
  });
});
