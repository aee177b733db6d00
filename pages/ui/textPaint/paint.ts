// Paint of a fill or a stroke: a colour, an optional gradient and an optional texture, with the CSS
// images and text-clipped backgrounds the paint layers are drawn with.
import type { TextGradient, TextTexture } from '../../../project/ui/model/text/paintLayers.ts';
import type { TextStroke, TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { BASE_STACK_INDEX } from './paintOrder.ts';
import type { CssProperties } from './markup.ts';

export interface TextPaint {
  readonly color: string;
  readonly gradient?: TextGradient;
  readonly texture?: TextTexture;
}

export interface GradientStop {
  readonly color: string;
  readonly position: number;
}

export const GRADIENT_TYPE_LABELS = { linear: '方向漸層', radial: '中心擴散', conic: '旋轉掃描' } as const;

const MAX_GRADIENT_COLORS = 8;

const HEX_COLOR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTION_COLOR = /^(?:rgba?|hsla?)\(\s*[-+\d.%\s,/]+\)$/i;
const NAMED_COLOR = /^[a-z]+$/i;

/**
 * A colour text safe to write into CSS: hex, rgb()/hsl() with numbers, or a colour name. Colours
 * come from stored styles and text packs, so anything else (which could carry further CSS, such as
 * an image fetched from elsewhere) gives the fallback.
 */
export function cssColor(value: unknown, fallback: string): string {
  if (typeof value !== 'string') return fallback;
  const color = value.trim();
  return HEX_COLOR.test(color) || FUNCTION_COLOR.test(color) || NAMED_COLOR.test(color) ? color : fallback;
}

function roundTenth(value: number): number {
  return Math.round(value * 10) / 10;
}

function clampPercent(value: number): number {
  return Math.min(100, Math.max(0, value));
}

/** A texture is visible when it exists, is not switched off, and has opacity and width above 0. */
export function isTextureVisible(texture: Partial<TextTexture> | undefined | null): texture is TextTexture {
  if (!texture || texture.enabled === false) return false;
  return (texture.opacity ?? 1) > 0 && (texture.width ?? 1) > 0;
}

/** A gradient is used when it is enabled with at least two colours. */
export function isGradientUsable(gradient: TextGradient | undefined | null): gradient is TextGradient {
  return Boolean(gradient && gradient.enabled && Array.isArray(gradient.colors) && gradient.colors.length >= 2);
}

/** Whether the stored stops hold exactly one finite number per used colour. */
function stopsValid(colors: readonly string[], stops: readonly unknown[] | undefined): stops is readonly number[] {
  return Array.isArray(stops) && stops.length === colors.length && stops.every((stop) => typeof stop === 'number' && Number.isFinite(stop));
}

/** At most 8 colours with their positions (stored when valid, else evenly spaced), sorted by position. */
export function gradientColorStops(colors: readonly string[], stops?: readonly unknown[]): { stops: GradientStop[]; valid: boolean } {
  const used = colors.slice(0, MAX_GRADIENT_COLORS);
  const valid = stopsValid(used, stops);
  const placed = used.map((color, index) => ({
    color,
    index,
    position: valid ? clampPercent(roundTenth(stops[index])) : used.length === 1 ? 0 : (index / (used.length - 1)) * 100,
  }));
  placed.sort((a, b) => a.position - b.position || a.index - b.index);
  return { stops: placed.map(({ color, position }) => ({ color, position })), valid };
}

/** CSS image of a gradient; a forced angle always gives the linear form. */
export function gradientCss(gradient: Pick<TextGradient, 'colors' | 'stops' | 'angle' | 'type' | 'centerX' | 'centerY'>, forcedAngle?: number): string {
  const { stops, valid } = gradientColorStops(gradient.colors, gradient.stops);
  const safe = (color: string) => cssColor(color, '#ffffff');
  const stopText = valid ? stops.map((stop) => `${safe(stop.color)} ${stop.position}%`).join(', ') : gradient.colors.slice(0, MAX_GRADIENT_COLORS).map(safe).join(', ');
  const cx = clampPercent(Number.isFinite(gradient.centerX) ? (gradient.centerX as number) : 50);
  const cy = clampPercent(Number.isFinite(gradient.centerY) ? (gradient.centerY as number) : 50);
  if (forcedAngle === undefined && gradient.type === 'radial') return `radial-gradient(circle farthest-corner at ${cx}% ${cy}%, ${stopText})`;
  if (forcedAngle === undefined && gradient.type === 'conic') return `conic-gradient(from ${gradient.angle}deg at ${cx}% ${cy}%, ${stopText})`;
  return `linear-gradient(${forcedAngle ?? gradient.angle}deg, ${stopText})`;
}

/** Colour of the last stop at or before the position (the first stop when none; white for none at all). */
export function stepColorAt(stops: readonly GradientStop[], position: number): string {
  if (stops.length === 0) return '#FFFFFF';
  let color = stops[0].color;
  for (const stop of stops) if (stop.position <= position) color = stop.color;
  return color;
}

/** The gradient with at most 8 edited stops written back as sorted colours and positions. */
export function writeGradientStops(gradient: TextGradient, stops: readonly GradientStop[]): TextGradient {
  const edited = stops.slice(0, MAX_GRADIENT_COLORS).map((stop, index) => ({
    color: stop.color,
    index,
    position: Number.isFinite(stop.position) ? clampPercent(roundTenth(stop.position)) : 0,
  }));
  edited.sort((a, b) => a.position - b.position || a.index - b.index);
  return { ...gradient, colors: edited.map((stop) => stop.color), stops: edited.map((stop) => stop.position) };
}

/** The paint a stroke is drawn with: the style's fill paint when it follows the fill, else its own. */
export function strokePaintSource(stroke: TextStroke, style: Pick<TextStyle, 'color' | 'gradient' | 'texture'>): TextPaint {
  if (stroke.followFill) return { color: style.color, gradient: style.gradient, texture: style.texture };
  return { color: stroke.color, gradient: stroke.gradient, texture: stroke.texture };
}

/** A paint is plain when it has neither a usable gradient nor a visible texture. */
export function isPlainPaint(paint: TextPaint): boolean {
  return !isGradientUsable(paint.gradient) && !isTextureVisible(paint.texture);
}

/** The gradient image of a paint, or a flat image of its colour. */
export function paintImage(paint: TextPaint): string {
  const color = cssColor(paint.color, '#ffffff');
  return isGradientUsable(paint.gradient) ? gradientCss(paint.gradient) : `linear-gradient(${color}, ${color})`;
}

/** What a swatch of the paint shows: its gradient image or its colour. */
export function paintSwatch(paint: TextPaint): string {
  return isGradientUsable(paint.gradient) ? gradientCss(paint.gradient) : cssColor(paint.color, '#ffffff');
}

export function paintLabel(paint: TextPaint): string {
  const base = isGradientUsable(paint.gradient) ? '漸層色' : `單色 ${paint.color}`;
  return isTextureVisible(paint.texture) ? `${base}＋材質` : base;
}

export interface PaintPatch {
  readonly color?: string;
  readonly gradient?: TextGradient | null;
  readonly texture?: TextTexture | null;
}

/** The paint with the patch applied: a named gradient or texture is set, or removed when empty. */
export function patchPaint(paint: TextPaint, patch: PaintPatch): TextPaint {
  const next: { -readonly [K in keyof TextPaint]: TextPaint[K] } = { ...paint };
  if (patch.color !== undefined) next.color = patch.color;
  for (const key of ['gradient', 'texture'] as const) {
    if (!(key in patch)) continue;
    const value = patch[key];
    if (value === undefined || value === null) delete next[key];
    else (next as Record<string, unknown>)[key] = value;
  }
  return next;
}

const TEXT_CLIP_KEYS = ['color', '-webkit-text-fill-color', 'background-image', '-webkit-background-clip'] as const;

/** Transparent text showing the image through the glyphs. */
export function textClipStyle(image: string): CssProperties {
  return { color: 'transparent', '-webkit-text-fill-color': 'transparent', 'background-image': image, '-webkit-background-clip': 'text' };
}

/** A character style without the text-clip keys; undefined when nothing else is left. */
export function withoutTextClip(style: CssProperties | undefined): CssProperties | undefined {
  if (!style) return undefined;
  const rest: Record<string, string | number | undefined> = { ...style };
  for (const key of TEXT_CLIP_KEYS) delete rest[key];
  return Object.keys(rest).length === 0 ? undefined : rest;
}

/** One character's slice of a gradient that runs across the whole text. */
export function perCharGradientSlice(image: string, index: number, count: number): CssProperties {
  if (count <= 1) return textClipStyle(image);
  return { ...textClipStyle(image), 'background-size': `${count * 100}% 100%`, 'background-position': `${(index / (count - 1)) * 100}% 0%` };
}

export interface OrderedStroke {
  readonly stroke: TextStroke;
  readonly layerStyle: CssProperties;
}

/** Drawn strokes, widest first (built underneath), ties by order; each with its layer placement. */
export function orderedStrokeLayers(strokes: readonly TextStroke[] | undefined): OrderedStroke[] {
  const drawn = (strokes ?? []).map((stroke, index) => ({ stroke, index })).filter(({ stroke }) => stroke.enabled && stroke.width > 0 && stroke.opacity > 0);
  drawn.sort((a, b) => b.stroke.width - a.stroke.width || a.stroke.order - b.stroke.order || a.index - b.index);
  return drawn.map(({ stroke }) => {
    const offsetX = stroke.offsetX ?? 0;
    const offsetY = stroke.offsetY ?? 0;
    const scale = stroke.scale ?? 1;
    const moved = offsetX !== 0 || offsetY !== 0 || scale !== 1;
    return {
      stroke,
      layerStyle: {
        position: 'relative',
        'z-index': BASE_STACK_INDEX.stroke,
        ...(moved ? { transform: `translate(${offsetX}px, ${offsetY}px) scale(${scale})`, 'transform-origin': '50% 50%' } : {}),
      },
    };
  });
}

/** CSS stroke width of a stroke layer: an outside stroke is drawn twice as wide (the fill covers its inner half). */
export function strokeCssWidth(stroke: Pick<TextStroke, 'width' | 'position'>): number {
  return stroke.position === 'inside' ? stroke.width : stroke.width * 2;
}

/** Whether any drawn stroke lies inside the glyphs. */
export function hasInsideStroke(strokes: readonly TextStroke[] | undefined): boolean {
  return (strokes ?? []).some((stroke) => stroke.position === 'inside' && stroke.enabled && stroke.width > 0 && stroke.opacity > 0);
}

/**
 * Opacity of the fill layer: 0 when the fill is hidden (and no media fill shows through it), 0.55
 * while an inside stroke is drawn so the stroke shows through, else 1.
 */
export function fillLayerOpacity(style: Pick<TextStyle, 'hiddenEffects' | 'strokes'>, mediaFillShown = false): number {
  if (!mediaFillShown && (style.hiddenEffects ?? []).includes('fill')) return 0;
  return hasInsideStroke(style.strokes) ? 0.55 : 1;
}

/** Whether the fill's texture layer is drawn: its texture is visible and the fill is not hidden. */
export function drawsFillTexture(style: Pick<TextStyle, 'hiddenEffects' | 'texture'>, mediaFillShown = false): boolean {
  const hidden = !mediaFillShown && (style.hiddenEffects ?? []).includes('fill');
  return !hidden && isTextureVisible(style.texture);
}
