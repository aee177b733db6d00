// The texture layer of a fill or a stroke: stripes as a CSS repeating gradient, grain and patterns
// as rasterised images, each clipped to the glyphs over the whole text or character by character,
// with the amount map as a mask where it does not drive the pattern itself.
import type { PatternKind, TextTexture } from '../../../project/ui/model/text/paintLayers.ts';
import { amountMaskCss, textureColorChannels } from './amount.ts';
import { fixed } from './hash.ts';
import type { CssProperties } from './markup.ts';
import { isTextureVisible, textClipStyle, withoutTextClip } from './paint.ts';
import { patternTakesSize } from './patternState.ts';
import { grainImageUrl, patternImageUrl } from './textureImages.ts';

/** The stripes of a visible stripes texture as a CSS image, measured in hundredths of the font size. */
export function stripesCss(texture: TextTexture | undefined): string | undefined {
  if (!isTextureVisible(texture) || texture.kind !== 'stripes') return undefined;
  const [r, g, b] = textureColorChannels(texture.color);
  const color = `rgba(${r},${g},${b},${fixed(texture.opacity, 3)})`;
  if (texture.gap <= 0) return `linear-gradient(${color}, ${color})`;
  const clear = `rgba(${r},${g},${b},0)`;
  const w = texture.width / 100;
  const period = w + texture.gap / 100;
  const soft = ((texture.softness / 100) * w) / 2;
  const start = (texture.offset / 100) * period;
  const em = (value: number) => `${fixed(value, 4)}em`;
  return `repeating-linear-gradient(${fixed(texture.angle, 2)}deg, ${clear} ${em(start)}, ${color} ${em(start + soft)}, ${color} ${em(start + w - soft)}, ${clear} ${em(start + w)}, ${clear} ${em(start + period)})`;
}

export interface TextureLayerOptions {
  readonly fontPx: number;
  readonly lineHeight: number;
  /** The measured size of the layer element (needed for sentence-wide images). */
  readonly layerSize?: { readonly width: number; readonly height: number };
  readonly pixelRatio?: number;
  /** Characters are drawn as inline blocks (each its own box). */
  readonly inlineBlockChars?: boolean;
}

export interface TextureLayer {
  readonly layerStyle: CssProperties;
  /** The style of one character of the layer. */
  charStyle(char: string, style?: CssProperties): CssProperties | undefined;
}

const TRANSPARENT_LAYER: CssProperties = { color: 'transparent', '-webkit-text-fill-color': 'transparent', background: 'none' };

function maskStyle(image: string): CssProperties {
  return {
    '-webkit-mask-image': image,
    'mask-image': image,
    '-webkit-mask-size': '100% 100%',
    'mask-size': '100% 100%',
    '-webkit-mask-repeat': 'no-repeat',
    'mask-repeat': 'no-repeat',
  };
}

function isPattern(kind: TextTexture['kind']): kind is PatternKind {
  return kind !== 'stripes' && kind !== 'grain';
}

/** Whether the amount map is drawn as a CSS mask over the texture (instead of sizing the pattern). */
export function amountIsMask(texture: TextTexture): boolean {
  const amount = texture.amount;
  if (!amount?.enabled) return false;
  if (texture.kind === 'halftoneGradient' || texture.kind === 'halftoneRadial') return false;
  return amount.mode === 'opacity' || !isPattern(texture.kind) || !patternTakesSize(texture.kind);
}

function imageOf(texture: TextTexture, width: number, height: number, fontPx: number, pixelRatio: number): string | undefined {
  if (texture.kind === 'grain') {
    return grainImageUrl({
      grain: texture.grain ?? { size: 2.2, contrast: 75, roughness: 1.5, seed: 276 },
      color: texture.color,
      opacity: texture.opacity,
      width,
      height,
      fontPx,
      pixelRatio,
    });
  }
  if (!isPattern(texture.kind)) return undefined;
  return patternImageUrl({
    kind: texture.kind,
    params: texture.pattern,
    color: texture.color,
    opacity: texture.opacity,
    amount: amountIsMask(texture) ? undefined : texture.amount,
    width,
    height,
    fontPx,
    pixelRatio,
  });
}

const isSpace = (char: string) => char.trim() === '';

export function textureLayerStyle(texture: TextTexture | undefined, options: TextureLayerOptions): TextureLayer {
  if (!isTextureVisible(texture)) return { layerStyle: TRANSPARENT_LAYER, charStyle: (_char, style) => withoutTextClip(style) };
  const mask = amountIsMask(texture) && texture.amount ? maskStyle(amountMaskCss(texture.amount)) : {};
  const perChar = texture.flow === 'perChar';
  const ratio = options.pixelRatio ?? 1;
  let image: string | undefined;
  let charImage: string | undefined;
  if (texture.kind === 'stripes') {
    image = stripesCss(texture);
    charImage = image;
  } else if (perChar) {
    charImage = imageOf(texture, options.fontPx, options.fontPx * options.lineHeight, options.fontPx, ratio);
  } else if (options.layerSize) {
    image = imageOf(texture, options.layerSize.width, options.layerSize.height, options.fontPx, ratio);
    charImage = image;
  }
  const clipped = (source: string) => ({ ...textClipStyle(`url("${source}")`), 'background-size': '100% 100%', 'background-repeat': 'no-repeat' });
  const imageStyle = (source: string) => (texture.kind === 'stripes' ? textClipStyle(source) : clipped(source));
  if (perChar || (options.inlineBlockChars && texture.kind === 'stripes')) {
    return {
      layerStyle: { color: 'transparent', '-webkit-text-fill-color': 'transparent' },
      charStyle: (char, style) => (isSpace(char) || !charImage ? style : { ...style, ...imageStyle(charImage), ...(perChar ? mask : {}) }),
    };
  }
  return {
    layerStyle: image ? { ...imageStyle(image), ...mask } : TRANSPARENT_LAYER,
    charStyle: (char, style) => (options.inlineBlockChars && charImage && !isSpace(char) ? { ...style, ...imageStyle(charImage) } : style),
  };
}

/**
 * Calls back with an element's offset size after layout and on every resize, only when both sides
 * are positive and one of them changed; returns the function that stops watching.
 */
export function observeElementSize(element: HTMLElement, onSize: (size: { width: number; height: number }) => void): () => void {
  let last = { width: 0, height: 0 };
  const report = () => {
    const size = { width: element.offsetWidth, height: element.offsetHeight };
    if (size.width > 0 && size.height > 0 && (size.width !== last.width || size.height !== last.height)) {
      last = size;
      onSize(size);
    }
  };
  report();
  if (typeof ResizeObserver === 'undefined') return () => undefined;
  const observer = new ResizeObserver(report);
  observer.observe(element);
  return () => observer.disconnect();
}
