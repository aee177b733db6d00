// Glyph shape: text stretched in width or height and slanted, drawn by wrapping the unshaped text
// in a box of the shaped size whose inner block is transformed.
import type { TextGlyphShape } from '../../../project/ui/model/text/paintLayers.ts';
import { fixed } from './hash.ts';
import { el, type PaintChild, type PaintElement } from './markup.ts';

export interface GlyphShapeFactors {
  readonly scaleX: number;
  readonly scaleY: number;
  readonly tan: number;
}

/** Factors of a glyph shape; none when the record is absent or neutral. */
export function glyphShapeFactors(shape: TextGlyphShape | undefined | null): GlyphShapeFactors | undefined {
  if (!shape) return undefined;
  const neutral = Math.abs(shape.widthPercent - 100) <= 0.01 && Math.abs(shape.heightPercent - 100) <= 0.01 && Math.abs(shape.slant) <= 0.01;
  if (neutral) return undefined;
  return { scaleX: shape.widthPercent / 100, scaleY: shape.heightPercent / 100, tan: Math.tan((shape.slant * Math.PI) / 180) };
}

/**
 * The shaped box around children measured at width w and height h: an inline block of the shaped
 * size holding the children stretched and slanted from its top-left corner. Without factors or box
 * the children stand as they are.
 */
export function GlyphShapeBox(
  factors: GlyphShapeFactors | undefined,
  box: { readonly width: number; readonly height: number } | undefined,
  children: readonly PaintChild[],
): readonly PaintChild[] {
  if (!factors || !box || !(box.width > 0) || !(box.height > 0)) return children;
  const { scaleX, scaleY, tan } = factors;
  const { width: w, height: h } = box;
  const shift = tan > 0 ? tan * h * scaleY : 0;
  const skew = -(Math.atan(tan) * 180) / Math.PI;
  const inner: PaintElement = el('span', {}, children, {
    position: 'absolute',
    left: 0,
    top: 0,
    display: 'inline-block',
    width: `${w + 2}px`,
    'transform-origin': '0 0',
    transform: `translateX(${fixed(shift, 2)}px) skewX(${fixed(skew, 3)}deg) scale(${fixed(scaleX, 4)}, ${fixed(scaleY, 4)})`,
  });
  return [
    el('span', { class: 'subtitle-glyph-shape' }, [inner], {
      position: 'relative',
      display: 'inline-block',
      'vertical-align': 'top',
      flex: 'none',
      width: `${w * scaleX + Math.abs(tan) * h * scaleY}px`,
      height: `${h * scaleY}px`,
    }),
  ];
}
