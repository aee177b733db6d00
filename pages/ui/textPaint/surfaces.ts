// Surface effects (inner shadow and bevel) drawn onto one layer of the stack: a hash-named filter
// that keeps only the shading inside (or just outside) the glyph edge, applied to a copy of the
// host layer laid just above it.
import type { TextInnerShadow } from '../../../project/ui/model/text/paintLayers.ts';
import type { TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { fixed, hashedId } from './hash.ts';
import { el, type PaintChild, type PaintElement } from './markup.ts';
import { paddedRegion, shadowFilterSpec, uniqueFilters, type FilterShadowSpec, type ShadowMetrics } from './shadows.ts';

export const SURFACE_KINDS = ['bevel', 'innerShadow', 'lighting'] as const;
export type SurfaceKind = (typeof SURFACE_KINDS)[number];

export function surfaceFilterId(spec: FilterShadowSpec): string {
  const parts = spec.parts
    .map((part) => [part.region ?? 'inside', fixed(part.dx, 2), fixed(part.dy, 2), fixed(part.blur, 2), part.color, fixed(part.opacity, 3)].join(','))
    .join(';');
  return hashedId('tsurface-', [spec.kind ?? '', parts, Math.round(spec.padX), Math.round(spec.padY)].join('|'));
}

function surfaceFilter(id: string, spec: FilterShadowSpec): PaintElement {
  const steps: PaintElement[] = [];
  spec.parts.forEach((part, index) => {
    const outside = part.region === 'outside';
    steps.push(
      el('feGaussianBlur', { in: 'SourceAlpha', stdDeviation: fixed(Math.max(0, part.blur / 2), 3), result: `blur${index}` }),
      el('feOffset', { in: `blur${index}`, dx: fixed(part.dx, 3), dy: fixed(part.dy, 3), result: `offset${index}` }),
      el(
        'feComposite',
        outside
          ? { in: `offset${index}`, in2: 'SourceAlpha', operator: 'out', result: `edge${index}` }
          : { in: 'SourceAlpha', in2: `offset${index}`, operator: 'out', result: `edge${index}` },
      ),
      el('feFlood', { 'flood-color': part.color, 'flood-opacity': fixed(part.opacity, 3), result: `flood${index}` }),
      el('feComposite', { in: `flood${index}`, in2: `edge${index}`, operator: 'in', result: `surface${index}` }),
    );
  });
  return el('filter', { id, ...paddedRegion(spec) }, [
    ...steps,
    el(
      'feMerge',
      {},
      spec.parts.map((_, index) => el('feMergeNode', { in: `surface${index}` })),
    ),
  ]);
}

/** One filter per distinct surface spec. */
export function SurfaceFilters(specs: readonly (FilterShadowSpec | undefined)[]): PaintElement[] {
  return uniqueFilters(specs, surfaceFilterId, surfaceFilter);
}

/** The surface filter of an inner shadow: one inside part. */
export function innerShadowSurfaceSpec(innerShadow: TextInnerShadow, metrics: ShadowMetrics): FilterShadowSpec | undefined {
  const spec = shadowFilterSpec(
    [{ region: 'inside', dx: innerShadow.x, dy: innerShadow.y, blur: innerShadow.blur, color: innerShadow.color, opacity: innerShadow.opacity }],
    metrics,
  );
  return spec && { ...spec, kind: 'innerShadow' };
}

type TargetStyle = Pick<TextStyle, 'strokes' | 'bevel' | 'innerShadow'>;

/** The layer a bevel or inner shadow lies on: its stored target when it still exists, else the fill. */
export function surfaceTarget(style: TargetStyle, kind: 'bevel' | 'innerShadow', extrusionEnabled: boolean): string {
  const target = style[kind]?.target;
  if (target === 'fill') return 'fill';
  if (target === 'extrusion' && extrusionEnabled) return 'extrusion';
  if (target?.startsWith('stroke:') && style.strokes.some((stroke) => `stroke:${stroke.id}` === target)) return target;
  return 'fill';
}

/** Key of the host layer of a surface target (the card draws the extruded sides as its ordered extrusion layer). */
export function surfaceHostKey(target: string): string {
  if (target === 'extrusion') return 'ordered-extrusion';
  return target.startsWith('stroke:') ? target : 'fill';
}

/** Targets the user may attach a surface effect to. */
export function surfaceTargetChoices(style: Pick<TextStyle, 'strokes'>, extrusionEnabled: boolean): { value: string; label: string }[] {
  const strokes = style.strokes
    .map((stroke, index) => ({ stroke, index }))
    .sort((a, b) => a.stroke.order - b.stroke.order || a.index - b.index)
    .map(({ stroke }) => stroke);
  return [
    { value: 'fill', label: '本體顏色' },
    ...strokes.map((stroke, place) => ({ value: `stroke:${stroke.id}`, label: strokes.length > 1 ? `字邊 ${place + 1}` : '字邊' })),
    ...(extrusionEnabled ? [{ value: 'extrusion', label: '立體邊' }] : []),
  ];
}

function stackIndexOf(element: PaintElement): number {
  const index = Number(element.style?.['z-index']);
  return Number.isFinite(index) ? index : 0;
}

/**
 * Replaces every surface layer (key "surface-…", attribute "data-surface-target" naming its host's
 * key) by a group over a copy of its host layer, one index above the host, carrying the surface's
 * filter and opacity. A surface whose host is not in the stack draws nothing.
 */
export function SurfaceGroups(children: readonly PaintChild[]): PaintChild[] {
  const byKey = new Map<string, PaintElement>();
  for (const child of children) if (typeof child !== 'string' && child.key) byKey.set(child.key, child);
  const result: PaintChild[] = [];
  for (const child of children) {
    if (typeof child === 'string' || !child.key?.startsWith('surface-')) {
      result.push(child);
      continue;
    }
    const target = String(child.attrs?.['data-surface-target'] ?? 'fill');
    const host = byKey.get(surfaceHostKey(target));
    if (!host) continue;
    const clone: PaintElement = { ...host, key: undefined };
    const gpu = child.attrs?.['data-surface-gpu'] !== undefined;
    // The GPU surface reads the glyphs of the host's copy, so the copy is laid out but not seen.
    const inner: PaintChild[] = gpu ? [el('span', { 'data-surface-clone': '' }, [clone], { opacity: 0 }), ...(child.children ?? [])] : [clone];
    result.push({
      tag: 'span',
      key: child.key,
      attrs: {
        class: 'subtitle-text-surface-group',
        'data-surface-layer': child.attrs?.['data-surface-layer'] ?? child.key.slice('surface-'.length),
        'data-surface-target': target,
      },
      style: {
        'grid-area': '1 / 1',
        position: 'relative',
        'z-index': stackIndexOf(host) + 1,
        'pointer-events': 'none',
        filter: child.style?.filter,
        opacity: child.style?.opacity,
      },
      children: inner,
    });
  }
  return result;
}
