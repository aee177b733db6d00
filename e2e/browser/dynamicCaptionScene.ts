// A dynamic caption drawn into the page for the browser test: the caption laid out and measured
// with the page's own text metrics, then drawn with the title paint layers (a drop shadow, an
// outline stroke and the fill, stacked by the paint order), one element per character, with the
// karaoke character styles at the given frame (the colour sweep on the fill only). Bundled into a
// script that puts `korvelCaptionScene` on the page.
import { karaokeCharStyle, type CharCss } from '../../pages/ui/dynamicCaptions/index.ts';
import { layoutCaption, measureTextBox, type TextBoxLayout } from '../../pages/ui/textLayout/index.ts';
import {
  buildPaintOrderMap,
  el,
  hiddenSvg,
  orderedStrokeLayers,
  strokePaintSource,
  toMarkup,
  type CssProperties,
  type PaintChild,
  type PaintElement,
} from '../../pages/ui/textPaint/index.ts';
import { normalizeTextStyle, type TextStyle } from '../../project/ui/model/text/textStyle.ts';
import { shadowLayers } from './sceneShadows.ts';

export interface CaptionSceneOptions {
  readonly width: number;
  readonly height: number;
  readonly text: string;
  readonly style: { readonly [key: string]: unknown };
  readonly caption: unknown;
  readonly frame: number;
  readonly durationFrames: number;
}

export interface CaptionScene {
  readonly box: TextBoxLayout;
  readonly yPercent: number;
}

type CharPaint = ((offset: number, character: string) => CharCss) | undefined;

const kebab = (key: string): string => key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);

function cssOf(css: CharCss): CssProperties {
  return Object.fromEntries(Object.entries(css).map(([key, value]) => [kebab(key), value]));
}

/** The characters of one layer, one element each, with a line feed where the box breaks. */
function characters(text: string, breaks: ReadonlySet<number>, paint: CharPaint): PaintChild[] {
  const children: PaintChild[] = [];
  let offset = 0;
  for (const character of text) {
    if (breaks.has(offset)) children.push('\n');
    children.push(character === '\n' ? '\n' : el('span', { 'data-offset': offset }, [character], paint && cssOf(paint(offset, character))));
    offset += character.length;
  }
  return children;
}

function layer(key: string, index: number, children: PaintChild[], style: CssProperties): PaintElement {
  return {
    tag: 'div',
    key,
    attrs: { class: `caption-${key.replace(/:.*/, '')}`, 'data-layer': key },
    style: { 'grid-area': '1 / 1', position: 'relative', 'z-index': index, ...style },
    children,
  };
}

function captionStack(
  style: TextStyle,
  text: string,
  breaks: ReadonlySet<number>,
  plain: CharPaint,
  coloured: CharPaint,
): { cell: PaintElement[]; defs: PaintElement[] } {
  const order = buildPaintOrderMap(style);
  const font: CssProperties = {
    'font-family': style.fontFamily,
    'font-size': `${style.fontSize}px`,
    'font-weight': style.fontWeight,
    'line-height': style.lineHeight,
    'white-space': 'pre',
  };
  const outside = Math.max(0, ...orderedStrokeLayers(style.strokes).map(({ stroke }) => stroke.width)) * 2;
  const metrics = { fontSize: style.fontSize, lineHeight: style.lineHeight, charCount: Array.from(text).length, outsideStrokeWidth: outside / 2 };
  const { layers, defs } = shadowLayers(style, metrics, outside, font, order, (key, index, css) => layer(key, index, characters(text, breaks, plain), css));
  for (const { stroke, layerStyle } of orderedStrokeLayers(style.strokes)) {
    const key = `stroke:${stroke.id}`;
    const { color } = strokePaintSource(stroke, style);
    layers.push(
      layer(key, order.get(key) ?? 0, characters(text, breaks, plain), {
        ...font,
        ...layerStyle,
        color,
        '-webkit-text-stroke': `${stroke.width * 2}px ${color}`,
        opacity: stroke.opacity,
      }),
    );
  }
  layers.push(layer('fill', order.get('fill') ?? 1, characters(text, breaks, coloured), { ...font, color: style.color }));
  return { cell: layers, defs };
}

/** Draws the scene into the element with id "scene", replacing what was there. */
export function drawCaptionScene(options: CaptionSceneOptions): CaptionScene {
  const { width, height, text, caption, frame, durationFrames } = options;
  const style = normalizeTextStyle(options.style);
  const canvas = { width, height };
  const box = measureTextBox(style, { canvas, text });
  const layout = layoutCaption({ canvasSize: canvas, style, text });
  const colour = karaokeCharStyle(text, caption, frame, durationFrames, true);
  const plain = karaokeCharStyle(text, caption, frame, durationFrames, false);
  const { cell, defs } = captionStack(
    style,
    text,
    new Set(box.breakOffsets),
    plain && ((offset, character) => plain(offset, character, {})),
    colour && ((offset, character) => colour(offset, character, { color: style.color })),
  );
  const block = el('div', { class: 'caption-block' }, cell, {
    position: 'absolute',
    left: `${box.xPercent}%`,
    top: `${layout.yPercent}%`,
    width: `${box.width}px`,
    transform: 'translate(-50%, -50%)',
    display: 'grid',
    'text-align': 'center',
  });
  const scene = document.getElementById('scene') ?? document.body.appendChild(Object.assign(document.createElement('div'), { id: 'scene' }));
  Object.assign(scene.style, {
    position: 'relative',
    width: `${width}px`,
    height: `${height}px`,
    overflow: 'hidden',
    background: 'linear-gradient(160deg, #1d3b5a 0%, #3c2a4d 100%)',
  });
  scene.innerHTML = toMarkup(hiddenSvg(defs)) + toMarkup(block);
  return { box, yPercent: layout.yPercent };
}
