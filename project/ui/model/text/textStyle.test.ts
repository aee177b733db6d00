import { describe, expect, it } from 'vitest';
import { addShadowLayer, normalizeTextStyle, shadowLayers } from './textStyle.ts';

describe('normalizeTextStyle', () => {
  it('builds the full default style from nothing, with keys in stored order', () => {
    const style = normalizeTextStyle();
    expect(style).toEqual({
      fontFamily: 'Inter, system-ui, sans-serif',
      fontSize: 200,
      fontWeight: '800',
      fontStyle: 'normal',
      color: '#ffffff',
      backgroundColor: 'rgba(0, 0, 0, 0.62)',
      align: 'center',
      letterSpacing: 0,
      lineHeight: 1.18,
      opacity: 1,
      strokes: [],
      glow: { enabled: false, color: '#ffffff', intensity: 1, blur: 8, opacity: 0.55 },
      shadow: { enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3 },
      backgroundBox: {
        enabled: true,
        color: '#000000',
        opacity: 0.62,
        borderRadius: 10,
        paddingX: 14,
        paddingY: 8,
        widthMode: 'auto',
        heightMode: 'auto',
        offsetX: 0,
        offsetY: 0,
        borderColor: '#000000',
        borderWidth: 0,
      },
      callout: { enabled: false, shape: 'speech', direction: 'bottom', position: 28, width: 34, height: 24 },
      captionLayout: { enabled: false, wrapMode: 'auto', maxLines: 2, preferredCharactersPerLine: 36, safeAreaMode: 'auto' },
      xPercent: 50,
      yPercent: 82,
      widthPercent: 82,
    });
    expect(Object.keys(normalizeTextStyle({ widthPercent: 50, fontFamily: 'X', anchorX: 'left' })).slice(0, 8)).toEqual([
      'fontFamily',
      'fontSize',
      'fontWeight',
      'fontStyle',
      'color',
      'backgroundColor',
      'align',
      'anchorX',
    ]);
  });

  it.each([
    ['fontSize "36"', { fontSize: '36' }, 'fontSize', 36],
    ['fontSize 4', { fontSize: 4 }, 'fontSize', 8],
    ['fontSize null', { fontSize: null }, 'fontSize', 200],
    ['fontSize ""', { fontSize: '' }, 'fontSize', 8],
    ['fontWeight 700', { fontWeight: 700 }, 'fontWeight', '700'],
    ['fontWeight "bold"', { fontWeight: 'bold' }, 'fontWeight', '800'],
    ['fontWeight "500"', { fontWeight: '500' }, 'fontWeight', '800'],
    ['fontWeight 800.5', { fontWeight: 800.5 }, 'fontWeight', '800'],
    ['fillColor over color', { fillColor: '#42d1b6', color: '#ffd23f' }, 'color', '#42d1b6'],
    ['a non-text fillColor', { fillColor: 5, color: '#ffd23f' }, 'color', '#ffffff'],
    ['textAlign over align', { textAlign: 'left', align: 'right' }, 'align', 'left'],
    ['anchorX junk', { anchorX: 'top' }, 'anchorX', 'center'],
    ['baselineOffset 500', { baselineOffset: 500 }, 'baselineOffset', 160],
    ['letterSpacing true', { letterSpacing: true }, 'letterSpacing', 1],
    ['opacity 2', { opacity: 2 }, 'opacity', 1],
    ['yPercent -4', { yPercent: -4 }, 'yPercent', 0],
    ['widthPercent 5', { widthPercent: 5 }, 'widthPercent', 20],
    ['fontStyle "oblique"', { fontStyle: 'oblique' }, 'fontStyle', 'normal'],
  ])('%s', (_name, input, key, expected) => {
    expect((normalizeTextStyle(input) as unknown as Record<string, unknown>)[key]).toEqual(expected);
  });

  it('reads strokes: the first eight, rounded order, strict offsets and scale', () => {
    const strokes = Array.from({ length: 10 }, (_, index) => ({ id: `s${index}` }));
    expect(normalizeTextStyle({ strokes }).strokes).toHaveLength(8);
    const [first, second, third] = normalizeTextStyle({
      strokes: [{ order: 2.6, offsetX: '5', offsetY: 5, scale: 1, position: 'middle' }, 'junk', { scale: 3, followFill: 'yes', hollow: true, texture: 'x' }],
    }).strokes;
    expect(first).toEqual({ id: 'stroke_1', enabled: true, color: '#000000', width: 2, opacity: 1, order: 3, offsetY: 5 });
    expect(second).toEqual({ id: 'stroke_2', enabled: true, color: '#000000', width: 2, opacity: 1, order: 1 });
    expect(third).toEqual({ id: 'stroke_3', enabled: true, color: '#000000', width: 2, opacity: 1, order: 2, scale: 2, hollow: true });
  });

  it('reads shadows: offset aliases, intensity left out at 1 and limited to 5', () => {
    const style = normalizeTextStyle({ shadows: [{ offsetX: 4, x: 9, intensity: 1 }, { intensity: 7 }], shadow: { offsetY: null, y: -200 } });
    expect(style.shadows).toEqual([
      { id: 'shadow_1', enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 4, y: 3, order: 0 },
      { id: 'shadow_2', enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3, intensity: 5, order: 1 },
    ]);
    expect(style.shadow.y).toBe(-100);
    expect('shadows' in normalizeTextStyle({ shadows: 'x' })).toBe(false);
  });

  it.each([
    ['one hex colour and a name', { colors: ['#ff0000', 'red'], colorEnd: ' #00ff00 ' }, { color: '#ffffff', colorEnd: '#00ff00' }],
    ['two hex colours with stops 80 and 20', { colors: ['#ff0000', '#00ff00'], stops: [80, 20] }, { color: '#00FF00', colors: ['#FF0000', '#00FF00'], stops: [80, 20] }],
    ['two hex colours without stops', { colors: [' #aa0000', '#00bb00'], color: '#123456' }, { color: '#AA0000', colors: ['#AA0000', '#00BB00'] }],
    ['nine colours drop the stops', { colors: Array(9).fill('#000000'), stops: Array(9).fill(1) }, { colors: Array(8).fill('#000000') }],
  ])('glow gradient: %s', (_name, glow, expected) => {
    const result = normalizeTextStyle({ glow }).glow;
    expect(result).toMatchObject(expected);
    if (!('stops' in expected)) expect('stops' in result).toBe(false);
  });

  it('reads the background box', () => {
    expect(normalizeTextStyle({ backgroundBox: { widthMode: 'percent', heightMode: 'fixed', borderRadius: 999 } }).backgroundBox).toMatchObject({
      widthMode: 'custom',
      heightMode: 'custom',
      borderRadius: 999,
    });
    const box = normalizeTextStyle({ backgroundBox: { widthPercent: 'x', heightPx: 3 } }).backgroundBox;
    expect([box.widthPercent, box.heightPx]).toEqual([82, 24]);
    expect('widthPercent' in normalizeTextStyle({ backgroundBox: {} }).backgroundBox).toBe(false);
  });

  it.each([
    ['one colour', { colors: ['#fff'] }, undefined],
    ['three colours and two stops', { colors: ['#a', '#b', 3], stops: [0, 50] }, { enabled: false, colors: ['#a', '#b', '#ffffff'], angle: 0 }],
    [
      'a radial gradient off centre',
      { enabled: 1, colors: ['#a', '#b'], type: 'radial', centerX: 50, centerY: 20, angle: '400', flow: 'perChar' },
      { enabled: true, colors: ['#a', '#b'], angle: 360, flow: 'perChar', type: 'radial', centerY: 20 },
    ],
  ])('fill gradient: %s', (_name, gradient, expected) => {
    expect(normalizeTextStyle({ gradient }).gradient).toEqual(expected);
  });

  it('drops keys a style never keeps and passes the optional records through their rules', () => {
    const style = normalizeTextStyle({
      rotation: 30,
      perspectiveTransform: [1],
      hiddenEffects: ['glow', 4, 'stroke:a'],
      bevel: true,
      lighting: {},
      goldDust: 0,
      glyphShape: { slant: 0.005 },
      paintOrder: ['fill', 'fill', '', 'glow'],
      decorations: [{ kind: 'star' }],
    }) as unknown as Record<string, unknown>;
    expect('rotation' in style || 'perspectiveTransform' in style || 'goldDust' in style || 'glyphShape' in style || 'decorations' in style).toBe(false);
    expect(style.hiddenEffects).toEqual(['glow', 'stroke:a']);
    expect(style.bevel).toEqual({ enabled: false, depth: 2, size: 2, angle: 45, highlightColor: '#ffffff', shadowColor: '#000000', opacity: 0.6 });
    expect(style.lighting).toMatchObject({ enabled: false, angle: 315 });
    expect(style.paintOrder).toEqual(['fill', 'glow']);
  });

  it.each([
    [undefined],
    [null],
    ['text'],
    [[1, 2]],
    [
      {
        fontSize: 'huge',
        strokes: [{ gradient: { colors: ['#a', ' ', '#b'] }, texture: { kind: 'polka' } }],
        glow: { colors: ['#ff0000', '#00ff00'], stops: [80.04, '20'] },
      },
    ],
    [
      {
        texture: { kind: 'grain', amount: { enabled: 1, colors: ['#FFF', '#000000'], stops: [0, 200] } },
        mediaFill: { enabled: true, matte: { kind: 'pen', points: [{ id: 'a' }, { id: 'a' }, { id: 'a' }], closed: true } },
      },
    ],
    [
      {
        callout: { frame: { cornerRadius: 'x' }, width: 900 },
        decorations: [
          { kind: 'arrow', id: 'a' },
          { kind: 'circle', id: 'a' },
        ],
        captionLayout: { preferredCharactersPerLine: 20.5 },
      },
    ],
  ])('normalises %j to a fixed point', (input) => {
    const once = normalizeTextStyle(input);
    expect(normalizeTextStyle(once)).toEqual(once);
    expect(normalizeTextStyle(JSON.parse(JSON.stringify(once)))).toEqual(once);
  });
});

describe('shadow layers', () => {
  it('sorts the shadow list by order, else falls back to the single shadow', () => {
    const style = normalizeTextStyle({
      shadows: [
        { id: 'b', order: 2 },
        { id: 'a', order: 1 },
        { id: 'c', order: 1 },
      ],
    });
    expect(shadowLayers(style).map((layer) => layer.id)).toEqual(['a', 'c', 'b']);
    expect(shadowLayers(normalizeTextStyle({})).map((layer) => [layer.id, layer.order])).toEqual([['legacy-shadow', 0]]);
  });

  it('appends a default layer with the next free id, and nothing past eight layers', () => {
    const style = normalizeTextStyle({ shadows: [{ id: 'shadow_2' }] });
    expect(addShadowLayer(style).at(-1)).toEqual({ id: 'shadow_3', enabled: true, color: '#42d1b6', blur: 0, opacity: 0.82, x: 6, y: 6, order: 1 });
    const full = normalizeTextStyle({ shadows: Array.from({ length: 8 }, (_, index) => ({ id: `s${index}` })) });
    expect(addShadowLayer(full)).toHaveLength(8);
  });
});
