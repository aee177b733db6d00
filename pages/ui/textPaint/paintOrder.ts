// Stacking of the paint layers of one text: every layer (fill, a stroke, the extrusion, a shadow,
// the glow) has a paint key, and the paint-order map turns an ordered key list into stacking
// indices, the first key on top.
import { sanitizePaintOrder } from '../../../project/ui/model/text/paintLayers.ts';
import { shadowLayers, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';

export { sanitizePaintOrder };

/** Stacking index of a layer kind that has no entry in the paint-order map. */
export const BASE_STACK_INDEX = { underlay: -1, stroke: 0, fill: 1 } as const;

export type PaintOrderMap = ReadonlyMap<string, number>;

type OrderedStyle = Pick<TextStyle, 'strokes' | 'shadows' | 'shadow' | 'paintOrder'>;

/** Stable sort by a number, ties keeping their input order. */
function stableBy<T>(items: readonly T[], key: (item: T) => number): T[] {
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => key(a.item) - key(b.item) || a.index - b.index)
    .map(({ item }) => item);
}

/** The style's own paint keys in default order: fill, strokes by order, extrusion, shadows, glow. */
export function defaultPaintKeys(style: Pick<TextStyle, 'strokes' | 'shadows' | 'shadow'>): string[] {
  const strokes = stableBy(Array.isArray(style.strokes) ? style.strokes : [], (stroke) => stroke.order);
  return ['fill', ...strokes.map((stroke) => `stroke:${stroke.id}`), 'extrusion', ...shadowLayers(style).map((layer) => `shadow:${layer.id}`), 'glow'];
}

const DEFAULT_RANK: Readonly<Record<string, number>> = { innerShadow: 0, lighting: 1, fill: 2, stroke: 3, bevel: 4, extrusion: 5, shadow: 6, glow: 7 };

function rankOf(key: string): number {
  const kind = key.split(':', 1)[0];
  return DEFAULT_RANK[kind] ?? 99;
}

/**
 * Stored order first (only keys the style has, first occurrence), then every missing key inserted
 * right after its nearest predecessor in the default order that is already placed, or at the front.
 */
export function mergePaintOrder(keys: readonly string[], stored: readonly string[]): string[] {
  const valid = new Set(keys);
  const result: string[] = [];
  for (const key of stored) if (valid.has(key) && !result.includes(key)) result.push(key);
  keys.forEach((key, place) => {
    if (result.includes(key)) return;
    let at = 0;
    for (let before = place - 1; before >= 0; before -= 1) {
      const found = result.indexOf(keys[before]);
      if (found >= 0) {
        at = found + 1;
        break;
      }
    }
    result.splice(at, 0, key);
  });
  return result;
}

/** The ordered key list of a style: its stored order merged with its keys, else the default ranking. */
export function orderedPaintKeys(style: OrderedStyle): string[] {
  const keys = defaultPaintKeys(style);
  const stored = sanitizePaintOrder(style.paintOrder);
  return stored ? mergePaintOrder(keys, stored) : stableBy(keys, rankOf);
}

/** Paint key → stacking index; the key at place i of n gets 10 + (n − i) × 2, so the first is on top. */
export function buildPaintOrderMap(style: OrderedStyle): PaintOrderMap {
  const keys = orderedPaintKeys(style);
  return new Map(keys.map((key, place) => [key, 10 + (keys.length - place) * 2]));
}

/** Stacking index of a layer: its key's entry, else the base index of its kind. */
export function stackIndex(map: PaintOrderMap, key: string, base: number): number {
  return map.get(key) ?? base;
}

/** The list with the key moved to the index (one less when moving down past its old place), clamped. */
export function movePaintKey(list: readonly string[], key: string, index: number): string[] {
  const copy = [...list];
  const from = copy.indexOf(key);
  if (from < 0) return copy;
  copy.splice(from, 1);
  const target = index > from ? index - 1 : index;
  copy.splice(Math.min(copy.length, Math.max(0, Math.trunc(target))), 0, key);
  return copy;
}
