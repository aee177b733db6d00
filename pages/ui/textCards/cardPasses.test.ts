import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { PaintChild, PaintElement } from '../textPaint/markup.ts';
import { textOverlayElement, type TextOverlayProps } from './textCardRenderer.ts';

const clip = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 'clip_1',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 't',
    source: 'user',
    text: 'abcdef',
    ...extra,
  }) as unknown as Clip;

function card(extra: Partial<TextOverlayProps> & { clipExtra?: Record<string, unknown> } = {}): PaintElement {
  const { clipExtra, ...rest } = extra;
  return textOverlayElement({
    canvasSize: { width: 1920, height: 1080 },
    clip: clip(clipExtra),
    fps: 30,
    playheadFrame: 10,
    previewScale: 0.5,
    style: { color: '#ffffff', opacity: 1, strokes: [{ id: 's1', enabled: true, color: '#000000', width: 4, opacity: 1, order: 0 }], shadows: [] },
    text: 'abcdef',
    ...rest,
  });
}

function all(node: PaintChild, out: PaintElement[] = []): PaintElement[] {
  if (typeof node === 'string') return out;
  out.push(node);
  for (const child of node.children ?? []) all(child, out);
  return out;
}

const layerOf = (root: PaintElement, key: string): PaintElement => {
  const found = all(root).find((node) => node.key === key);
  if (!found) throw new Error(`no layer ${key}`);
  return found;
};
const textOf = (node: PaintChild): string => (typeof node === 'string' ? node : (node.children ?? []).map(textOf).join(''));
const runSpans = (layer: PaintElement) => all(layer).filter((node) => node.attrs?.['data-text-run-ids'] !== undefined);

describe('styled runs in the layers', () => {
  const runs = [
    { id: 'bold', startOffset: 1, endOffset: 4, style: { fontWeight: 700, color: '#ff0000', backgroundColor: '#00000000', fontSize: 80, opacity: 0.5 } },
    { id: 'hl', startOffset: 3, endOffset: 5, style: { backgroundColor: '#ffff00', strokes: [] } },
  ];

  it('cuts the fill into one span per styled run with the run font, colour, background and opacity', () => {
    const fill = layerOf(card({ clipExtra: { textRuns: runs } }), 'fill');
    expect(textOf(fill)).toBe('abcdef');
    const spans = runSpans(fill);
    expect(spans.map((span) => [span.attrs?.['data-text-run-ids'], textOf(span)])).toEqual([
      ['bold', 'bc'],
      ['bold hl', 'd'],
      ['hl', 'e'],
    ]);
    expect(spans[0].style).toMatchObject({ 'font-weight': '700', 'font-size': '40px', color: '#ff0000', '-webkit-text-fill-color': '#ff0000', opacity: '0.5' });
    // A fully transparent background paints nothing and gets no padding.
    expect(spans[0].style?.['background-color']).toBeUndefined();
    expect(spans[0].style?.padding).toBeUndefined();
    expect(spans[2].style).toMatchObject({ 'background-color': '#ffff00', padding: '0 0.12em', 'box-decoration-break': 'clone' });
  });

  it('hides a stroke in a run whose own strokes leave it out, and repaints it where the run changes it', () => {
    const hidden = layerOf(card({ clipExtra: { textRuns: runs } }), 'stroke:s1');
    const hl = runSpans(hidden).filter((span) => String(span.attrs?.['data-text-run-ids']).includes('hl'));
    expect(hl.map((span) => span.style?.['-webkit-text-stroke-color'])).toEqual(['transparent', 'transparent']);
    // The stroke layer does not take the run's fill colour.
    expect(runSpans(hidden)[0].style?.color).toBeUndefined();
    const thick = [{ id: 'r', startOffset: 0, endOffset: 2, style: { strokes: [{ id: 's1', enabled: true, color: '#0000ff', width: 10, opacity: 1, order: 0 }] } }];
    const repainted = runSpans(layerOf(card({ clipExtra: { textRuns: thick } }), 'stroke:s1'))[0];
    expect(repainted.style).toMatchObject({ '-webkit-text-stroke': '10px #0000ffff', color: '#0000ffff' });
  });

  it('draws no run spans without runs', () => {
    expect(runSpans(layerOf(card(), 'fill'))).toEqual([]);
    expect(textOf(layerOf(card(), 'fill'))).toBe('abcdef');
  });
});

describe('dynamic caption looks', () => {
  it('lays the word mode runs over the text: the rest dimmed, the spoken word lit', () => {
    const root = card({ text: 'abc d', clipExtra: { text: 'abc d', dynamicCaption: { mode: 'word', inactiveOpacity: 0.4 } }, playheadFrame: 15 });
    const spans = runSpans(layerOf(root, 'fill'));
    const lit = spans.find((span) => String(span.attrs?.['data-text-run-ids']).includes('dynamic_caption_active'));
    expect(lit && textOf(lit)).toBe('abc');
    const dim = spans.find((span) => span.attrs?.['data-text-run-ids'] === 'dynamic_caption_inactive');
    expect(dim?.style?.opacity).toBe('0.4');
  });

  it('sweeps the karaoke colour through the fill only, character by character', () => {
    const caption = { mode: 'karaoke', colorMode: 'custom', highlightColor: '#ffcc00', unreadColor: '#ffffff', readColor: '#00ff00' };
    const root = card({ clipExtra: { dynamicCaption: caption }, playheadFrame: 30 });
    const chars = (key: string) => all(layerOf(root, key)).filter((node) => node.attrs?.['data-text-offset'] !== undefined);
    const fill = chars('fill');
    expect(fill).toHaveLength(6);
    expect(fill[0].style).toMatchObject({ '-webkit-text-fill-color': 'transparent', 'background-clip': 'text' });
    expect(String(fill[0].style?.['background-image'])).toContain('linear-gradient(90deg');
    expect(chars('stroke:s1').some((node) => node.style?.['background-image'] !== undefined)).toBe(false);
  });
});

describe('lighting', () => {
  const lit = (lighting: Record<string, unknown>, extra: Record<string, unknown> = {}) =>
    card({
      style: {
        color: '#ffffff',
        strokes: [{ id: 's1', enabled: true, color: '#000000', width: 4, opacity: 1, order: 0 }],
        shadows: [],
        lighting: { enabled: true, onFace: false, onBorder: false, onSides: false, onBevel: false, width: 6, ...lighting },
      },
      clipExtra: extra,
    });
  const filterIds = (root: PaintElement) =>
    all(root)
      .filter((node) => node.tag === 'filter')
      .map((node) => String(node.attrs?.id));
  const filterOf = (root: PaintElement, key: string) => /url\(#([^)]+)\)/.exec(String(layerOf(root, key).style?.filter))?.[1];

  it('lights the face with a layer above the fill whose filter is defined once', () => {
    const root = lit({ onFace: true });
    const face = layerOf(root, 'light-face');
    expect(Number(face.style?.['z-index'])).toBe(Number(layerOf(root, 'fill').style?.['z-index']) + 1);
    expect(face.style?.color).toBe('#000000');
    expect(filterIds(root)).toContain(filterOf(root, 'light-face'));
  });

  it('lights strokes and extruded sides only when asked, each through a defined filter', () => {
    const root = lit({ onBorder: true, onSides: true }, { advancedText: { extrusionEnabled: true, extrusionDepth: 8 } });
    expect(filterIds(root)).toContain(filterOf(root, 'stroke:s1'));
    expect(filterIds(root)).toContain(filterOf(root, 'ordered-extrusion'));
    expect(all(root).some((node) => node.key === 'light-face')).toBe(false);
    const off = lit({ enabled: false, onFace: true, onBorder: true });
    expect(all(off).some((node) => node.key === 'light-face')).toBe(false);
    expect(layerOf(off, 'stroke:s1').style?.filter).toBeUndefined();
  });
});

describe('inner shadow', () => {
  const styled = (innerShadow: Record<string, unknown>) =>
    card({ style: { color: '#ffffff', strokes: [{ id: 's1', enabled: true, color: '#000000', width: 4, opacity: 1, order: 0 }], shadows: [], innerShadow } });

  it('draws over a copy of its target layer, one index above it, through a defined filter', () => {
    for (const [target, host] of [
      [undefined, 'fill'],
      ['stroke:s1', 'stroke:s1'],
      ['stroke:gone', 'fill'],
    ] as const) {
      const root = styled({ enabled: true, blur: 8, opacity: 0.5, ...(target ? { target } : {}) });
      const group = layerOf(root, 'surface-innerShadow');
      expect(group.attrs?.class).toBe('subtitle-text-surface-group');
      expect(Number(group.style?.['z-index'])).toBe(Number(layerOf(root, host).style?.['z-index']) + 1);
      expect((group.children?.[0] as PaintElement).attrs?.['data-layer']).toBe(host);
      const id = /url\(#([^)]+)\)/.exec(String(group.style?.filter))?.[1];
      expect(all(root).some((node) => node.tag === 'filter' && node.attrs?.id === id)).toBe(true);
    }
  });

  it('lies on the extruded sides when aimed at them and the text is extruded', () => {
    const root = card({
      style: { color: '#ffffff', strokes: [], shadows: [], innerShadow: { enabled: true, blur: 8, opacity: 0.5, target: 'extrusion' } },
      clipExtra: { advancedText: { extrusionEnabled: true, extrusionDepth: 8 } },
    });
    const group = layerOf(root, 'surface-innerShadow');
    expect(group.attrs?.['data-surface-target']).toBe('extrusion');
    expect(Number(group.style?.['z-index'])).toBe(Number(layerOf(root, 'ordered-extrusion').style?.['z-index']) + 1);
    expect((group.children?.[0] as PaintElement).attrs?.['data-layer']).toBe('ordered-extrusion');
  });

  it('draws nothing when off or fully transparent', () => {
    for (const innerShadow of [{ enabled: false }, { enabled: true, opacity: 0 }]) {
      expect(all(styled(innerShadow)).some((node) => node.key === 'surface-innerShadow')).toBe(false);
    }
  });
});

describe('texture', () => {
  const textured = (texture: Record<string, unknown>, hiddenEffects: string[] = []) =>
    card({ style: { color: '#ffffff', strokes: [], shadows: [], texture: { enabled: true, opacity: 1, ...texture }, hiddenEffects } });

  it('paints stripes over the fill in a layer of the fill index, clipped to the text', () => {
    const root = textured({ kind: 'stripes', width: 10, gap: 30, color: '#ff0000' });
    const layer = layerOf(root, 'texture');
    expect(layer.attrs?.class).toBe('subtitle-text-stroke subtitle-text-texture');
    expect(layer.style?.['z-index']).toBe(layerOf(root, 'fill').style?.['z-index']);
    expect(String(layer.style?.['background-image'])).toContain('linear-gradient');
    expect(textOf(layer)).toBe('abcdef');
  });

  it('draws no texture layer while the fill is hidden', () => {
    expect(all(textured({ kind: 'stripes' }, ['fill'])).some((node) => node.key === 'texture')).toBe(false);
  });
});

describe('gold dust', () => {
  const dusty = (clipExtra: Record<string, unknown>, goldDust: Record<string, unknown> = { enabled: true, amount: 60 }) =>
    card({ clipExtra, playheadFrame: 45, style: { color: '#ffffff', strokes: [], shadows: [], goldDust } });
  const dust = (root: PaintElement) => all(root).find((node) => node.attrs?.class === 'subtitle-gold-dust');
  const circles = (root: PaintElement) => JSON.stringify(dust(root)?.children);

  it('sparkles in the plane, seeded by the clip, or by the title a layer belongs to', () => {
    const one = dusty({ id: 'a' });
    expect(dust(one)?.children?.length).toBeGreaterThan(3);
    expect((dust(one)?.children?.[0] as PaintElement).attrs?.fill).toBe('#ffd36a');
    expect(circles(dusty({ id: 'a' }))).toBe(circles(one));
    expect(circles(dusty({ id: 'b' }))).not.toBe(circles(one));
    expect(circles(dusty({ id: 'a::layer', textRenderParentId: 'a' }))).toBe(circles(one));
  });

  it('is not drawn when off, and never by a chunk pass', () => {
    expect(dust(dusty({ id: 'a' }, { enabled: false }))).toBeUndefined();
    const chunked = dusty({ id: 'a', textChunks: [{ id: 'c1', startOffset: 0, endOffset: 2, enterAnimation: { enabled: true, type: 'fade' } }] });
    const passes = all(chunked).filter((node) => node.attrs?.class === 'subtitle-perspective-plane');
    expect(passes).toHaveLength(2);
    expect(passes.map((pass) => all(pass).some((node) => node.attrs?.class === 'subtitle-gold-dust'))).toEqual([true, false]);
  });
});

describe('decorations', () => {
  it('draws enabled decorations in the plane over the canvas, before the text', () => {
    const decorations = [
      { id: 'u', kind: 'underline', enabled: true },
      { id: 'off', kind: 'circle', enabled: false },
    ];
    const root = card({ style: { color: '#ffffff', strokes: [], shadows: [], decorations } });
    const plane = all(root).find((node) => node.attrs?.class === 'subtitle-perspective-plane')!;
    const layer = plane.children?.find((child) => typeof child !== 'string' && child.attrs?.['data-text-decorations'] !== undefined) as PaintElement;
    expect(layer.attrs?.viewBox).toBe('0 0 1920 1080');
    expect(
      all(layer)
        .map((node) => node.attrs?.['data-decoration-id'])
        .filter(Boolean),
    ).toEqual(['u']);
    expect(plane.children?.indexOf(layer)).toBeLessThan(plane.children!.findIndex((child) => typeof child !== 'string' && child.attrs?.class === 'subtitle-preview'));
    expect(
      all(card({ style: { decorations: [{ id: 'off', kind: 'circle', enabled: false }] } })).some((node) => node.attrs?.['data-text-decorations'] !== undefined),
    ).toBe(false);
  });
});

describe('light wipe', () => {
  const wiping = (playheadFrame: number) =>
    card({ playheadFrame, clipExtra: { enterAnimation: { enabled: true, easing: 'linear', type: 'lightWipeIn', duration: 1, intensity: 50 } } });
  const stack = (root: PaintElement) => all(root).find((node) => String(node.attrs?.class).startsWith('subtitle-text-stack'))!;

  it('sweeps the whole text through a filter defined in the plane while the wipe runs, and drops it after', () => {
    const root = wiping(15);
    const id = /url\(#([^)]+)\)/.exec(String(stack(root).style?.filter))?.[1];
    expect(id).toBeTruthy();
    expect(all(root).some((node) => node.tag === 'filter' && node.attrs?.id === id)).toBe(true);
    const done = wiping(45);
    expect(stack(done).style?.filter).toBeUndefined();
    expect(all(done).some((node) => String(node.attrs?.id).includes('-wipe-'))).toBe(false);
  });
});

describe('hollow strokes', () => {
  it('cuts the glyphs out of a hollow stroke on straight still text as one knockout layer', () => {
    const root = card({
      style: { color: '#ffffff', shadows: [], strokes: [{ id: 's1', enabled: true, color: '#ff0000', width: 6, opacity: 1, order: 0, hollow: true }] },
    });
    const knockout = layerOf(root, 'stroke:s1');
    expect(knockout.attrs?.class).toBe('subtitle-text-stroke subtitle-text-knockout');
    expect(knockout.style?.padding).toBe(`${Math.ceil(3 * 2 + 8)}px`);
    expect(all(knockout).some((node) => node.attrs?.['data-layer'] === 'stroke:s1' && node !== knockout)).toBe(true);
    const solid = card({ style: { color: '#ffffff', shadows: [], strokes: [{ id: 's1', enabled: true, color: '#ff0000', width: 6, opacity: 1, order: 0 }] } });
    expect(layerOf(solid, 'stroke:s1').attrs?.class).toBeUndefined();
  });

  const hollow = { id: 's1', enabled: true, color: '#ff0000', width: 6, opacity: 1, order: 0, hollow: true };

  it('cuts each character out of its own ink on curved or moving text, so the hole follows the character', () => {
    for (const clipExtra of [{ advancedText: { curve: 80 } }, { enterAnimation: { enabled: true, type: 'popIn', duration: 1, unit: 'char' } }]) {
      const root = card({ style: { color: '#ffffff', shadows: [], strokes: [hollow] }, clipExtra, playheadFrame: 5 });
      const layer = layerOf(root, 'stroke:s1');
      expect(layer.attrs?.class ?? '').not.toContain('knockout');
      const chars = all(layer).filter((node) => node.attrs?.['data-text-offset'] !== undefined);
      expect(chars).toHaveLength(6);
      for (const char of chars) {
        expect(char.style?.padding).toBe('14px');
        expect(char.style?.['-webkit-mask-clip']).toBe('border-box, text');
        const ink = char.children?.[1] as PaintElement;
        expect(ink.attrs?.class).toBe('subtitle-hollow-ink');
        expect(ink.style?.inset).toBe('14px');
        expect(String(ink.style?.['-webkit-text-stroke'])).toMatch(/^6px #ff0000/);
      }
    }
  });

  it('cuts the glyphs out of a hollow painted stroke too', () => {
    const painted = { ...hollow, gradient: { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 90 } };
    const root = card({ style: { color: '#ffffff', shadows: [], strokes: [painted] } });
    const knockout = layerOf(root, 'stroke:s1');
    expect(knockout.attrs?.class).toBe('subtitle-text-stroke subtitle-text-knockout');
    expect(all(knockout).some((node) => node.attrs?.['data-hollow'] === 'true')).toBe(true);
  });

  const gradientStroke = {
    id: 's1',
    enabled: true,
    color: '#ff0000',
    width: 6,
    opacity: 1,
    order: 0,
    gradient: { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 90 },
  };
  const charsOf = (layer: PaintElement) => all(layer).filter((node) => node.attrs?.['data-text-offset'] !== undefined);

  it('bends a painted stroke with curved text, each character clipping its own slice of the paint', () => {
    const layer = layerOf(card({ style: { color: '#ffffff', shadows: [], strokes: [gradientStroke] }, clipExtra: { advancedText: { curve: 80 } } }), 'stroke:s1');
    const chars = charsOf(layer);
    expect(chars).toHaveLength(6);
    expect(chars.every((char) => String(char.attrs?.class).includes('curved-text-char') && String(char.style?.['background-image']).includes('gradient'))).toBe(true);
    expect(chars.map((char) => char.style?.['background-position'])).toEqual(['0% 0%', '20% 0%', '40% 0%', '60% 0%', '80% 0%', '100% 0%']);
  });

  it("reveals a painted stroke with the typewriter, keeping the hidden characters' space", () => {
    const typewriter = { enterAnimation: { enabled: true, type: 'typewriter', duration: 1, easing: 'linear' } };
    const layer = layerOf(card({ style: { color: '#ffffff', shadows: [], strokes: [gradientStroke] }, clipExtra: typewriter, playheadFrame: 15 }), 'stroke:s1');
    const hidden = charsOf(layer).map((char) => char.style?.visibility === 'hidden');
    expect(hidden).toEqual(charsOf(layerOf(card({ clipExtra: typewriter, playheadFrame: 15 }), 'fill')).map((char) => char.style?.visibility === 'hidden'));
    expect(hidden).toContain(true);
    expect(hidden).toContain(false);
  });

  it('cuts each character of a hollow painted stroke on curved text out of its own painted ink', () => {
    const layer = layerOf(
      card({ style: { color: '#ffffff', shadows: [], strokes: [{ ...gradientStroke, hollow: true }] }, clipExtra: { advancedText: { curve: 80 } } }),
      'stroke:s1',
    );
    expect(layer.attrs?.class ?? '').not.toContain('knockout');
    const inks = charsOf(layer).map((char) => char.children?.[1] as PaintElement);
    expect(inks).toHaveLength(6);
    expect(inks.every((ink) => ink.attrs?.class === 'subtitle-hollow-ink' && String(ink.style?.['background-image']).includes('gradient'))).toBe(true);
  });
});

describe('media fill', () => {
  const assets = [{ id: 'forest', type: 'image', path: '/m/forest.png' }] as unknown as TextOverlayProps['projectAssets'];
  const filled = (matte: Record<string, unknown>, extra: Record<string, unknown> = {}, projectAssets = assets) =>
    layerOf(
      card({
        projectAssets,
        style: {
          color: '#ff0000',
          strokes: [],
          shadows: [],
          gradient: { enabled: true, colors: ['#ff0000', '#0000ff'] },
          texture: { enabled: true, opacity: 1, kind: 'stripes' },
          mediaFill: { enabled: true, assetId: 'forest', matte },
          ...extra,
        },
      }),
      'fill',
    ).style ?? {};

  it.each([
    ['a text matte clears the letters so the media shows only through them', { kind: 'text' }, 'transparent'],
    ['a shape matte keeps the colour: the media lies over the box', { kind: 'shape', shape: 'ellipse' }, '#ff0000'],
  ])('%s', (_name, matte, color) => {
    const style = filled(matte);
    expect(style.color).toBe(color);
    expect(style['background-image']).toBeUndefined();
  });

  it('draws no gradient or texture under a media fill, and keeps the fill shown when the fill effect is hidden', () => {
    const root = card({
      projectAssets: assets,
      style: {
        color: '#fff',
        strokes: [],
        shadows: [],
        texture: { enabled: true, opacity: 1, kind: 'stripes' },
        hiddenEffects: ['fill'],
        mediaFill: { enabled: true, assetId: 'forest' },
      },
    });
    expect(all(root).some((node) => node.key === 'texture')).toBe(false);
    expect(layerOf(root, 'fill').style?.opacity).toBe(1);
  });

  it('paints the letters as usual when the fill is off or its picture is not among the assets', () => {
    // As usual here: the style's gradient clipped to the letters.
    expect(filled({ kind: 'text' }, { mediaFill: { enabled: false, assetId: 'forest' } })['background-image']).toContain('linear-gradient');
    expect(filled({ kind: 'text' }, {}, [])['background-image']).toContain('linear-gradient');
  });
});

describe('casts', () => {
  it('casts a shadow and the glow from copies of the layers painted above them, leaving one selectable fill', () => {
    const root = card({
      style: {
        color: '#ffffff',
        strokes: [{ id: 's1', enabled: true, color: '#000000', width: 4, opacity: 1, order: 0 }],
        shadows: [{ id: 'drop', enabled: true, color: '#000000', blur: 6, opacity: 0.5, x: 4, y: 4 }],
        glow: { enabled: true, color: '#ffff00', blur: 12, opacity: 0.8, intensity: 1 },
      },
    });
    const groups = all(root).filter((node) => node.attrs?.class === 'subtitle-text-cast-group');
    expect(groups.map((group) => group.attrs?.['data-cast-layer']).sort()).toEqual(['glow-gradient', 'ordered-shadow:drop']);
    for (const group of groups) {
      expect(group.style?.filter).toMatch(/^url\(#/);
      const copies = (group.children ?? []) as PaintElement[];
      expect(copies.map((copy) => copy.key)).toEqual(expect.arrayContaining([`${group.key}~fill`, `${group.key}~stroke:s1`]));
      expect(copies.every((copy) => !String(copy.attrs?.class).includes('subtitle-text-fill') && copy.attrs?.['aria-hidden'] === 'true')).toBe(true);
    }
    expect(
      all(root).filter((node) =>
        String(node.attrs?.class ?? '')
          .split(' ')
          .includes('subtitle-text-fill'),
      ),
    ).toHaveLength(1);
    // The stroke lies above the shadow and the glow it casts, at its place in the paint order.
    const z = (key: string) => Number(layerOf(root, key).style?.['z-index']);
    expect(z('stroke:s1')).toBeGreaterThan(z('ordered-shadow:drop'));
    expect(z('stroke:s1')).toBeGreaterThan(z('glow-gradient'));
  });
});

describe('callout frame', () => {
  it('sizes the framed box border-box, so its text centres inside the frame drawn at the measured size', () => {
    const root = card({
      previewScale: 1,
      style: {
        color: '#000000',
        strokes: [],
        shadows: [],
        backgroundBox: { enabled: true, color: '#ffffff', opacity: 1, paddingX: 30, paddingY: 14, borderWidth: 4, borderColor: '#000000' },
        callout: { enabled: true, shape: 'speech', direction: 'bottom', position: 30, width: 46, height: 38, frame: { cornerRadius: 30 } },
      },
    });
    const box = all(root).find((node) => node.attrs?.class === 'subtitle-preview-box')!;
    expect(box.style).toMatchObject({ 'box-sizing': 'border-box', padding: '18px 34px' });
  });
});

describe('character chunks', () => {
  const planes = (root: PaintElement) => all(root).filter((node) => node.attrs?.class === 'subtitle-perspective-plane');
  const chunkSpans = (root: PaintElement, id: string) => all(root).filter((node) => node.attrs?.['data-text-chunk-id'] === id);

  it.each([
    { name: 'in its motion record', chunk: { motion: { enterAnimation: { enabled: true, type: 'popIn', duration: 0.4 } } } },
    { name: 'at the top, as older chunks have it', chunk: { enterAnimation: { enabled: true, type: 'popIn', duration: 0.4 } } },
  ])('a chunk animated $name gets a pass of its own', ({ chunk }) => {
    const root = card({ clipExtra: { textChunks: [{ id: 'k', startOffset: 1, endOffset: 3, ...chunk }] } });
    expect(planes(root).map((plane) => plane.attrs?.['data-text-chunk-pass'] ?? plane.attrs?.['data-text-clip-id'])).toEqual(['clip_1', 'k']);
  });

  it('a chunk that closes up is taken out of the line flow; one that leaves a gap is not', () => {
    const root = card({
      clipExtra: {
        textChunks: [
          { id: 'close', startOffset: 0, endOffset: 2, flow: 'close', x: 10 },
          { id: 'gap', startOffset: 3, endOffset: 5, x: 10 },
        ],
      },
    });
    expect(chunkSpans(root, 'close').every((span) => span.style?.position === 'absolute')).toBe(true);
    expect(chunkSpans(root, 'gap').some((span) => span.style?.position !== undefined)).toBe(false);
    expect(chunkSpans(root, 'close').length).toBeGreaterThan(0);
  });
});
