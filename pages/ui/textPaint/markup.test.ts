import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { cssText, el, toMarkup } from './markup.ts';
import { cssColor, drawsFillTexture, fillLayerOpacity, gradientCss, paintImage, strokeCssWidth } from './paint.ts';

describe('markup from stored styles', () => {
  it('escapes text and attribute values', () => {
    expect(toMarkup(el('span', { title: '"><script>' }, ['<b>&'], { color: 'red' }))).toBe(
      '<span title="&quot;&gt;&lt;script&gt;" style="color: red">&lt;b&gt;&amp;</span>',
    );
  });

  it.each([
    ['a second declaration', { color: 'red; position: fixed' }],
    ['an image from elsewhere', { 'background-image': 'url(https://example.com/x.png)' }],
    ['a quoted image from elsewhere', { background: 'url("http://example.com/x.png")' }],
    ['an escaped url', { background: 'u\\72l(http://example.com/x.png)' }],
    ['a block', { color: 'red} body {color: blue' }],
    ['a bad property name', { 'color:red;x': 'blue' }],
    ['an image set of plain addresses', { 'background-image': 'image-set("https://example.com/x.png" 1x)' }],
    ['a prefixed image set', { background: '-webkit-image-set("x.png" 1x, "x@2x.png" 2x)' }],
    ['an image set in capitals', { background: 'IMAGE-SET("x.png" 1x)' }],
    ['an image() address', { 'background-image': 'image("https://example.com/x.png")' }],
    ['a src() address', { 'mask-image': 'src("https://example.com/x.png")' }],
    ['a cross-fade', { 'background-image': 'cross-fade("a.png" 50%, "b.png")' }],
    ['a prefixed cross-fade', { 'background-image': '-webkit-cross-fade("a.png", "b.png", 50%)' }],
    ['another element', { background: '-moz-element(#secret)' }],
    ['an image rectangle', { 'list-style-image': '-moz-image-rect("x.png", 0, 10, 10, 0)' }],
    ['an import', { 'font-family': '@import "https://example.com/x.css"' }],
    ['a script expression', { width: 'expression(alert(1))' }],
    ['an image set hidden behind the drawing’s own reference', { background: 'url(#a) image-set("x.png" 1x)' }],
  ])('leaves out a declaration carrying %s', (_name, style) => {
    expect(cssText(style)).toBe('');
  });

  it('keeps the drawing’s own filter, blob and PNG references', () => {
    const own = { filter: 'url(#tshadow-1a) url(#tgrain-2)', 'background-image': 'url("blob:http://127.0.0.1:5/ab-cd")', mask: 'url("data:image/png;base64,iVBOR+/=")' };
    expect(cssText(own).split('; ')).toHaveLength(3);
    expect(cssText({ background: 'linear-gradient(0deg, #000, #fff)', 'font-family': 'Images Sans' })).toBe(
      'background: linear-gradient(0deg, #000, #fff); font-family: Images Sans',
    );
  });

  it('draws a colour that is not a plain colour as the fallback', () => {
    expect(cssColor('red), url(http://example.com/x.png', '#fff')).toBe('#fff');
    expect([cssColor(' #A1B2C3 ', ''), cssColor('rgba(0, 0, 0, 0.5)', ''), cssColor('transparent', '')]).toEqual(['#A1B2C3', 'rgba(0, 0, 0, 0.5)', 'transparent']);
    expect(paintImage({ color: 'red), url(http://example.com/x.png' })).toBe('linear-gradient(#ffffff, #ffffff)');
    expect(gradientCss({ colors: ['#000', 'red) url(x'], angle: 0 })).toBe('linear-gradient(0deg, #000, #ffffff)');
  });
});

describe('fill and stroke layer rules', () => {
  it('doubles an outside stroke and keeps an inside one', () => {
    expect([strokeCssWidth({ width: 5 }), strokeCssWidth({ width: 5, position: 'outside' }), strokeCssWidth({ width: 5, position: 'inside' })]).toEqual([10, 10, 5]);
  });

  it('dims the fill under an inside stroke and hides it with its texture when the fill is hidden', () => {
    expect(fillLayerOpacity(normalizeTextStyle({ strokes: [{ position: 'inside', width: 4 }] }))).toBe(0.55);
    expect(fillLayerOpacity(normalizeTextStyle({ strokes: [{ position: 'inside', width: 0 }] }))).toBe(1);
    const hidden = normalizeTextStyle({ hiddenEffects: ['fill'], texture: { kind: 'stripes' } });
    expect(fillLayerOpacity(hidden)).toBe(0);
    expect(drawsFillTexture(hidden)).toBe(false);
    expect(fillLayerOpacity(hidden, true)).toBe(1);
    expect(drawsFillTexture(normalizeTextStyle({ texture: { kind: 'stripes' } }))).toBe(true);
  });
});
