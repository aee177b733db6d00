// Shadow layers of a text and their SVG filters. Each visible shadow is drawn as its own layer of
// black text whose filter blurs, offsets and tints the glyph shape; a filter is defined once per
// distinct parameter set and named by a hash of those parameters.
import { addShadowLayer, defaultShadowLayer, shadowLayers, type TextShadow, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { fixed, hashedId } from './hash.ts';
import { el, type PaintElement } from './markup.ts';

export { addShadowLayer, shadowLayers };

type ShadowStyle = Pick<TextStyle, 'shadows' | 'shadow'>;

const MAX_INTENSITY = 5;

export interface FilterShadowPart {
  readonly dx: number;
  readonly dy: number;
  readonly blur: number;
  readonly color: string;
  readonly opacity: number;
  readonly region?: 'inside' | 'outside';
}

export interface FilterShadowSpec {
  readonly parts: readonly FilterShadowPart[];
  /** Filter margins in percent of the element box. */
  readonly padX: number;
  readonly padY: number;
  readonly kind?: string;
}

export interface ShadowMetrics {
  readonly fontSize: number;
  readonly lineHeight: number;
  readonly charCount: number;
  /** Outside stroke width plus extrusion depth, in layer pixels. */
  readonly outsideStrokeWidth: number;
  readonly box?: { readonly width: number; readonly height: number };
}

/** Intensity of a shadow: a finite value limited to 0..5; anything else is 1. */
export function shadowIntensity(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(MAX_INTENSITY, Math.max(0, value)) : 1;
}

/** Shadows drawn: enabled, with opacity and intensity above 0. */
export function visibleShadowLayers(style: ShadowStyle): TextShadow[] {
  return shadowLayers(style).filter((layer) => layer.enabled && layer.opacity > 0 && shadowIntensity(layer.intensity) > 0.001);
}

/** A shadow of intensity t as floor(t) full copies plus one copy at the fractional opacity. */
export function splitShadowByIntensity(layer: TextShadow): TextShadow[] {
  const intensity = shadowIntensity(layer.intensity);
  if (intensity <= 0.001) return [];
  const whole = Math.floor(intensity);
  const fraction = intensity - whole;
  const copies: TextShadow[] = Array.from({ length: whole }, () => ({ ...layer }));
  if (fraction > 0.001) copies.push({ ...layer, opacity: layer.opacity * fraction });
  return copies;
}

/** Every copy of every visible shadow, in shadow order. */
export function allShadowCopies(style: ShadowStyle): TextShadow[] {
  return visibleShadowLayers(style).flatMap(splitShadowByIntensity);
}

/** The default shadow layer number k with the given fields replaced. */
export function newShadowLayer(k: number, overrides: Partial<TextShadow> = {}): TextShadow {
  return { ...defaultShadowLayer(k), ...overrides };
}

/** The list the shadow editor shows: the layers, or one switched-off default layer. */
export function shadowLayersForEditing(style: ShadowStyle): TextShadow[] {
  const layers = shadowLayers(style);
  return layers.length > 0 ? [...layers] : [newShadowLayer(0, { enabled: false })];
}

/** The style with one shadow layer changed (the list is written out as layers). */
export function updateShadowLayer<T extends ShadowStyle>(style: T, id: string, patch: Partial<TextShadow>): T {
  return { ...style, shadows: shadowLayersForEditing(style).map((layer) => (layer.id === id ? { ...layer, ...patch, id } : layer)) };
}

/** The filter of a set of shadow parts with margins wide enough for their reach; none when nothing shows. */
export function shadowFilterSpec(parts: readonly FilterShadowPart[], metrics: ShadowMetrics): FilterShadowSpec | undefined {
  if (!parts.some((part) => part.opacity > 0)) return undefined;
  const reach = Math.max(...parts.map((part) => Math.max(Math.abs(part.dx), Math.abs(part.dy)) + (part.blur / 2) * 3.5)) + metrics.outsideStrokeWidth * 2 + 4;
  const font = Math.max(1, metrics.fontSize);
  const width = metrics.box && metrics.box.width > 0 ? metrics.box.width : font * Math.max(1, metrics.charCount) * 0.7;
  const height = metrics.box && metrics.box.height > 0 ? metrics.box.height : font * Math.max(0.8, metrics.lineHeight);
  return { parts, padX: Math.min(1000, Math.ceil((reach / width) * 100)), padY: Math.min(3000, Math.ceil((reach / height) * 100)) };
}

/** The filter of one shadow layer: a part per intensity copy. */
export function shadowLayerSpec(layer: TextShadow, metrics: ShadowMetrics): FilterShadowSpec | undefined {
  const parts = splitShadowByIntensity(layer).map((copy) => ({ dx: copy.x, dy: copy.y, blur: copy.blur, color: copy.color, opacity: copy.opacity }));
  return parts.length === 0 ? undefined : shadowFilterSpec(parts, metrics);
}

export function shadowFilterId(spec: FilterShadowSpec): string {
  const parts = spec.parts.map((part) => [fixed(part.dx, 2), fixed(part.dy, 2), fixed(part.blur, 2), part.color, fixed(part.opacity, 3)].join(',')).join(';');
  return hashedId('tshadow-', `${parts}|${Math.round(spec.padX)}|${Math.round(spec.padY)}`);
}

/** Filter element attributes of a region padded by the filter's own margins (`padX`, `padY`, in percent). */
export function paddedRegion(spec: Pick<FilterShadowSpec, 'padX' | 'padY'>): Record<string, string> {
  return {
    filterUnits: 'objectBoundingBox',
    x: `${-spec.padX}%`,
    y: `${-spec.padY}%`,
    width: `${100 + 2 * spec.padX}%`,
    height: `${100 + 2 * spec.padY}%`,
    'color-interpolation-filters': 'sRGB',
  };
}

function shadowFilter(id: string, spec: FilterShadowSpec): PaintElement {
  const steps: PaintElement[] = [];
  spec.parts.forEach((part, index) => {
    steps.push(
      el('feGaussianBlur', { in: 'SourceAlpha', stdDeviation: fixed(Math.max(0, part.blur / 2), 3), result: `blur${index}` }),
      el('feOffset', { in: `blur${index}`, dx: fixed(part.dx, 3), dy: fixed(part.dy, 3), result: `offset${index}` }),
      el('feFlood', { 'flood-color': part.color, 'flood-opacity': fixed(part.opacity, 3), result: `flood${index}` }),
      el('feComposite', { in: `flood${index}`, in2: `offset${index}`, operator: 'in', result: `shadow${index}` }),
    );
  });
  const merge = spec.parts.map((_, index) => el('feMergeNode', { in: `shadow${spec.parts.length - 1 - index}` }));
  return el('filter', { id, ...paddedRegion(spec) }, [...steps, el('feMerge', {}, merge)]);
}

/** One filter per distinct shadow spec. */
export function ShadowFilters(specs: readonly (FilterShadowSpec | undefined)[]): PaintElement[] {
  return uniqueFilters(specs, shadowFilterId, shadowFilter);
}

/** Filters de-duplicated by id, in first-seen order. */
export function uniqueFilters<S>(specs: readonly (S | undefined)[], id: (spec: S) => string, build: (id: string, spec: S) => PaintElement): PaintElement[] {
  const seen = new Map<string, PaintElement>();
  for (const spec of specs) {
    if (spec === undefined) continue;
    const key = id(spec);
    if (!seen.has(key)) seen.set(key, build(key, spec));
  }
  return [...seen.values()];
}
