// The small sample of a texture over its paint's fill, as markup drawn by the title texture layer.
import type { TextTexture } from '../../../../project/ui/model/text/paintLayers.ts';
import { el, toMarkup, type CssProperties } from '../../../../pages/ui/textPaint/markup.ts';
import { paintImage, type TextPaint } from '../../../../pages/ui/textPaint/paint.ts';
import { textureLayerStyle } from '../../../../pages/ui/textPaint/textureLayer.ts';

export const TEXTURE_SAMPLE = { width: 96, height: 22, fontPx: 28, pixelRatio: 2 } as const;

/** Keys that clip a layer to the glyphs: the sample is a plain rectangle. */
const TEXT_CLIP_KEYS = new Set(['color', '-webkit-text-fill-color', '-webkit-background-clip', 'background-clip']);

/** A 96 × 22 rectangle of the fill (its gradient when enabled) with the texture drawn over it at font size 28. */
export function textureSampleMarkup(paint: TextPaint, texture: TextTexture): string {
  const { width, height, fontPx, pixelRatio } = TEXTURE_SAMPLE;
  // One texture over the whole sample, also for a texture that repeats per character.
  const layer = textureLayerStyle(
    { ...texture, enabled: true, flow: 'sentence' },
    {
      fontPx,
      lineHeight: 1,
      layerSize: { width, height },
      pixelRatio,
    },
  );
  const textureCss: CssProperties = Object.fromEntries(Object.entries(layer.layerStyle).filter(([key]) => !TEXT_CLIP_KEYS.has(key)));
  const box = { position: 'absolute', left: 0, top: 0, width: `${width}px`, height: `${height}px` };
  return toMarkup(
    el('span', { class: 'texture-sample-fill' }, [el('span', { class: 'texture-sample-texture' }, [], { ...box, ...textureCss })], {
      ...box,
      'background-image': paintImage({ color: paint.color, gradient: paint.gradient }),
    }),
  );
}
