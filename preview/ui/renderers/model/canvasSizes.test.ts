import { describe, expect, it } from 'vitest';
import { blurCanvasSize, blurFilter, coverRect, curvesCanvasSize } from './canvasSizes.ts';

describe('renderer canvas sizes', () => {
  it.each([
    ['a 4K frame at 1280', { width: 3840, height: 2160 }, 1280, { width: 1280, height: 720 }],
    ['never enlarged', { width: 640, height: 360 }, 1280, { width: 640, height: 360 }],
    ['a maximum below 64 reads as 64', { width: 640, height: 320 }, 10, { width: 64, height: 32 }],
    ['at least one pixel each way', { width: 6400, height: 1 }, 64, { width: 64, height: 1 }],
  ])('curves canvas: %s', (_name, source, maximum, want) => {
    expect(curvesCanvasSize(source, maximum)).toEqual(want);
  });

  it('sizes the blur canvas 240 on its shorter side and blurs in proportion to the layer', () => {
    expect(blurCanvasSize({ width: 1600, height: 900 })).toEqual({ width: 427, height: 240 });
    expect(blurCanvasSize({ width: 900, height: 1600 })).toEqual({ width: 240, height: 427 });
    expect(blurFilter({ width: 1600, height: 900 })).toBe('blur(32px) brightness(0.94) saturate(1.05)');
    expect(blurFilter({ width: 100, height: 50 })).toBe('blur(4px) brightness(0.94) saturate(1.05)');
  });

  it('covers the canvas centred, 2 % larger', () => {
    const rect = coverRect({ width: 100, height: 100 }, { width: 200, height: 100 });
    expect(rect.width).toBeCloseTo(204);
    expect(rect.x).toBeCloseTo(-2);
    expect(rect.y).toBeCloseTo((100 - 204) / 2);
  });
});
