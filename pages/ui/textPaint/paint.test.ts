import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import {
  gradientCss,
  orderedStrokeLayers,
  paintImage,
  paintLabel,
  patchPaint,
  perCharGradientSlice,
  stepColorAt,
  strokePaintSource,
  withoutTextClip,
  writeGradientStops,
  textClipStyle,
  isPlainPaint,
} from './paint.ts';

const gradient = { enabled: true, colors: ['#ff0000', '#00ff00', '#0000ff'], angle: 90 };

describe('gradients', () => {
  it('spaces colours evenly and lists them without positions when the stops do not match the colours', () => {
    expect(gradientCss({ ...gradient, stops: [0, 50] })).toBe('linear-gradient(90deg, #ff0000, #00ff00, #0000ff)');
  });

  it('writes sorted, rounded positions when the stops are valid', () => {
    expect(gradientCss({ ...gradient, stops: [80, 10.04, 150] })).toBe('linear-gradient(90deg, #00ff00 10%, #ff0000 80%, #0000ff 100%)');
  });

  it.each([
    ['radial', { type: 'radial' as const, centerX: 120, centerY: 25 }, undefined, 'radial-gradient(circle farthest-corner at 100% 25%, #ff0000, #00ff00, #0000ff)'],
    ['conic', { type: 'conic' as const }, undefined, 'conic-gradient(from 90deg at 50% 50%, #ff0000, #00ff00, #0000ff)'],
    ['forced angle', { type: 'radial' as const }, 45, 'linear-gradient(45deg, #ff0000, #00ff00, #0000ff)'],
  ])('draws a %s gradient', (_name, extra, forced, want) => {
    expect(gradientCss({ ...gradient, ...extra }, forced)).toBe(want);
  });

  it('keeps at most eight stops when writing edited stops back', () => {
    const stops = Array.from({ length: 10 }, (_, i) => ({ color: `#00000${i}`, position: 90 - i * 10 + 0.04 }));
    const written = writeGradientStops(gradient, stops);
    expect(written.colors).toHaveLength(8);
    expect(written.stops).toEqual([20, 30, 40, 50, 60, 70, 80, 90]);
    expect(writeGradientStops(gradient, [{ color: '#fff', position: Number.NaN }]).stops).toEqual([0]);
  });

  it('steps to the colour of the last stop at or before a position', () => {
    const stops = [
      { color: '#a', position: 10 },
      { color: '#b', position: 60 },
    ];
    expect([stepColorAt(stops, 0), stepColorAt(stops, 60), stepColorAt(stops, 99), stepColorAt([], 5)]).toEqual(['#a', '#b', '#b', '#FFFFFF']);
  });
});

describe('paints', () => {
  it('uses the fill paint for a stroke that follows the fill', () => {
    const style = normalizeTextStyle({ color: '#123456', gradient: gradient, strokes: [{ id: 's', followFill: true, color: '#000000' }] });
    expect(strokePaintSource(style.strokes[0], style)).toEqual({ color: '#123456', gradient: style.gradient, texture: undefined });
  });

  it('labels and images plain, gradient and textured paints', () => {
    expect(paintLabel({ color: '#fff' })).toBe('單色 #fff');
    expect(paintImage({ color: '#fff' })).toBe('linear-gradient(#fff, #fff)');
    expect(paintLabel({ color: '#fff', gradient, texture: { enabled: true, opacity: 1, width: 5 } as never })).toBe('漸層色＋材質');
    expect(isPlainPaint({ color: '#fff', gradient: { ...gradient, enabled: false }, texture: { enabled: true, opacity: 0 } as never })).toBe(true);
  });

  it('sets or removes only the parts a patch names', () => {
    const paint = { color: '#fff', gradient };
    expect(patchPaint(paint, { color: '#000' })).toEqual({ color: '#000', gradient });
    expect(patchPaint(paint, { gradient: null })).toEqual({ color: '#fff' });
  });

  it('removes exactly the text-clip keys from a character style', () => {
    expect(withoutTextClip(textClipStyle('x'))).toBeUndefined();
    expect(withoutTextClip({ ...textClipStyle('x'), 'font-size': '9px' })).toEqual({ 'font-size': '9px' });
  });

  it('slices a gradient across characters', () => {
    expect(perCharGradientSlice('g', 2, 5)).toMatchObject({ 'background-size': '500% 100%', 'background-position': '50% 0%' });
    expect(perCharGradientSlice('g', 0, 1)['background-size']).toBeUndefined();
  });
});

describe('stroke layers', () => {
  it('orders wider strokes first, ties by order, and draws nothing for width or opacity 0', () => {
    const { strokes } = normalizeTextStyle({
      strokes: [
        { id: 'thin', width: 2, order: 0 },
        { id: 'tie2', width: 6, order: 5 },
        { id: 'tie1', width: 6, order: 1 },
        { id: 'zero', width: 0 },
        { id: 'clear', width: 9, opacity: 0 },
        { id: 'off', width: 9, enabled: false },
      ],
    });
    expect(orderedStrokeLayers(strokes).map(({ stroke }) => stroke.id)).toEqual(['tie1', 'tie2', 'thin']);
  });

  it('moves and scales a stroke layer only when it is offset or scaled', () => {
    const { strokes } = normalizeTextStyle({
      strokes: [
        { id: 'a', width: 4, offsetX: 3, scale: 1.5 },
        { id: 'b', width: 2 },
      ],
    });
    const [moved, plain] = orderedStrokeLayers(strokes);
    expect(moved.layerStyle).toMatchObject({ transform: 'translate(3px, 0px) scale(1.5)', 'transform-origin': '50% 50%', 'z-index': 0 });
    expect(plain.layerStyle.transform).toBeUndefined();
  });
});
