// Gradient glow: a soft halo around the glyphs whose colour runs from the first colour next to the
// glyphs to the last colour at its faint edge, drawn by one hash-named SVG filter per parameter set.
import type { TextGlow } from '../../../project/ui/model/text/textStyle.ts';
import { fixed, hashedId } from './hash.ts';
import { el, type PaintElement } from './markup.ts';
import { gradientColorStops, type GradientStop } from './paint.ts';
import { paddedRegion, shadowFilterSpec, uniqueFilters, type ShadowMetrics } from './shadows.ts';

export interface GlowSpec {
  readonly stops: readonly GradientStop[];
  readonly std: number;
  readonly density: number;
  readonly opacity: number;
  readonly padX: number;
  readonly padY: number;
}

const HEX6 = /^#[0-9a-fA-F]{6}$/;

/** Colour stops of a glow: its colour list when it has two or more valid colours, else its colour and end colour. */
export function glowColorStops(glow: Partial<TextGlow>): GradientStop[] {
  const colors = Array.isArray(glow.colors) ? glow.colors.filter((color): color is string => typeof color === 'string' && HEX6.test(color.trim())) : [];
  if (colors.length >= 2) {
    return gradientColorStops(
      colors.slice(0, 8).map((color) => color.trim().toUpperCase()),
      glow.stops,
    ).stops;
  }
  const color = typeof glow.color === 'string' && glow.color.trim() !== '' ? glow.color.trim() : '#ffffff';
  const stops: GradientStop[] = [{ color, position: 0 }];
  if (typeof glow.colorEnd === 'string' && glow.colorEnd.trim() !== '') stops.push({ color: glow.colorEnd.trim(), position: 100 });
  return stops;
}

/** Channels 0..255 of "#RRGGBB" (a channel that does not parse is undefined). */
export function hexChannels(color: string): [number | undefined, number | undefined, number | undefined] {
  const channel = (offset: number) => {
    const part = color.slice(offset, offset + 2);
    return /^[0-9a-fA-F]{2}$/.test(part) ? parseInt(part, 16) : undefined;
  };
  return color.startsWith('#') ? [channel(1), channel(3), channel(5)] : [undefined, undefined, undefined];
}

function hexByte(value: number): string {
  return Math.round(Math.min(255, Math.max(0, value)))
    .toString(16)
    .toUpperCase()
    .padStart(2, '0');
}

/** "#RRGGBB" at t (0..1) along sorted stops: held before the first and after the last, mixed between. */
export function colorAtStop(stops: readonly GradientStop[], t: number): string {
  if (stops.length === 0) return '#FFFFFF';
  const p = Math.min(100, Math.max(0, t * 100));
  const normal = (color: string) =>
    `#${hexChannels(color)
      .map((c) => hexByte(c ?? 255))
      .join('')}`;
  if (p <= stops[0].position) return normal(stops[0].color);
  for (let index = 1; index < stops.length; index += 1) {
    const left = stops[index - 1];
    const right = stops[index];
    if (p > right.position) continue;
    if (Math.abs(right.position - left.position) < 0.0001) return normal(right.color);
    const mix = (p - left.position) / (right.position - left.position);
    const a = hexChannels(left.color);
    const b = hexChannels(right.color);
    return `#${a.map((channel, c) => hexByte((channel ?? 255) + ((b[c] ?? 255) - (channel ?? 255)) * mix)).join('')}`;
  }
  return normal(stops[stops.length - 1].color);
}

/** The glow filter of a style's glow, with margins for its reach. */
export function glowFilterSpec(glow: TextGlow, metrics: ShadowMetrics): GlowSpec {
  const stops = glowColorStops(glow);
  const pad = shadowFilterSpec([{ dx: 0, dy: 0, blur: glow.blur, color: stops[0].color, opacity: 1 }], metrics);
  return {
    stops,
    std: glow.blur / 2,
    density: Math.min(10, Math.max(0, Number.isFinite(glow.intensity) ? glow.intensity : 1)),
    opacity: glow.opacity,
    padX: pad?.padX ?? 0,
    padY: pad?.padY ?? 0,
  };
}

export function glowFilterId(spec: GlowSpec): string {
  const stops = spec.stops.map((stop) => `${stop.color}@${fixed(stop.position, 1)}`).join(',');
  return hashedId('tglow-', [stops, fixed(spec.std, 1), fixed(spec.density, 3), fixed(spec.opacity, 3), Math.round(spec.padX), Math.round(spec.padY)].join('|'));
}

export interface GlowTables {
  readonly red: number[];
  readonly green: number[];
  readonly blue: number[];
  readonly alpha: number[];
}

/** The 256-entry colour and alpha tables of a glow, indexed by the blurred glyph alpha. */
export function glowTables(spec: Pick<GlowSpec, 'stops' | 'density' | 'opacity'>): GlowTables {
  const tables: GlowTables = { red: [], green: [], blue: [], alpha: [] };
  const far = Math.log(0.5 / 0.01);
  for (let s = 0; s < 256; s += 1) {
    const l = s / 255;
    const p = l >= 0.5 ? 0 : l <= 0.01 ? 1 : Math.sqrt(Math.log(0.5 / l) / far);
    const channels = hexChannels(colorAtStop(spec.stops, p));
    tables.red.push(Number(((channels[0] ?? 255) / 255).toFixed(4)));
    tables.green.push(Number(((channels[1] ?? 255) / 255).toFixed(4)));
    tables.blue.push(Number(((channels[2] ?? 255) / 255).toFixed(4)));
    tables.alpha.push(spec.density <= 0 ? 0 : Number((1 - (1 - Math.min(1, Math.max(0, l * spec.opacity))) ** spec.density).toFixed(4)));
  }
  return tables;
}

function glowFilter(id: string, spec: GlowSpec): PaintElement {
  const tables = glowTables(spec);
  const blur = (std: number, result: string) => el('feGaussianBlur', { in: 'SourceAlpha', stdDeviation: fixed(Math.max(0.5, std), 3), result });
  const half = (a: string, b: string, result: string) => el('feComposite', { in: a, in2: b, operator: 'arithmetic', k1: 0, k2: 0.5, k3: 0.5, k4: 0, result });
  const table = (tag: string, values: number[]) => el(tag, { type: 'table', tableValues: values.join(' ') });
  return el('filter', { id, ...paddedRegion(spec) }, [
    blur(spec.std / 8, 'b1'),
    blur(spec.std / 4, 'b2'),
    blur(spec.std / 2, 'b3'),
    blur(spec.std, 'b4'),
    half('b1', 'b2', 'near'),
    half('b3', 'b4', 'far'),
    half('near', 'far', 'glow'),
    // The blurred alpha as an opaque grey level: the colour ramp looks it up, the glow's own alpha
    // (alphaOut) alone decides how strongly it shows.
    el('feColorMatrix', { in: 'b4', type: 'matrix', values: '0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 1', result: 'gray' }),
    el('feComponentTransfer', { in: 'gray', result: 'rampRaw' }, [table('feFuncR', tables.red), table('feFuncG', tables.green), table('feFuncB', tables.blue)]),
    el('feGaussianBlur', { in: 'rampRaw', stdDeviation: fixed(Math.max(1, spec.std * 0.04), 3), result: 'ramp' }),
    el('feComponentTransfer', { in: 'glow', result: 'alphaOut' }, [table('feFuncA', tables.alpha)]),
    el('feComposite', { in: 'ramp', in2: 'alphaOut', operator: 'in' }),
  ]);
}

/** One filter per distinct glow spec. */
export function GlowFilters(specs: readonly (GlowSpec | undefined)[]): PaintElement[] {
  return uniqueFilters(specs, glowFilterId, glowFilter);
}
