import { describe, expect, it } from 'vitest';
import {
  normalizeTextBevel,
  normalizeTextGlyphShape,
  normalizeTextGradient,
  normalizeTextLighting,
  normalizeTextTexture,
  normalizeTextureAmount,
  normalizeTexturePattern,
  sanitizePaintOrder,
} from './paintLayers.ts';

describe('paint layer records', () => {
  it.each([
    ['fill keeps a non-string colour as white', 'fill', { colors: [3, 'x'] }, { enabled: false, colors: ['#ffffff', 'x'], angle: 0 }],
    ['stroke drops it and then the gradient', 'stroke', { colors: [3, 'x'] }, undefined],
    ['stops 10 and 90.04', 'fill', { colors: ['a', 'b'], stops: [10, 90.04] }, { enabled: false, colors: ['a', 'b'], stops: [10, 90], angle: 0 }],
    ['stops with text', 'fill', { colors: ['a', 'b'], stops: [10, 'a'] }, { enabled: false, colors: ['a', 'b'], angle: 0 }],
    ['null stop counts as 0', 'fill', { colors: ['a', 'b'], stops: [null, 120] }, { enabled: false, colors: ['a', 'b'], stops: [0, 100], angle: 0 }],
    ['stroke angle is strict', 'stroke', { colors: ['a', 'b'], angle: '90' }, { enabled: false, colors: ['a', 'b'], angle: 0 }],
  ] as const)('gradient: %s', (_name, form, input, expected) => {
    expect(normalizeTextGradient(input, form)).toEqual(expected);
  });

  it.each([
    ['polka without a pattern gets the default pattern', { kind: 'polka' }, { kind: 'polka', hasPattern: true }],
    ['an unknown kind becomes stripes without a pattern', { kind: 'plaid' }, { kind: 'stripes', hasPattern: false }],
    ['an upper-case colour is stored lower-cased', { color: '#ABCDEF' }, { color: '#abcdef' }],
    ['a three-digit colour takes the default', { color: '#abc' }, { color: '#fff6d2' }],
    ['grain kind gets a grain record', { kind: 'grain' }, { kind: 'grain', grain: { size: 2.2, contrast: 75, roughness: 1.5, seed: 276 } }],
  ])('texture: %s', (_name, input, expected) => {
    const texture = normalizeTextTexture(input);
    const { hasPattern, ...rest } = expected as Record<string, unknown>;
    expect(texture).toMatchObject(rest);
    if (hasPattern !== undefined) expect('pattern' in texture).toBe(hasPattern);
    if (hasPattern) expect(Object.keys(texture.pattern ?? {})).toHaveLength(46);
  });

  it.each([
    ['rays', 3.6, 4],
    ['spiralDirection', 0, 1],
    ['spiralDirection', -0.5, -1],
    ['seed', 2000000, 1000000],
    ['dotShape', 1.5, 2],
    ['aspect', '50', 100],
  ])('pattern %s %s becomes %s', (key, value, expected) => {
    expect(normalizeTexturePattern({ [key]: value })[key as 'rays']).toBe(expected);
  });

  it('falls back to the default amount colours and drops stops without two valid colours', () => {
    expect(normalizeTextureAmount({ colors: ['#FFF', 'red'], stops: [0, 100] })).toEqual({
      enabled: false,
      mode: 'opacity',
      type: 'linear',
      angle: 90,
      centerX: 50,
      centerY: 50,
      colors: ['#ffffff', '#000000'],
      invert: false,
    });
    expect(normalizeTextureAmount({ colors: ['#FFF', '#000'], stops: [-5, 120.55] })).toMatchObject({ colors: ['#fff', '#000'], stops: [0, 100] });
  });

  it('keeps only finite-number bevel extras and known words', () => {
    const bevel = normalizeTextBevel({ width: '12', profile: 'bubble', engine: 'profile', strength: 400, target: 'x'.repeat(90), useGlobalLight: 1 });
    expect(bevel).toEqual({
      enabled: false,
      depth: 2,
      size: 2,
      angle: 45,
      highlightColor: '#ffffff',
      shadowColor: '#000000',
      opacity: 0.6,
      target: 'x'.repeat(80),
      strength: 300,
      engine: 'profile',
    });
  });

  it.each([
    [{ anchor: 'stroke:' }, 'anchor', undefined],
    [{ anchor: 'stroke:s1' }, 'anchor', 'stroke:s1'],
    [{ angle: null }, 'angle', 0],
    [{}, 'angle', 315],
    [{ onFace: 0 }, 'onFace', false],
    [{ highlightColor: ' ' }, 'highlightColor', '#FFFFFF'],
  ])('lighting %j: %s is %s', (input, key, expected) => {
    expect((normalizeTextLighting(input) as unknown as Record<string, unknown>)[key]).toBe(expected);
  });

  it.each([
    [{ widthPercent: 100, heightPercent: 100.005, slant: 0 }, undefined],
    [
      { widthPercent: 100, heightPercent: 100, slant: 0.02 },
      { widthPercent: 100, heightPercent: 100, slant: 0.02 },
    ],
    [{ widthPercent: 500 }, { widthPercent: 300, heightPercent: 100, slant: 0 }],
  ])('glyph shape %j', (input, expected) => {
    expect(normalizeTextGlyphShape(input)).toEqual(expected);
  });

  it('keeps paint order ids once, of 1 to 80 characters, at most 64', () => {
    expect(sanitizePaintOrder(['fill', 'fill', '', 'glow', 'x'.repeat(81)])).toEqual(['fill', 'glow']);
    expect(sanitizePaintOrder(Array.from({ length: 70 }, (_, index) => `l${index}`))).toHaveLength(64);
    expect(sanitizePaintOrder([''])).toBeUndefined();
  });
});
