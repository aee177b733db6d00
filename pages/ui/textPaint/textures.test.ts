import { describe, expect, it } from 'vitest';
import { PATTERN_KINDS, normalizeTextTexture, normalizeTextureAmount, normalizeTextureGrain, type PatternKind } from '../../../project/ui/model/text/paintLayers.ts';
import { amountMaskCss, amountValueAt } from './amount.ts';
import { fnv1a } from './hash.ts';
import { rasterizeGrain } from './grain.ts';
import { rasterizePattern, textureImageSize, type PatternInput } from './patterns.ts';
import { ImageUrlCache } from './textureImages.ts';
import { amountIsMask, stripesCss, textureLayerStyle } from './textureLayer.ts';

function rgbaHash(pixels: Uint8ClampedArray): string {
  let text = '';
  for (const byte of pixels) text += String.fromCharCode(byte);
  return fnv1a(text).toString(16).padStart(8, '0');
}

function coverage(input: Partial<PatternInput> & { kind: PatternKind }): number {
  const image = rasterizePattern({ color: '#ffffff', opacity: 1, width: 64, height: 64, fontPx: 32, pixelRatio: 1, ...input });
  let sum = 0;
  for (let i = 3; i < image.pixels.length; i += 4) sum += image.pixels[i];
  return sum / 255 / (image.width * image.height);
}

// RGBA hash of every kind on a 64 × 64 layer (seed 7, size and place variation, uneven division).
const KIND_HASHES: Record<string, string> = {
  halftone: '4108b831',
  halftoneGradient: '16aabf4a',
  halftoneRadial: 'f5088617',
  checker: 'e8d2b7ed',
  stripeLines: '6467836b',
  sunburst: 'd2295018',
  polka: '9012856b',
  rings: 'bdf208ee',
  crosshatch: '0531c198',
  waves: '52dcdb01',
  zigzag: '050e5aa3',
  memphis: 'ee82f36d',
  truchet: 'af899294',
  concentric: '2e90dc45',
  spiral: '8697baff',
  hexagon: '452e44e5',
  triangles: 'd5361eb9',
  houndstooth: 'a22ef2bf',
  gingham: 'dcd50005',
  zebra: 'd60171cb',
  grain: '4d777c84',
};

describe('pattern images', () => {
  const params = { seed: 7, sizeVar: 30, jitter: 40, division: 2, uneven: 60 };
  const draw = (kind: PatternKind) => rasterizePattern({ kind, params, color: '#ffd23f', opacity: 0.8, width: 64, height: 64, fontPx: 24, pixelRatio: 1 });

  it.each(PATTERN_KINDS.map(([kind]) => kind))('draws %s to the same pixels run after run', (kind) => {
    const image = draw(kind);
    expect([image.width, image.height]).toEqual([64, 64]);
    expect(rgbaHash(image.pixels)).toBe(rgbaHash(draw(kind).pixels));
    expect(rgbaHash(image.pixels)).toBe(KIND_HASHES[kind]);
    const inked = coverage({ kind, params });
    expect(inked).toBeGreaterThan(0);
    expect(inked).toBeLessThan(1);
  });

  it('draws grain to the same pixels run after run', () => {
    const input = { grain: normalizeTextureGrain({ seed: 7 }), color: '#ffd23f', opacity: 0.8, width: 64, height: 64, fontPx: 24, pixelRatio: 1 };
    expect(rgbaHash(rasterizeGrain(input).pixels)).toBe(KIND_HASHES.grain);
  });

  it('gives every kind a picture of its own', () => {
    expect(new Set(PATTERN_KINDS.map(([kind]) => rgbaHash(draw(kind).pixels))).size).toBe(PATTERN_KINDS.length);
  });

  it.each([0, 1, 2])('covers the asked share of the layer with halftone dots of shape %s', (dotShape) => {
    for (const asked of [0, 10, 25, 50, 75, 90, 100]) {
      expect(Math.abs(coverage({ kind: 'halftone', params: { coverage: asked, dotShape } }) - asked / 100)).toBeLessThanOrEqual(0.02);
    }
  });

  it('gives full ink where gingham lines cross at overlap 1 and half ink on single lines', () => {
    const image = rasterizePattern({
      kind: 'gingham',
      params: { overlap: 100, stripeRatio: 50, weft: 50, cellSize: 100 },
      color: '#000000',
      opacity: 1,
      width: 64,
      height: 64,
      fontPx: 32,
      pixelRatio: 1,
    });
    const alphas = new Set<number>();
    for (let i = 3; i < image.pixels.length; i += 4) alphas.add(image.pixels[i]);
    expect(alphas.has(255)).toBe(true);
    expect(alphas.has(128)).toBe(true);
    expect(alphas.has(0)).toBe(true);
  });

  it('lets checker ignore an amount map in size mode, which then masks it instead', () => {
    const amount = normalizeTextureAmount({ enabled: true, mode: 'size' });
    expect(coverage({ kind: 'checker', amount })).toBe(coverage({ kind: 'checker' }));
    expect(coverage({ kind: 'polka', amount })).not.toBe(coverage({ kind: 'polka' }));
    expect(amountIsMask(normalizeTextTexture({ kind: 'checker', amount: { enabled: true, mode: 'size' } }))).toBe(true);
    expect(amountIsMask(normalizeTextTexture({ kind: 'polka', amount: { enabled: true, mode: 'size' } }))).toBe(false);
  });

  it('lowers the pixel ratio so a side never passes 4096 pixels', () => {
    expect(textureImageSize(3000, 3000, 2)).toMatchObject({ width: 4096, height: 4096 });
    expect(textureImageSize(3000, 3000, 2).ratio).toBeCloseTo(1.3653, 4);
    expect(textureImageSize(0, -5, 0)).toMatchObject({ width: 1, height: 1 });
  });
});

describe('stripes and amount maps', () => {
  it('fills the text with one colour at the texture opacity when the gap is 0', () => {
    expect(stripesCss(normalizeTextTexture({ kind: 'stripes', gap: 0, color: '#ff0000', opacity: 0.5 }))).toBe('linear-gradient(rgba(255,0,0,0.5), rgba(255,0,0,0.5))');
  });

  it('repeats soft-edged stripes measured in hundredths of the font size', () => {
    const css = stripesCss(normalizeTextTexture({ kind: 'stripes', width: 10, gap: 30, softness: 20, offset: 50, angle: 45, color: '#ffffff', opacity: 1 }));
    expect(css).toBe(
      'repeating-linear-gradient(45deg, rgba(255,255,255,0) 0.2em, rgba(255,255,255,1) 0.21em, rgba(255,255,255,1) 0.29em, rgba(255,255,255,0) 0.3em, rgba(255,255,255,0) 0.6em)',
    );
    expect(stripesCss(normalizeTextTexture({ kind: 'grain' }))).toBeUndefined();
    expect(stripesCss(normalizeTextTexture({ kind: 'stripes', opacity: 0 }))).toBeUndefined();
  });

  it('reads the amount map along its direction, around its centre and inverted', () => {
    const linear = normalizeTextureAmount({ enabled: true, angle: 90, colors: ['#000000', '#ffffff'] });
    expect(amountValueAt(linear, 0, 5, 100, 10)).toBeCloseTo(0);
    expect(amountValueAt(linear, 50, 5, 100, 10)).toBeCloseTo(0.5);
    expect(amountValueAt(linear, 100, 5, 100, 10)).toBeCloseTo(1);
    const radial = normalizeTextureAmount({ enabled: true, type: 'radial', colors: ['#ffffff', '#000000'], invert: true });
    expect(amountValueAt(radial, 50, 50, 100, 100)).toBeCloseTo(0);
    expect(amountValueAt(radial, 0, 0, 100, 100)).toBeCloseTo(1);
    expect(amountMaskCss(linear)).toBe('linear-gradient(90deg, rgba(0,0,0,0) 0%, rgba(0,0,0,1) 100%)');
  });
});

describe('texture layer', () => {
  it('makes the layer transparent and strips clipped characters when the texture is not visible', () => {
    const layer = textureLayerStyle(normalizeTextTexture({ enabled: false }), { fontPx: 20, lineHeight: 1.2 });
    expect(layer.layerStyle.color).toBe('transparent');
    expect(layer.charStyle('a', { color: 'transparent', 'background-image': 'x' })).toBeUndefined();
  });

  it('clips stripes to the whole text, or to each character in per-character flow', () => {
    const sentence = textureLayerStyle(normalizeTextTexture({ kind: 'stripes' }), { fontPx: 20, lineHeight: 1.2 });
    expect(String(sentence.layerStyle['background-image'])).toMatch(/^repeating-linear-gradient/);
    const perChar = textureLayerStyle(normalizeTextTexture({ kind: 'stripes', flow: 'perChar', amount: { enabled: true } }), { fontPx: 20, lineHeight: 1.2 });
    expect(perChar.layerStyle['background-image']).toBeUndefined();
    expect(perChar.charStyle('a')?.['background-image']).toBe(sentence.layerStyle['background-image']);
    expect(perChar.charStyle('a')?.['mask-image']).toMatch(/^linear-gradient/);
    expect(perChar.charStyle(' ')).toBeUndefined();
  });
});

describe('image caches', () => {
  it('returns the cached URL for a repeated pattern and evicts the least recently used past 48', () => {
    const released: string[] = [];
    const cache = new ImageUrlCache(48, 'lru', (url) => released.push(url));
    let made = 0;
    const make = () => `url-${(made += 1)}`;
    const first = cache.getOrMake('k0', make);
    for (let i = 1; i < 48; i += 1) cache.getOrMake(`k${i}`, make);
    expect(cache.getOrMake('k0', make)).toBe(first);
    cache.getOrMake('k48', make);
    expect(released).toEqual(['url-2']);
    expect(cache.has('k0')).toBe(true);
    expect(cache.has('k1')).toBe(false);
  });

  it('evicts in insertion order in first-in-first-out mode', () => {
    const released: string[] = [];
    const cache = new ImageUrlCache(2, 'fifo', (url) => released.push(url));
    cache.getOrMake('a', () => 'A');
    cache.getOrMake('b', () => 'B');
    cache.getOrMake('a', () => 'A2');
    cache.getOrMake('c', () => 'C');
    expect(released).toEqual(['A']);
  });
});
