import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { normalizeAdvancedText } from '../textPaint/advancedText.ts';
import { estimatedTextWidth, styleSwatchLayout, styleSwatchMarkup, swatchFontSize, swatchMargin, swatchText } from './styleSwatch.ts';

// A style with nothing drawn around its glyphs: no strokes, shadow, glow or box.
const bare = (extra: Record<string, unknown> = {}) => ({
  fontSize: 100,
  shadow: { enabled: false },
  glow: { enabled: false },
  backgroundBox: { enabled: false },
  ...extra,
});

describe('style swatch text and size', () => {
  it.each([
    ['empty', '', '今天出發'],
    ['blank', ' \n\t ', '今天出發'],
    ['missing', undefined, '今天出發'],
    ['runs of blanks', '  大家\n\n好  hi\tyou ', '大家 好 hi you'],
  ])('draws %s sample text as %j', (_name, sample, want) => {
    expect(swatchText(sample)).toBe(want);
  });

  it.each([
    ['a size of zero', { fontSize: 0 }, 100],
    ['a tiny size', { fontSize: 3 }, 8],
    ['its own size', { fontSize: 64 }, 64],
    ['no size (the style default)', {}, 200],
  ])('takes %s', (_name, style, want) => {
    expect(swatchFontSize(style)).toBe(want);
  });

  it('estimates ASCII at 0.7 and every other character at 1.05 of the size, with positive spacing between characters', () => {
    expect(estimatedTextWidth('Ab字', 100, 10)).toBeCloseTo(70 + 70 + 105 + 2 * 10);
    expect(estimatedTextWidth('Ab字', 100, -5)).toBeCloseTo(245);
    expect(estimatedTextWidth('😀', 100, 10)).toBeCloseTo(105);
  });
});

describe('style swatch margin', () => {
  const margin = (style: Record<string, unknown>, advanced: unknown = undefined) => swatchMargin(normalizeTextStyle(bare(style)), normalizeAdvancedText(advanced));
  it.each([
    ['nothing around the glyphs', {}, undefined, 0],
    ['an outside stroke at full width', { strokes: [{ width: 10, position: 'outside' }] }, undefined, 10],
    ['other strokes at half width, the widest one only', { strokes: [{ width: 10, position: 'inside' }, { width: 16 }, { width: 40, enabled: false }] }, undefined, 8],
    ['a shadow of the list: blur twice plus its larger offset', { shadows: [{ blur: 4, x: -12, y: 3 }] }, undefined, 20],
    ['the single shadow beside the list, the larger reach', { shadow: { blur: 10, x: 0, y: 2 }, shadows: [{ blur: 4, x: 1, y: 1 }] }, undefined, 22],
    ['glow only when it is on', { glow: { enabled: true, blur: 15 } }, undefined, 30],
    ['extrusion only when it is on', {}, { extrusionEnabled: true, extrusionDepth: 20 }, 20],
    ['an extrusion that is off', {}, { extrusionDepth: 20 }, 0],
    [
      'a stroke plus the largest reach',
      { strokes: [{ width: 6, position: 'outside' }], glow: { enabled: true, blur: 5 } },
      { extrusionEnabled: true, extrusionDepth: 30 },
      36,
    ],
  ])('counts %s', (_name, style, advanced, want) => {
    expect(margin(style, advanced)).toBeCloseTo(want);
  });
});

describe('style swatch canvas', () => {
  it('is two lines and a bit high for a short text, of the card shape, scaled to fill the card', () => {
    const layout = styleSwatchLayout(bare(), undefined, 'AB', 112, 62);
    expect(layout.canvas.height).toBeCloseTo(210);
    expect(layout.canvas.width).toBeCloseTo((210 * 112) / 62);
    expect(layout.scale).toBeCloseTo(62 / 210);
  });

  it('grows with a long text so the whole line fits the width', () => {
    const layout = styleSwatchLayout(bare(), undefined, '今天出發今天出發', 112, 62);
    expect(layout.canvas.height).toBeCloseTo(((8 * 105 + 50) * 62) / 112);
    expect(layout.canvas.width).toBeCloseTo(8 * 105 + 50);
  });

  it('counts the background box padding only while the box is on', () => {
    const box = { paddingX: 100, paddingY: 40, enabled: true };
    expect(styleSwatchLayout(bare({ backgroundBox: box }), undefined, 'AB', 112, 62).canvas.height).toBeCloseTo(210 + 80);
    expect(styleSwatchLayout(bare({ backgroundBox: { ...box, enabled: false } }), undefined, 'AB', 112, 62).canvas.height).toBeCloseTo(210);
    const wide = styleSwatchLayout(bare({ backgroundBox: box }), undefined, '今天出發今天出發', 112, 62);
    expect(wide.canvas.width).toBeCloseTo(8 * 105 + 200 + 50);
  });

  it('puts the style centred on a clip of its own, one second at 30 fps', () => {
    const layout = styleSwatchLayout({ fontSize: 0, color: '#ff0000', yPercent: 90, align: 'left' }, { curve: 20 }, '', 112, 62);
    expect(layout.clip).toMatchObject({
      id: 'text-style-swatch',
      assetId: 'text-style-swatch',
      trackId: 'v1',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 30,
      text: '今天出發',
      advancedText: { curve: 20 },
      textStyle: { color: '#ff0000', fontSize: 100, xPercent: 50, yPercent: 46, widthPercent: 100, align: 'center' },
    });
  });

  it('draws the stand-in words for an empty sample with the text card renderer', () => {
    const markup = styleSwatchMarkup(styleSwatchLayout({ color: '#ff0000' }, undefined, '   ', 112, 62));
    expect(markup).toContain('今天出發');
    expect(markup).toContain('text-overlay');
  });
});
