// Small paint rules of the text card renderer: colours with an opacity, visible backgrounds, the
// background box as CSS, and the glow split into passes and coloured layers.
import type { TextCallout } from '../../../project/ui/model/text/callout.ts';
import type { TextBackgroundBox } from '../../../project/ui/model/text/textStyle.ts';
import { colorAtStop, glowColorStops } from '../textPaint/glow.ts';
import { hexChannels } from '../textPaint/glow.ts';
import type { CssProperties } from '../textPaint/markup.ts';

function clamp01(value: number): number {
  return Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));
}

/** A colour with an opacity: "#rrggbb" + alpha byte for hex colours, rgba() for rgb(), others unchanged. */
export function colorTextWithOpacity(color: string, opacity: number): string {
  const alpha = clamp01(opacity);
  if (color.startsWith('#')) {
    const digits = color.slice(1);
    const six = digits.length === 3 ? [...digits].map((c) => c + c).join('') : digits.slice(0, 6);
    return `#${six}${Math.round(alpha * 255)
      .toString(16)
      .padStart(2, '0')}`;
  }
  if (color.startsWith('rgb(')) return `rgba(${color.slice(4, color.lastIndexOf(')'))}, ${alpha})`;
  return color;
}

/** Whether a background colour paints anything. */
export function isVisibleBackground(color: unknown): boolean {
  if (typeof color !== 'string') return false;
  const text = color.trim().toLowerCase();
  if (text === '' || text === 'transparent' || text === 'none') return false;
  const rgba = /^rgba?\(([^)]*)\)$/.exec(text);
  if (rgba) {
    const parts = rgba[1].split(/[\s,/]+/).filter((part) => part !== '');
    if (parts.length >= 4) {
      const alpha = parts[3].endsWith('%') ? Number(parts[3].slice(0, -1)) / 100 : Number(parts[3]);
      if (Number.isFinite(alpha) && alpha <= 0.001) return false;
    }
    return true;
  }
  if (/^#[0-9a-f]{8}$/.test(text) && text.endsWith('00')) return false;
  return true;
}

/** The background box as CSS declarations. */
export function backgroundBoxCss(box: TextBackgroundBox, callout?: Pick<TextCallout, 'enabled' | 'shape'>): CssProperties {
  const css: Record<string, string | number> = { background: colorTextWithOpacity(box.color, box.opacity) };
  const borderWidth = box.borderWidth ?? 0;
  if (borderWidth > 0) css.border = `${borderWidth}px solid ${colorTextWithOpacity(box.borderColor ?? '#000000', box.opacity)}`;
  css['border-radius'] = callout?.enabled && callout.shape === 'thought' ? '50%' : `${box.borderRadius}px`;
  if (box.heightMode === 'custom' && typeof box.heightPx === 'number') css['min-height'] = `${box.heightPx}px`;
  css.padding = `${box.paddingY}px ${box.paddingX}px`;
  if (box.offsetX || box.offsetY) css.transform = `translate(${box.offsetX ?? 0}px, ${box.offsetY ?? 0}px)`;
  if (box.widthMode === 'full') css.width = '100%';
  else if (box.widthMode === 'custom' && typeof box.widthPercent === 'number') css.width = `${box.widthPercent}%`;
  return css;
}

/** The glow's intensity split into passes: whole passes of 1 and the remainder (2.5 → 1, 1, 0.5). */
export function glowPasses(intensity: number): number[] {
  const value = Number.isFinite(intensity) ? Math.min(3, Math.max(0, intensity)) : 1;
  if (value <= 0.001) return [];
  const passes = Array.from({ length: Math.floor(value) }, () => 1);
  const rest = value - Math.floor(value);
  if (rest > 0.001) passes.push(Math.round(rest * 1e6) / 1e6);
  return passes;
}

/** How far a glow reaches beyond the glyphs. */
export function glowReach(blur: number, outsideStroke: number): number {
  return (blur / 2) * 3.5 + outsideStroke * 2 + 4;
}

export interface GlowLayer {
  readonly color: string;
  readonly opacity: number;
  readonly blur: number;
}

interface GlowInput {
  readonly enabled?: boolean;
  readonly color: string;
  readonly colors?: readonly string[];
  readonly stops?: readonly number[];
  readonly opacity: number;
  readonly blur: number;
  readonly intensity?: number;
}

/** The plain glow as coloured, blurred layers: every pass at every sample of the colour ramp. */
export function glowLayers(glow: GlowInput): GlowLayer[] {
  if (!glow.enabled || !(glow.opacity > 0) || !(glow.blur > 0)) return [];
  const stops = glowColorStops(glow);
  const colors = stops.map((stop) => stop.color);
  const positions = colors.length > 2 ? [0, 0.2, 0.4, 0.6, 0.8, 1] : colors.length === 2 ? [0, 1 / 3, 2 / 3, 1] : [0];
  const allHex = colors.every((color) => hexChannels(color).every((channel) => channel !== undefined));
  const colorAt = (t: number) => {
    if (colors.length <= 1) return glow.color;
    if (allHex) return colorAtStop(stops, t);
    return t < 0.5 ? colors[0] : colors[colors.length - 1];
  };
  const layers: GlowLayer[] = [];
  for (const pass of glowPasses(glow.intensity ?? 1)) {
    for (const position of positions) {
      layers.push({ color: colorAt(position), opacity: glow.opacity * pass, blur: colors.length > 1 ? glow.blur * (0.25 + 0.75 * position) : glow.blur });
    }
  }
  return layers;
}
