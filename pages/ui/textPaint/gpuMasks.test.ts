import { describe, expect, it } from 'vitest';
import { extrusionOutputRect, extrusionOutputScale } from './gpuExtrusion.ts';
import { canvasFontFamilies, maskScale, sharpShadowOffsets } from './textMask.ts';

describe('glyph mask capture', () => {
  it.each([
    ['keeps the requested scale for a small box', 2, 400, 100, 2],
    ['keeps a side within 8192 pixels', 2, 8000, 10, 8192 / 8000],
    ['keeps the area within 8 million pixels', 2, 4000, 4000, Math.sqrt(8_000_000 / 16_000_000)],
    ['never goes below a quarter', 2, 40000, 40000, 0.25],
  ])('%s', (_name, requested, width, height, want) => {
    expect(maskScale(requested, width, height)).toBeCloseTo(want, 6);
  });

  it('takes only the text shadows drawn without blur into the mask', () => {
    expect(sharpShadowOffsets('rgb(0, 0, 0) 3px 4px 0px, rgba(1, 2, 3, 0.5) -1px 2px 2px, rgb(9, 9, 9) 0.5px -0.5px 0.01px')).toEqual([
      [3, 4],
      [0.5, -0.5],
    ]);
    expect(sharpShadowOffsets('none')).toEqual([]);
  });

  it('writes the font families for the canvas with generic names bare', () => {
    expect(canvasFontFamilies('"Noto Sans CJK TC", sans-serif, Inter')).toBe('"Noto Sans CJK TC", sans-serif, "Inter"');
  });
});

describe('GPU perspective extrusion output', () => {
  const mask = { left: 100, top: 100, width: 200, height: 50 };

  it('covers the mask and its far end shrunk towards the vanishing point, even one outside the canvas', () => {
    // camera 300, depth 300: the far end is the mask halved about V.
    expect(extrusionOutputRect(mask, { x: 200, y: 125 }, 300, 300)).toEqual({ left: 100, top: 100, width: 200, height: 50 });
    expect(extrusionOutputRect(mask, { x: -500, y: 125 }, 300, 300)).toEqual({ left: -200, top: 100, width: 500, height: 50 });
    expect(extrusionOutputRect(mask, { x: 200, y: 1125 }, 300, 300)).toEqual({ left: 100, top: 100, width: 200, height: 537.5 });
  });

  it('renders at the device ratio unless that passes 16 million pixels', () => {
    expect(extrusionOutputScale(2, 1000, 500)).toBe(2);
    expect(extrusionOutputScale(2, 8000, 4000)).toBeCloseTo(Math.sqrt(0.5), 6);
    expect(extrusionOutputScale(2, 100000, 100000)).toBe(0.25);
  });
});
