import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { buildPaintOrderMap, mergePaintOrder, movePaintKey, orderedPaintKeys } from './paintOrder.ts';

const style = (extra: Record<string, unknown> = {}) =>
  normalizeTextStyle({
    strokes: [
      { id: 'b', width: 4, order: 2 },
      { id: 'a', width: 8, order: 1 },
    ],
    shadows: [{ id: 's1' }, { id: 's2', order: -1 }],
    ...extra,
  });

describe('paint order', () => {
  it('stacks fill over strokes over extrusion over shadows over glow without a stored order', () => {
    expect(orderedPaintKeys(style())).toEqual(['fill', 'stroke:a', 'stroke:b', 'extrusion', 'shadow:s2', 'shadow:s1', 'glow']);
    const map = buildPaintOrderMap(style());
    expect(map.get('fill')).toBe(10 + 7 * 2);
    expect(map.get('glow')).toBe(12);
    expect(map.get('fill')!).toBeGreaterThan(map.get('stroke:a')!);
  });

  it('puts a stored order first and slots the other keys after their default neighbours', () => {
    expect(orderedPaintKeys(style({ paintOrder: ['glow', 'fill'] }))).toEqual(['glow', 'fill', 'stroke:a', 'stroke:b', 'extrusion', 'shadow:s2', 'shadow:s1']);
    const map = buildPaintOrderMap(style({ paintOrder: ['glow', 'fill'] }));
    expect(map.get('glow')).toBeGreaterThan(map.get('fill')!);
  });

  it('gives no index to unknown or non-layer keys and drops bad entries', () => {
    const long = 'x'.repeat(81);
    const map = buildPaintOrderMap(style({ paintOrder: ['bogus', 'lighting', long, 'shadow:s1', 'shadow:s1', 'stroke:gone'] }));
    for (const key of ['bogus', 'lighting', long, 'stroke:gone']) expect(map.has(key)).toBe(false);
    // Only 'shadow:s1' survives; the keys before it in the default order go in front of it.
    expect([...map.keys()]).toEqual(['fill', 'stroke:a', 'stroke:b', 'extrusion', 'shadow:s2', 'shadow:s1', 'glow']);
  });

  it('keeps at most 64 stored entries', () => {
    const many = Array.from({ length: 70 }, (_, i) => `k${i}`);
    many[64] = 'glow';
    // 'glow' is the 65th kept entry, so it is ignored and takes its default place at the bottom.
    expect(orderedPaintKeys(style({ paintOrder: many })).at(-1)).toBe('glow');
  });

  it('inserts a missing key at the front when no default predecessor is placed', () => {
    expect(mergePaintOrder(['fill', 'stroke:a', 'glow'], ['glow'])).toEqual(['fill', 'stroke:a', 'glow']);
    expect(mergePaintOrder(['fill', 'stroke:a', 'glow'], ['stroke:a'])).toEqual(['fill', 'stroke:a', 'glow']);
  });

  it.each([
    ['down past its old place', 'a', 3, ['b', 'c', 'a', 'd']],
    ['up', 'c', 0, ['c', 'a', 'b', 'd']],
    ['beyond the end', 'a', 99, ['b', 'c', 'd', 'a']],
    ['unknown key', 'z', 1, ['a', 'b', 'c', 'd']],
  ])('moves a key %s', (_name, key, index, want) => {
    const list = ['a', 'b', 'c', 'd'];
    const moved = movePaintKey(list, key, index);
    expect(moved).toEqual(want);
    expect(moved).not.toBe(list);
  });
});
