import { describe, expect, it } from 'vitest';
import { defaultTextTexture, defaultTexturePattern, normalizeTexturePattern, type PatternKind } from '../../../../project/ui/model/text/paintLayers.ts';
import { visiblePatternParameters } from './patternParams.ts';
import { TEXTURE_KIND_CHOICES, amountCanSize, chooseTextureKind, nextGrainSeed, paintTexture, textureKindName } from './textureEdit.ts';

describe('texture edits', () => {
  it.each([
    [0, 1],
    [276, 277],
    [1000000, 0],
  ])('"換一組顆粒" takes seed %s to %s', (seed, want) => {
    expect(nextGrainSeed(seed)).toBe(want);
  });

  it('starts a paint without texture from the defaults, switched off', () => {
    expect(paintTexture(undefined)).toEqual({ ...defaultTextTexture(), enabled: false });
  });

  it('brings default pattern parameters with a pattern kind, none with stripes, and keeps set ones', () => {
    const off = paintTexture(undefined);
    expect(chooseTextureKind(off, 'polka').pattern).toEqual(defaultTexturePattern());
    expect(chooseTextureKind(off, 'stripes').pattern).toBeUndefined();
    const grain = chooseTextureKind(off, 'grain');
    expect(grain.grain).toEqual({ size: 2.2, contrast: 75, roughness: 1.5, seed: 276 });
    const tuned = chooseTextureKind(off, 'rings');
    const kept = chooseTextureKind({ ...tuned, pattern: { ...tuned.pattern!, hole: 10 } }, 'polka');
    expect(kept.pattern?.hole).toBe(10);
  });

  it.each([
    ['grain', '雜訊顆粒'],
    ['stripes', '柔邊斜紋'],
    ['halftoneGradient', '網點漸層'],
    ['zebra', '斑馬紋'],
  ] as const)('names %s "%s"', (kind, name) => {
    expect(textureKindName(kind)).toBe(name);
  });

  it('offers grain, stripes and the 20 pattern kinds; size only for patterns that can grow', () => {
    expect(TEXTURE_KIND_CHOICES.slice(0, 2).map(([kind]) => kind)).toEqual(['grain', 'stripes']);
    expect(TEXTURE_KIND_CHOICES).toHaveLength(22);
    expect(['checker', 'houndstooth', 'stripes', 'grain'].map((kind) => amountCanSize(kind as PatternKind))).toEqual([false, false, false, false]);
    expect(amountCanSize('polka')).toBe(true);
  });
});

describe('pattern parameter editors', () => {
  const keys = (kind: PatternKind, change: object = {}) => visiblePatternParameters(kind, normalizeTexturePattern(change)).map((editor) => editor.key);

  it.each([
    ['memphis weights only for element set 5', 'memphis', {}, { elementSet: 5 }, 'weightStars'],
    ['hexagon line width only for outlined tiles', 'hexagon', {}, { tileMode: 1 }, 'lineWidth'],
    ['triangles line width only for outlined tiles', 'triangles', {}, { tileMode: 1 }, 'lineWidth'],
    ['uneven only with a division', 'checker', {}, { division: 2 }, 'uneven'],
  ] as const)('shows %s', (_name, kind, hidden, shown, key) => {
    expect(keys(kind, hidden)).not.toContain(key);
    expect(keys(kind, shown)).toContain(key);
  });

  it('keeps line width of the other kinds, and ends with the common parameters', () => {
    expect(keys('truchet')).toContain('lineWidth');
    expect(keys('spiral')).toEqual(['stripeWidth', 'lineWidth', 'centerX', 'centerY', 'spiralDirection', 'phase', 'angle', 'aspect', 'warp', 'offsetX', 'offsetY']);
  });

  it('gives choices their values from the minimum up, and the spiral its two directions', () => {
    const editors = visiblePatternParameters('spiral', defaultTexturePattern());
    expect(editors.find((editor) => editor.key === 'spiralDirection')?.options).toEqual([
      [-1, '逆時針'],
      [1, '順時針'],
    ]);
    const halftone = visiblePatternParameters('halftone', defaultTexturePattern());
    expect(halftone.find((editor) => editor.key === 'dotShape')?.options).toEqual([
      [0, '圓'],
      [1, '方'],
      [2, '菱'],
    ]);
    expect(halftone.find((editor) => editor.key === 'dotSpacing')).toMatchObject({ label: '網點間距（字級 %）', min: 2, max: 100, step: 0.5 });
  });
});
