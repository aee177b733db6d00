// Stroke layers whose paint is not a plain colour (gradient or texture), and the knock-out that
// cuts the glyph shapes out of a hollow stroke so only the outline remains.
import { fixed, textHash } from './hash.ts';
import { el, type CssProperties, type PaintChild, type PaintElement } from './markup.ts';
import { isGradientUsable, isTextureVisible, paintImage, perCharGradientSlice, textClipStyle, type TextPaint } from './paint.ts';
import { GrainDisplacementFilter } from './grain.ts';
import { hiddenSvg } from './lightWipe.ts';
import { textureLayerStyle } from './textureLayer.ts';

export interface PaintedStrokeInput {
  readonly paint: TextPaint;
  /** CSS stroke width (twice the stroke width for an outside stroke). */
  readonly width: number;
  readonly roundJoins?: boolean;
  readonly wrapperStyle?: CssProperties;
  /** Font and spacing shared by every layer of the text. */
  readonly textStyle?: CssProperties;
  readonly text: string;
  /**
   * The layer's own drawing of the text (its characters bent, moved or revealed, its breaks, runs and
   * chunks), each character painted by `charPaint`; drawn in place of the plain text when given.
   */
  readonly content?: (charPaint?: (char: string, style: CssProperties) => CssProperties | undefined) => PaintChild[];
  readonly textShadow?: string;
  readonly shadowColor?: string;
  readonly fontSize: number;
  readonly lineHeight: number;
  readonly data?: { readonly [name: string]: string };
  readonly hollow?: boolean;
  readonly inlineBlockChars?: boolean;
  readonly layerSize?: { readonly width: number; readonly height: number };
  readonly pixelRatio?: number;
}

/** Id of the edge-roughening filter of a grain texture at a font size. */
export function grainFilterId(grain: { size: number; roughness: number; seed: number }, fontPx: number): string {
  return `tgrain-${textHash(`${fixed(grain.size, 3)}|${fixed(grain.roughness, 3)}|${grain.seed}|${fixed(fontPx, 2)}`).toString(36)}`;
}

const CLEARED: CssProperties = { 'text-shadow': 'none', opacity: 1 };

function strokePadding(input: PaintedStrokeInput): { pad: number; grain?: { size: number; roughness: number; seed: number; contrast: number } } {
  let pad = Math.ceil(Math.max(0, input.width) / 2) + 2;
  const texture = input.paint.texture;
  const grain =
    texture && isTextureVisible(texture) && texture.kind === 'grain' && texture.grain && texture.grain.roughness > 0 && texture.opacity > 0 ? texture.grain : undefined;
  if (grain) pad += Math.ceil((input.fontSize * grain.roughness) / 100);
  return { pad, grain };
}

const chars = (text: string) => Array.from(text);

/** One painted stroke: optional shadow copy, the stroke clipped to its paint image, then the texture. */
export function PaintedStrokeLayer(input: PaintedStrokeInput): PaintElement {
  const { pad, grain } = strokePadding(input);
  const box: CssProperties = { 'grid-area': '1 / 1', padding: `${pad}px`, margin: `${-pad}px`, ...CLEARED };
  const joins: CssProperties = input.roundJoins ? { 'stroke-linejoin': 'round' } : {};
  const shadowColor = input.shadowColor ?? '#000000';
  const layers: PaintChild[] = [];
  if (input.textShadow) {
    layers.push(
      el('span', { 'aria-hidden': 'true' }, [input.text], {
        ...input.textStyle,
        ...box,
        color: shadowColor,
        '-webkit-text-stroke': `${input.width}px ${shadowColor}`,
        ...joins,
        'text-shadow': input.textShadow,
      }),
    );
  }
  const gradient = input.paint.gradient;
  const perChar = isGradientUsable(gradient) && gradient.flow === 'perChar';
  const image = paintImage(input.paint);
  const baseStroke: CssProperties = { ...input.textStyle, ...box, '-webkit-text-stroke': `${input.width}px transparent`, ...joins };
  const margins = (): CssProperties => (input.inlineBlockChars ? {} : { padding: `${pad}px`, 'margin-left': `${-pad}px`, 'margin-right': `${-pad}px` });
  if (input.content && (perChar || input.inlineBlockChars)) {
    // Characters drawn one by one (or a gradient flowing per character) each clip their own slice of the paint.
    const painted = chars(input.text).filter((char) => char.trim() !== '').length;
    let index = 0;
    const spans = input.content((char, style) => {
      if (char.trim() === '') return style;
      const slice = perCharGradientSlice(image, index, painted);
      index += 1;
      return { ...style, ...slice, ...margins() };
    });
    layers.push(el('span', {}, spans, { ...baseStroke, color: 'transparent', '-webkit-text-fill-color': 'transparent' }));
  } else if (input.content) {
    layers.push(el('span', {}, input.content(), { ...baseStroke, ...textClipStyle(image) }));
  } else if (perChar) {
    const list = chars(input.text);
    const painted = list.filter((char) => char.trim() !== '').length;
    let index = 0;
    const spans = list.map((char) => {
      if (char.trim() === '') return char;
      const slice = perCharGradientSlice(image, index, painted);
      index += 1;
      return el('span', {}, [char], { ...slice, ...margins() });
    });
    layers.push(el('span', {}, spans, { ...baseStroke, color: 'transparent', '-webkit-text-fill-color': 'transparent' }));
  } else {
    layers.push(el('span', {}, [input.text], { ...baseStroke, ...textClipStyle(image) }));
  }
  if (isTextureVisible(input.paint.texture)) {
    const texture = textureLayerStyle(input.paint.texture, {
      fontPx: input.fontSize,
      lineHeight: input.lineHeight,
      layerSize: input.layerSize,
      pixelRatio: input.pixelRatio,
      inlineBlockChars: input.inlineBlockChars,
    });
    const charMargin = input.inlineBlockChars ? undefined : { padding: `${pad}px`, margin: `0 ${-pad}px` };
    const textureChars = input.content
      ? input.content((char, style) => ({ ...style, ...texture.charStyle(char, charMargin) }))
      : chars(input.text).map((char) => {
          const style = texture.charStyle(char, charMargin);
          return style ? el('span', {}, [char], style) : char;
        });
    layers.push(el('span', { class: 'subtitle-text-texture' }, textureChars, { ...baseStroke, ...texture.layerStyle }));
  }
  const wrapperStyle: Record<string, string | number | undefined> = { display: 'grid', ...input.wrapperStyle };
  const children: PaintChild[] = [...layers];
  if (grain) {
    const id = grainFilterId(grain, input.fontSize);
    const own = typeof wrapperStyle.filter === 'string' && wrapperStyle.filter !== 'none' ? `${wrapperStyle.filter} ` : '';
    wrapperStyle.filter = `${own}url(#${id})`;
    children.unshift(hiddenSvg([GrainDisplacementFilter({ id, grain: { ...grain }, fontPx: input.fontSize })]));
  }
  return el('span', { class: 'subtitle-text-stroke', ...(input.hollow ? { 'data-hollow': 'true' } : {}), ...input.data }, children, wrapperStyle);
}

export interface KnockoutInput {
  /** Bleed around the text: the stroke width × 2 + 8. */
  readonly bleed: number;
  /** Width of the transparent stroke that widens the hole. */
  readonly holeWidth: number;
  readonly textStyle?: CssProperties;
  readonly text: string;
  readonly strokeLayer: PaintChild;
  readonly wrapperStyle?: CssProperties;
}

/**
 * The knock-out of an element's own glyphs: a box padded by `bleed` on every side (its place kept by
 * an equal negative margin), masked to everything but its text, with its own text transparent.
 */
export function knockoutMaskCss(bleed: number): CssProperties {
  const mask = 'linear-gradient(#000, #000), linear-gradient(#000, #000)';
  return {
    padding: `${bleed}px`,
    margin: `${-bleed}px`,
    color: 'transparent',
    '-webkit-text-fill-color': 'transparent',
    'text-shadow': 'none',
    '-webkit-mask-image': mask,
    'mask-image': mask,
    '-webkit-mask-clip': 'border-box, text',
    'mask-clip': 'border-box, text',
    '-webkit-mask-composite': 'source-out',
    'mask-composite': 'subtract',
    '-webkit-mask-repeat': 'no-repeat',
    'mask-repeat': 'no-repeat',
  };
}

/** A hollow stroke: the stroke layer inside a padded box from which the glyph shapes are cut out. */
export function KnockoutStrokeLayer(input: KnockoutInput): PaintElement {
  const b = Math.ceil(input.bleed);
  return el(
    'span',
    { class: 'subtitle-text-stroke subtitle-text-knockout' },
    [input.text, el('span', { 'aria-hidden': 'true' }, [input.strokeLayer], { position: 'absolute', inset: `${b}px`, display: 'grid' })],
    {
      ...input.wrapperStyle,
      ...input.textStyle,
      position: 'relative',
      'grid-area': '1 / 1',
      ...knockoutMaskCss(b),
      '-webkit-text-stroke': `${input.holeWidth}px transparent`,
    },
  );
}
