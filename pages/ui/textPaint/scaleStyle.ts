// Scaling a style between canvases: sizes in a style are pixels of the canvas it was designed for,
// so a style drawn on another canvas (or in the preview) has its lengths multiplied.
import { scaleCallout, scaleTextDecorations } from '../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import type { CanvasSize } from '../textLayout/index.ts';
import { fixed } from './hash.ts';

/** Every "<number>px" in a transform or filter text times the factor (3 decimals). */
export function scaleCssPixels(cssText: string, factor: number): string {
  if (factor === 1 || !cssText) return cssText;
  return cssText.replace(/(-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)px/gi, (_, number: string) => `${fixed(Number(number) * factor, 3)}px`);
}

/** Target height ÷ design height, limited to 0.25..2, 4 decimals. */
export function designScaleFactor(designCanvas: Partial<CanvasSize> | undefined, targetCanvas: Partial<CanvasSize> | undefined): number {
  const design = designCanvas?.height !== undefined && designCanvas.height > 0 ? designCanvas.height : 2160;
  const target = targetCanvas?.height !== undefined && targetCanvas.height > 0 ? targetCanvas.height : design;
  return Number(Math.min(2, Math.max(0.25, target / design)).toFixed(4));
}

type Scale = (value: number) => number;

function scaleKeys<T extends object>(record: T, keys: readonly (keyof T)[], by: Scale): T {
  const next: Record<string, unknown> = { ...(record as Record<string, unknown>) };
  for (const key of keys) {
    const value = record[key];
    if (typeof value === 'number') next[key as string] = by(value);
  }
  return next as T;
}

/** The lengths of a style times the factor; `round` rounds each (font size to whole pixels). */
function scaleLengths(style: TextStyle, factor: number, round: boolean): TextStyle {
  const by: Scale = round ? (value) => Number((value * factor).toFixed(2)) : (value) => value * factor;
  const shadowKeys = ['blur', 'x', 'y'] as const;
  const boxKeys = ['borderRadius', 'paddingX', 'paddingY', 'heightPx', 'offsetX', 'offsetY', 'borderWidth'] as const;
  return {
    ...style,
    fontSize: round ? Math.round(style.fontSize * factor) : style.fontSize * factor,
    letterSpacing: by(style.letterSpacing),
    ...(style.baselineOffset !== undefined ? { baselineOffset: by(style.baselineOffset) } : {}),
    strokes: style.strokes.map((stroke) => scaleKeys(stroke, ['width', 'offsetX', 'offsetY'], by)),
    glow: scaleKeys(style.glow, ['blur'], by),
    ...(style.shadows ? { shadows: style.shadows.map((shadow) => scaleKeys(shadow, shadowKeys, by)) } : {}),
    shadow: scaleKeys(style.shadow, shadowKeys, by),
    backgroundBox: scaleKeys(style.backgroundBox, boxKeys, by),
    callout: scaleCallout(style.callout, factor) ?? style.callout,
    ...(style.decorations ? { decorations: scaleTextDecorations(style.decorations, factor) } : {}),
    ...(style.bevel ? { bevel: scaleKeys(style.bevel, ['depth', 'size'], by) } : {}),
    ...(style.innerShadow ? { innerShadow: scaleKeys(style.innerShadow, shadowKeys, by) } : {}),
    ...(style.lighting ? { lighting: scaleKeys(style.lighting, ['width'], by) } : {}),
  };
}

/** A normalised style with its lengths times the factor (rounded to 2 decimals, font size whole). */
export function scaleStyle(style: unknown, factor: number): TextStyle {
  return normalizeTextStyle(scaleLengths(normalizeTextStyle(style), factor, true));
}

export function scaleStyleToCanvas(designCanvas: Partial<CanvasSize> | undefined, style: unknown, target: Partial<CanvasSize> | undefined): TextStyle {
  return scaleStyle(style, designScaleFactor(designCanvas, target));
}

/** The style as the preview draws it: the same lengths times the preview scale, unrounded and not re-normalised. */
export function scaleStyleForPreview(style: TextStyle, previewScale: number): TextStyle {
  return previewScale === 1 ? style : scaleLengths(style, previewScale, false);
}
