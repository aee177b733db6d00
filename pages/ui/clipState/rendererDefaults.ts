// The style a title is drawn with: a stored text style completed with what the renderer draws for
// every key the style leaves out. A stored value, even an empty list, is drawn as it stands, so a
// style with `strokes: []` draws no stroke while one without `strokes` gets the default outline.
import { normalizeTextStyle, type TextAlign, type TextBackgroundBox, type TextStroke, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { choice } from '../../../project/ui/model/text/coerce.ts';
import { normalizeMediaFill } from '../../../project/ui/model/text/mediaFill.ts';
import { normalizeTextBevel, normalizeTextInnerShadow, type TextGradient } from '../../../project/ui/model/text/paintLayers.ts';
import { isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';

/** The colour a style's box falls back to when it names none. */
export const DEFAULT_BACKGROUND_COLOR = 'rgba(0, 0, 0, 0.62)';

const RGB_TEXT = /^rgba?\(\s*([^)]*)\)$/i;

function rgbNumbers(color: string): readonly number[] | undefined {
  const match = RGB_TEXT.exec(color.trim());
  if (!match) return undefined;
  const numbers = match[1]
    .split(/[\s,/]+/)
    .filter((part) => part !== '')
    .map(Number);
  return numbers.length >= 3 && numbers.slice(0, 3).every(Number.isFinite) ? numbers : undefined;
}

function hexByte(value: number): string {
  return Math.min(255, Math.max(0, Math.round(value)))
    .toString(16)
    .padStart(2, '0');
}

/** "#rrggbb" of a colour: the first seven characters of a hex colour, the channels of an rgb() text, else the fallback. */
export function hexOfColor(color: unknown, fallback: string): string {
  if (typeof color !== 'string') return fallback;
  if (color.startsWith('#')) return color.length >= 7 ? color.slice(0, 7) : fallback;
  const numbers = rgbNumbers(color);
  return numbers ? `#${numbers.slice(0, 3).map(hexByte).join('')}` : fallback;
}

/** The alpha of an rgba() text, limited to 0..1; undefined for any other colour. */
export function alphaOfColor(color: unknown): number | undefined {
  if (typeof color !== 'string') return undefined;
  const numbers = rgbNumbers(color);
  if (!numbers || numbers.length < 4 || !Number.isFinite(numbers[3])) return undefined;
  return Math.min(1, Math.max(0, numbers[3]));
}

// The sub-records whose defaults are what their normalisers make of nothing.
const EMPTY_STYLE = normalizeTextStyle({});

/** The box drawn behind a style that has no box record: the normaliser's box, its colour and alpha from the background colour. */
export function defaultBackgroundBox(color: unknown = DEFAULT_BACKGROUND_COLOR): TextBackgroundBox {
  return { ...EMPTY_STYLE.backgroundBox, color: hexOfColor(color, '#000000'), opacity: alphaOfColor(color) ?? 0.62 };
}

const DEFAULT_STROKE: TextStroke = { id: 'stroke_default', enabled: true, color: '#000000', width: 4, opacity: 0.78, order: 0 };
const DEFAULT_GRADIENT: TextGradient = { enabled: false, colors: ['#FFFFFF', '#4DD6B4'], angle: 120 };

/** The style as the renderer draws it; every key the renderer knows and nothing else. */
export type RenderedTextStyle = Omit<TextStyle, 'captionLayout' | 'backgroundBox' | 'gradient' | 'bevel' | 'innerShadow'> & {
  readonly backgroundBox: TextBackgroundBox;
  readonly gradient: TextGradient;
  readonly bevel: NonNullable<TextStyle['bevel']>;
  readonly innerShadow: NonNullable<TextStyle['innerShadow']>;
  readonly captionLayout?: TextStyle['captionLayout'];
};

const ALIGNS: readonly TextAlign[] = ['left', 'center', 'right'];

// Keys drawn as stored when present and left out otherwise.
const PASSED_THROUGH = ['shadows', 'decorations', 'goldDust', 'texture', 'hiddenEffects', 'glyphShape', 'paintOrder', 'captionLayout', 'lighting'] as const;

function isAbsent(value: unknown): boolean {
  return value === undefined || value === null;
}

/**
 * A stored style (any value) completed for drawing: a key that is missing or null takes the
 * renderer's default, a present value stays as it is, and keys the renderer does not know are
 * left out. A style with no box record gets the box made from its background colour.
 */
export function withRendererDefaults(input: unknown): RenderedTextStyle {
  const stored: JsonRecord = isRecord(input) ? input : {};
  const pick = <T>(key: string, fallback: T): T => (isAbsent(stored[key]) ? fallback : (stored[key] as T));
  const backgroundColor = pick('backgroundColor', DEFAULT_BACKGROUND_COLOR);
  const style: Record<string, unknown> = {
    fontFamily: pick('fontFamily', 'Inter, system-ui, sans-serif'),
    fontSize: pick('fontSize', 200),
    fontWeight: pick('fontWeight', '800'),
    fontStyle: pick('fontStyle', 'normal'),
    color: pick('color', '#ffffff'),
    backgroundColor,
    align: pick('align', 'center'),
  };
  if (!isAbsent(stored.anchorX)) style.anchorX = choice(stored.anchorX, ALIGNS, 'center');
  style.letterSpacing = pick('letterSpacing', 0);
  style.lineHeight = pick('lineHeight', 1.18);
  // The baseline offset is a typography setting of its own; without it a raised or lowered
  // title would be drawn on the plain baseline.
  if (!isAbsent(stored.baselineOffset)) style.baselineOffset = stored.baselineOffset;
  style.opacity = pick('opacity', 1);
  style.strokes = pick('strokes', [DEFAULT_STROKE]);
  style.glow = pick('glow', EMPTY_STYLE.glow);
  style.shadow = pick('shadow', EMPTY_STYLE.shadow);
  style.backgroundBox = pick('backgroundBox', defaultBackgroundBox(backgroundColor));
  style.callout = pick('callout', EMPTY_STYLE.callout);
  style.gradient = pick('gradient', DEFAULT_GRADIENT);
  const mediaFill = normalizeMediaFill(stored.mediaFill);
  if (mediaFill) style.mediaFill = mediaFill;
  style.bevel = pick('bevel', normalizeTextBevel({}));
  style.innerShadow = pick('innerShadow', normalizeTextInnerShadow({}));
  for (const key of PASSED_THROUGH) if (!isAbsent(stored[key])) style[key] = stored[key];
  style.xPercent = pick('xPercent', 50);
  style.yPercent = pick('yPercent', 82);
  style.widthPercent = pick('widthPercent', 82);
  return style as RenderedTextStyle;
}
