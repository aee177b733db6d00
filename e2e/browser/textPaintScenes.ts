// Titles drawn from the paint-layer primitives alone, for the golden pictures of the browser tests
// and the caption benchmark. Bundled into one script that puts `korvelTextPaint` on the page.
import type { TextTexture } from '../../project/ui/model/text/paintLayers.ts';
import { normalizeTextStyle, type TextStyle } from '../../project/ui/model/text/textStyle.ts';
import {
  CalloutFrame,
  GlowFilters,
  PaintedStrokeLayer,
  buildPaintOrderMap,
  el,
  glowFilterId,
  glowFilterSpec,
  hiddenSvg,
  isPlainPaint,
  orderedStrokeLayers,
  renderProfileBevel,
  patternImageUrl,
  strokeCssWidth,
  strokePaintSource,
  fillLayerOpacity,
  textureLayerStyle,
  toMarkup,
  waitForTextureImages,
  type CssProperties,
  type PaintChild,
  type PaintElement,
} from '../../pages/ui/textPaint/index.ts';
import { measureTextBox, type LayoutStyle } from '../../pages/ui/textLayout/index.ts';
import { shadowLayers } from './sceneShadows.ts';

export const SCENES = ['plain', 'stroke', 'shadow', 'glow', 'box', 'callout', 'texture'] as const;
export type SceneName = (typeof SCENES)[number];

const FONT_FAMILY = '"Noto Sans CJK TC", sans-serif';

function fontCss(style: TextStyle): CssProperties {
  return {
    'font-family': style.fontFamily,
    'font-size': `${style.fontSize}px`,
    'font-weight': style.fontWeight,
    'line-height': style.lineHeight,
    'letter-spacing': `${style.letterSpacing}px`,
    'white-space': 'pre',
  };
}

function layer(key: string, index: number, text: string, style: CssProperties): PaintElement {
  return { tag: 'span', key, attrs: { 'data-layer': key }, style: { 'grid-area': '1 / 1', position: 'relative', 'z-index': index, ...style }, children: [text] };
}

/** One text as a stack of layers in a single grid cell: shadows, glow, strokes and fill. */
export function titleStack(style: TextStyle, text: string, extra: readonly PaintChild[] = []): { cell: PaintElement; defs: PaintElement[] } {
  const order = buildPaintOrderMap(style);
  const font = fontCss(style);
  const layers: PaintChild[] = [];
  const defs: PaintElement[] = [];
  const metrics = {
    fontSize: style.fontSize,
    lineHeight: style.lineHeight,
    charCount: Array.from(text).length,
    outsideStrokeWidth: Math.max(0, ...style.strokes.map((s) => s.width)),
  };
  const outside = Math.max(0, ...orderedStrokeLayers(style.strokes).map(({ stroke }) => stroke.width)) * 2;
  if (style.glow.enabled) {
    const spec = glowFilterSpec(style.glow, metrics);
    defs.push(...GlowFilters([spec]));
    layers.push(
      layer('glow', order.get('glow') ?? -1, text, {
        ...font,
        color: '#000000',
        '-webkit-text-stroke': `${outside * 2}px #000000`,
        filter: `url(#${glowFilterId(spec)})`,
      }),
    );
  }
  const shadows = shadowLayers(style, metrics, outside, font, order, (key, index, css) => layer(key, index, text, css));
  layers.push(...shadows.layers);
  defs.push(...shadows.defs);
  for (const { stroke, layerStyle } of orderedStrokeLayers(style.strokes)) {
    const key = `stroke:${stroke.id}`;
    const index = order.get(key) ?? 0;
    const paint = strokePaintSource(stroke, style);
    const width = strokeCssWidth(stroke);
    if (isPlainPaint(paint)) {
      layers.push(
        layer(key, index, text, {
          ...font,
          ...layerStyle,
          'z-index': index,
          color: paint.color,
          '-webkit-text-stroke': `${width}px ${paint.color}`,
          opacity: stroke.opacity,
        }),
      );
    } else {
      layers.push({
        ...PaintedStrokeLayer({
          paint,
          width,
          roundJoins: true,
          text,
          textStyle: font,
          fontSize: style.fontSize,
          lineHeight: style.lineHeight,
          wrapperStyle: { ...layerStyle, 'grid-area': '1 / 1', 'z-index': index, opacity: stroke.opacity },
        }),
        key,
      });
    }
  }
  layers.push(layer('fill', order.get('fill') ?? 1, text, { ...font, color: style.color, opacity: fillLayerOpacity(style) }));
  const cell = el('div', { class: 'title-cell' }, [...layers, ...extra], { display: 'inline-grid', position: 'relative', 'text-align': 'center' });
  return { cell, defs };
}

function base(extra: Record<string, unknown>): TextStyle {
  return normalizeTextStyle({ fontFamily: FONT_FAMILY, fontSize: 64, fontWeight: 800, color: '#ffffff', shadow: { enabled: false }, ...extra });
}

const TEXT = '字幕 Title';

function frame(children: readonly PaintChild[], defs: readonly PaintElement[]): PaintElement {
  return el('div', { class: 'scene' }, [...(defs.length ? [hiddenSvg(defs)] : []), ...children], {
    display: 'inline-flex',
    'flex-direction': 'column',
    'align-items': 'center',
    gap: '28px',
    padding: '40px 56px',
    background: '#26324a',
    position: 'relative',
  });
}

function stacked(styles: readonly [TextStyle, string][]): PaintElement {
  const built = styles.map(([style, text]) => titleStack(style, text));
  return frame(
    built.map((entry) => entry.cell),
    built.flatMap((entry) => entry.defs),
  );
}

/** Filters de-duplicated by id, as the page defines them once. */
function uniqueDefs(scene: PaintElement): PaintElement {
  const seen = new Set<string>();
  const visit = (node: PaintChild): PaintChild | undefined => {
    if (typeof node === 'string') return node;
    if (node.tag === 'filter') {
      const id = String(node.attrs?.id);
      if (seen.has(id)) return undefined;
      seen.add(id);
    }
    return { ...node, children: (node.children ?? []).map(visit).filter((child): child is PaintChild => child !== undefined) };
  };
  return visit(scene) as PaintElement;
}

function sceneElement(name: SceneName): PaintElement {
  switch (name) {
    case 'plain':
      return stacked([[base({}), TEXT]]);
    case 'stroke':
      return stacked([
        [
          base({
            strokes: [
              { id: 'outer', width: 7, order: 1, color: '#14213d' },
              { id: 'inner', width: 3, order: 0, gradient: { enabled: true, colors: ['#ff5f6d', '#ffc371'], angle: 90 } },
            ],
          }),
          TEXT,
        ],
      ]);
    case 'shadow': {
      const shadows = [
        { id: 'soft', color: '#000000', blur: 10, opacity: 0.8, x: 5, y: 8 },
        { id: 'pop', color: '#ff3366', blur: 0, opacity: 1, x: -4, y: -4, order: 1 },
      ];
      return uniqueDefs(
        stacked([
          [base({ shadows }), '陰影效果'],
          [base({ shadows }), 'Drop'],
        ]),
      );
    }
    case 'glow':
      return stacked([[base({ color: '#fff8e0', glow: { enabled: true, blur: 30, intensity: 4, opacity: 1, colors: ['#ffe066', '#ff2d95'] } }), TEXT]]);
    case 'box': {
      const style = base({
        backgroundBox: { enabled: true, color: '#0b1d3a', opacity: 0.85, borderRadius: 18, paddingX: 28, paddingY: 10, borderWidth: 3, borderColor: '#45d2b6' },
      });
      const box = style.backgroundBox;
      const { cell, defs } = titleStack(style, TEXT);
      const boxed = el('div', { class: 'title-box' }, [cell], {
        padding: `${box.paddingY}px ${box.paddingX}px`,
        'border-radius': `${box.borderRadius}px`,
        border: `${box.borderWidth}px solid ${box.borderColor}`,
        background: `rgba(11, 29, 58, ${box.opacity})`,
      });
      return frame([boxed], defs);
    }
    case 'callout': {
      const style = base({
        color: '#1a1a2e',
        fontSize: 56,
        backgroundBox: { enabled: true, color: '#fffdf5', opacity: 1, borderRadius: 24, paddingX: 30, paddingY: 14, borderWidth: 4, borderColor: '#1a1a2e' },
        callout: { enabled: true, shape: 'speech', direction: 'bottom', position: 30, width: 46, height: 38, frame: { cornerRadius: 30 } },
      });
      const measured = measureTextBox(style as unknown as LayoutStyle, { canvas: { width: 1920, height: 1080 }, text: TEXT });
      const framePicture = CalloutFrame(style.callout, style.backgroundBox, measured)!;
      const { cell, defs } = titleStack(style, TEXT);
      const holder = el('div', { class: 'title-callout' }, [framePicture, el('div', {}, [cell], { position: 'relative' })], {
        position: 'relative',
        width: `${measured.width}px`,
        height: `${measured.height}px`,
        display: 'flex',
        'align-items': 'center',
        'justify-content': 'center',
        'margin-bottom': '40px',
      });
      return frame([holder], defs);
    }
    case 'texture':
      return stacked([
        [base({ color: '#ffffff' }), '網點 Dots'],
        [base({ color: '#ffe9a8' }), '條紋 Stripes'],
      ]);
  }
}

const TEXTURES = {
  0: { enabled: true, kind: 'halftone', color: '#e6394a', opacity: 1, pattern: { dotSpacing: 14, coverage: 45, angle: 15 } },
  1: { enabled: true, kind: 'stripes', color: '#2a6df4', opacity: 0.9, width: 8, gap: 10, softness: 20, angle: 120 },
} as const;

/** Adds a texture layer over the fill of a drawn text cell, sized to the fill as laid out. */
export function addTextureLayer(cell: HTMLElement, texture: TextTexture, style: TextStyle): void {
  const fill = cell.querySelector<HTMLElement>('[data-layer="fill"]');
  if (!fill) return;
  const size = { width: fill.offsetWidth, height: fill.offsetHeight };
  const layerStyle = textureLayerStyle(texture, {
    fontPx: style.fontSize,
    lineHeight: style.lineHeight,
    layerSize: size,
    pixelRatio: window.devicePixelRatio || 1,
  }).layerStyle;
  const span = layer('texture', Number(fill.style.zIndex), fill.textContent ?? '', { ...fontCss(style), ...layerStyle });
  fill.insertAdjacentHTML('afterend', toMarkup(span));
}

/** Adds the texture layer over the fill of each text cell once the cell has its size. */
async function addTextures(root: HTMLElement): Promise<void> {
  const cells = [...root.querySelectorAll<HTMLElement>('.title-cell')];
  cells.forEach((cell, index) => {
    const texture = normalizeTextStyle({ texture: TEXTURES[index as 0 | 1] }).texture;
    if (texture) addTextureLayer(cell, texture, base({}));
  });
  await waitForTextureImages();
}

/** Draws a scene into the element and resolves once fonts and texture images are ready. */
export async function renderScene(name: SceneName, root: HTMLElement): Promise<void> {
  root.innerHTML = toMarkup(sceneElement(name));
  await document.fonts.ready;
  if (name === 'texture') await addTextures(root);
}

/** Markup of a scene, for checks that need no page. */
export function sceneMarkup(name: SceneName): string {
  return toMarkup(sceneElement(name));
}

/**
 * A rounded box bevelled with a linear profile under a light from the left: the output canvas is
 * added to the page, and the pixels at a few points are answered (RGBA, premultiplied).
 */
export function profileBevelProbe(root: HTMLElement): { supported: boolean; samples: Record<string, number[]> } {
  const mask = document.createElement('canvas');
  mask.width = 160;
  mask.height = 100;
  const context = mask.getContext('2d')!;
  context.fillStyle = '#000';
  context.beginPath();
  context.roundRect(20, 20, 120, 60, 12);
  context.fill();
  const output = document.createElement('canvas');
  const params = {
    profile: Array.from({ length: 65 }, (_, i) => i / 64),
    invert: false,
    strength: 1,
    azimuth: 180,
    elevation: 35,
    highlight: [1, 1, 1] as const,
    shade: [0, 0, 0] as const,
    highlightOpacity: 1,
    shadeOpacity: 1,
    shininess: 24,
    specular: 0.6,
  };
  const supported = renderProfileBevel(mask, params, 14, 1.5, output);
  root.innerHTML = '';
  output.style.cssText = 'background:#7a8699;width:320px;height:200px;image-rendering:pixelated';
  root.append(output);
  const read = (x: number, y: number) => [...output.getContext('2d')!.getImageData(x, y, 1, 1).data];
  return { supported, samples: { left: read(24, 50), right: read(135, 50), centre: read(80, 50), outside: read(5, 5) } };
}

/** The background image each character of a text gets from a per-character pattern texture. */
export function perCharTextureImages(text: string): (string | undefined)[] {
  const texture = normalizeTextStyle({ texture: { kind: 'memphis', flow: 'perChar', pattern: { coverage: 80 } } }).texture;
  const layer = textureLayerStyle(texture, { fontPx: 48, lineHeight: 1.2 });
  return Array.from(text).map((char) => layer.charStyle(char)?.['background-image'] as string | undefined);
}

const api = { SCENES, renderScene, sceneMarkup, patternImageUrl, profileBevelProbe, perCharTextureImages };
(globalThis as { korvelTextPaint?: typeof api }).korvelTextPaint = api;
