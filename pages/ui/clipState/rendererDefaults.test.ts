import { describe, expect, it } from 'vitest';
import { alphaOfColor, defaultBackgroundBox, hexOfColor, withRendererDefaults } from './rendererDefaults.ts';

const DEFAULT_STROKE = { id: 'stroke_default', enabled: true, color: '#000000', width: 4, opacity: 0.78, order: 0 };

describe('withRendererDefaults', () => {
  it.each([
    ['absent strokes draw the default outline', {}, 'strokes', [DEFAULT_STROKE]],
    ['null strokes draw the default outline', { strokes: null }, 'strokes', [DEFAULT_STROKE]],
    ['an empty stroke list draws none', { strokes: [] }, 'strokes', []],
    ['a stored stroke stays as stored', { strokes: [{ id: 's', width: 9 }] }, 'strokes', [{ id: 's', width: 9 }]],
    ['absent glow is the disabled white glow', {}, 'glow', { enabled: false, color: '#ffffff', intensity: 1, blur: 8, opacity: 0.55 }],
    ['absent shadow is the drop shadow', {}, 'shadow', { enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3 }],
    ['absent callout', {}, 'callout', { enabled: false, shape: 'speech', direction: 'bottom', position: 28, width: 34, height: 24 }],
    ['absent gradient', {}, 'gradient', { enabled: false, colors: ['#FFFFFF', '#4DD6B4'], angle: 120 }],
    ['absent bevel', {}, 'bevel', { enabled: false, depth: 2, size: 2, angle: 45, highlightColor: '#ffffff', shadowColor: '#000000', opacity: 0.6 }],
    ['absent inner shadow', {}, 'innerShadow', { enabled: false, color: '#000000', blur: 8, opacity: 0.5, x: 0, y: 0 }],
    ['anchor normalised when present', { anchorX: 'top' }, 'anchorX', 'center'],
    ['anchor kept', { anchorX: 'left' }, 'anchorX', 'left'],
    ['anchor left out when absent', {}, 'anchorX', undefined],
    ['lighting only when present', {}, 'lighting', undefined],
    ['shadows passed through as stored', { shadows: [{ id: 'x' }] }, 'shadows', [{ id: 'x' }]],
    ['baseline offset kept', { baselineOffset: -12 }, 'baselineOffset', -12],
    ['unknown keys dropped', { rotation: 45 }, 'rotation', undefined],
    ['placement defaults', {}, 'yPercent', 82],
  ])('%s', (_name, stored, key, want) => {
    expect((withRendererDefaults(stored) as unknown as Record<string, unknown>)[key]).toEqual(want);
  });

  it('completes a missing style and makes the box from the background colour', () => {
    const style = withRendererDefaults(undefined);
    expect(style).toMatchObject({
      fontFamily: 'Inter, system-ui, sans-serif',
      fontSize: 200,
      fontWeight: '800',
      color: '#ffffff',
      align: 'center',
      lineHeight: 1.18,
      xPercent: 50,
      widthPercent: 82,
    });
    expect(style.backgroundBox).toMatchObject({ enabled: true, color: '#000000', opacity: 0.62, borderRadius: 10, paddingX: 14, paddingY: 8 });
    expect(withRendererDefaults({ backgroundColor: 'rgba(255, 16, 0, 0.3)' }).backgroundBox).toMatchObject({ color: '#ff1000', opacity: 0.3 });
    const box = { enabled: false, color: '#123456' };
    expect(withRendererDefaults({ backgroundBox: box }).backgroundBox).toBe(box);
  });

  it('normalises a stored media fill and leaves out an absent one', () => {
    expect(withRendererDefaults({ mediaFill: { enabled: true, assetId: ' img ' } }).mediaFill).toMatchObject({ assetId: 'img', fit: 'cover', matte: { kind: 'text' } });
    expect('mediaFill' in withRendererDefaults({})).toBe(false);
  });
});

describe('colour texts', () => {
  it.each([
    ['#ABCDEF80', '#ABCDEF', undefined],
    ['#abc', '#000000', undefined],
    ['rgb(10, 20, 300)', '#0a14ff', undefined],
    ['rgba(0, 0, 0, 1.5)', '#000000', 1],
    ['rgba(1, 2, 3, 0.25)', '#010203', 0.25],
    ['transparent', '#000000', undefined],
  ])('%s', (color, hex, alpha) => {
    expect(hexOfColor(color, '#000000')).toBe(hex);
    expect(alphaOfColor(color)).toBe(alpha);
  });

  it('an opaque colour gives the default box opacity', () => {
    expect(defaultBackgroundBox('#336699')).toMatchObject({ color: '#336699', opacity: 0.62, widthMode: 'auto', heightMode: 'auto', borderWidth: 0 });
  });
});
