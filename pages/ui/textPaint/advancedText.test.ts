import { describe, expect, it } from 'vitest';
import {
  buildExtrusionLut,
  curvePlacement,
  gpuExtrusionParams,
  normalizeAdvancedText,
  obliqueExtrusionShadow,
  perspectiveCopies,
  tiltTransform,
} from './advancedText.ts';
import { BEVEL_PROFILES, bevelProfileParams, bevelStrengthLayers, bevelSurfaceParts, castGroups } from './bevelLayers.ts';
import type { PaintElement } from './markup.ts';

describe('advanced text', () => {
  it('bends five characters at curve 100: the middle rises 0.72 em, the ends turn ±32°', () => {
    expect(curvePlacement(2, 5, 100)).toEqual({ rotateDeg: 0, translateYEm: -0.72 });
    expect(curvePlacement(0, 5, 100)).toEqual({ rotateDeg: -32, translateYEm: 0 });
    expect(curvePlacement(4, 5, 100)).toEqual({ rotateDeg: 32, translateYEm: 0 });
    expect(curvePlacement(0, 1, 100)).toEqual({ rotateDeg: 0, translateYEm: 0 });
  });

  it.each([
    [8, 0.5, 4],
    [1, 0.01, 1],
    [60, 1, 60],
  ])('oblique depth %d at scale %d gives %d shadows', (depth, scale, count) => {
    const shadows = obliqueExtrusionShadow({ extrusionEnabled: true, extrusionDepth: depth, extrusionAngle: 0 }, scale);
    expect(shadows.split(', ')).toHaveLength(count);
    expect(shadows.startsWith('1px 0px 0 #10201D')).toBe(true);
  });

  it('colours the oblique side along its ramp and draws nothing without an extrusion', () => {
    const shadows = obliqueExtrusionShadow({ extrusionEnabled: true, extrusionDepth: 3, extrusionAngle: 90, extrusionColors: ['#000000', '#ffffff'] }).split(', ');
    expect(shadows).toEqual(['0px 1px 0 #000000', '0px 2px 0 #808080', '0px 3px 0 #FFFFFF']);
    expect(obliqueExtrusionShadow({ extrusionEnabled: false })).toBe('');
  });

  it('ignores a colour list with one bad entry and uses the single colours', () => {
    const text = normalizeAdvancedText({ extrusionColors: ['#112233', 'red'], extrusionColor: '#abcdef', extrusionColorEnd: '#000000' });
    expect(text.extrusionColors).toBeUndefined();
    expect(text.extrusionColor).toBe('#ABCDEF');
    expect(text.extrusionColorEnd).toBe('#000000');
  });

  it('keeps the perspective copies between 2 and 240 and extrudes towards a vanishing point off the canvas', () => {
    const canvas = { width: 1920, height: 1080 };
    expect(perspectiveCopies({ extrusionEnabled: true, extrusionMode: 'perspective', extrusionPerspectiveDepth: 10 }, canvas, 0.01)).toHaveLength(2);
    const far = perspectiveCopies({ extrusionEnabled: true, extrusionMode: 'perspective', extrusionPerspectiveDepth: 4000, extrusionVanishX: -50 }, canvas, 1);
    expect(far).toHaveLength(240);
    expect(far[0].scale).toBeLessThan(far[far.length - 1].scale);
    expect(gpuExtrusionParams({ extrusionEnabled: true }, canvas, 1)).toBeUndefined();
    expect(gpuExtrusionParams({ extrusionEnabled: true, extrusionMode: 'perspective' }, canvas, 0.5)?.camera).toBeCloseTo(1920 * 1.39 * 0.5);
  });

  it('tilts only past a hundredth of a degree and reads short colours in the GPU table', () => {
    expect(tiltTransform({ tiltX: 0.001 })).toBe('');
    expect(tiltTransform({ tiltX: 10, tiltY: -60 })).toBe('perspective(900px) rotateX(10deg) rotateY(-45deg)');
    const lut = buildExtrusionLut(() => '#f0a');
    expect([...lut.slice(0, 4)]).toEqual([255, 0, 170, 255]);
  });
});

describe('bevel', () => {
  it.each([
    [250, [1, 1, 0.5]],
    [100, [1]],
    [0, []],
  ])('strength %d gives layers %j', (strength, layers) => {
    expect(bevelStrengthLayers(strength)).toEqual(layers);
  });

  it('lights the cheap bevel by altitude: 90° gives 0.15, 0° gives 1', () => {
    const opacityAt = (altitude: number) => bevelSurfaceParts({ altitude, opacity: 1 })[0].opacity;
    expect(opacityAt(90)).toBeCloseTo(0.15);
    expect(opacityAt(0)).toBeCloseTo(1);
    // Inner bevel: highlight then shadow, offset on opposite sides along the light.
    const [highlight, shadow] = bevelSurfaceParts({ angle: 0, width: 4 });
    expect(highlight.dx).toBeCloseTo(-4);
    expect(shadow.dx).toBeCloseTo(4);
  });

  it('samples the profiles: groove at 0.6 is 0.35, step at 0.3 is 0.5', () => {
    const height = (id: string, t: number) => BEVEL_PROFILES.find((profile) => profile.id === id)!.height(t);
    expect(height('groove', 0.6)).toBeCloseTo(0.35);
    expect(height('step', 0.3)).toBeCloseTo(0.5);
    const { params, widthCss } = bevelProfileParams({ engine: 'profile', profile: 'chamfer', width: 6, highlightColor: '#f00', direction: 'down' }, undefined, 0.5);
    expect(params.profile).toHaveLength(65);
    expect(params.profile[32]).toBe(0.5);
    expect(params.highlight).toEqual([1, 0, 0]);
    expect(params.invert).toBe(true);
    expect(widthCss).toBe(3);
  });

  it('wraps shadow casts with copies of the surfaces above them', () => {
    const layer = (key: string, z: number): PaintElement => ({ tag: 'span', key, style: { 'z-index': z, filter: 'url(#f)' }, children: ['x'] });
    const plain = [layer('fill', 12), layer('stroke:a', 10)];
    expect(castGroups(plain)).toBe(plain);
    const grouped = castGroups([layer('ordered-shadow:s1', 11), layer('fill', 12), layer('stroke:a', 10)]);
    const cast = grouped[0] as PaintElement;
    expect(cast.attrs?.class).toBe('subtitle-text-cast-group');
    expect(cast.attrs?.['data-cast-layer']).toBe('ordered-shadow:s1');
    expect((cast.children as PaintElement[]).map((child) => child.key)).toEqual(['ordered-shadow:s1~fill']);
  });
});
