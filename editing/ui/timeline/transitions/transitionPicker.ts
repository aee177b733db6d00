// How the transition picker groups, searches, orders and remembers transitions: the category of an
// entry, the search, the user's order and favourites, and the three most recently chosen ids, kept in
// browser storage (unreadable values read as empty, write failures are ignored).
import type { TransitionEntry } from '../../../../preview/ui/plugins/transitionCatalogue.ts';

export const PICKER_CATEGORIES = ['基本', '滑動／推入', '光效', '模糊／變形', '形狀遮罩', '故障／噪點', '3D', '其他'] as const;
export type PickerCategory = (typeof PICKER_CATEGORIES)[number];

const FIXED: readonly (readonly [PickerCategory, readonly string[]])[] = [
  ['基本', ['dissolve', 'dipToBlack', 'dipToWhite', 'dipToColor']],
  ['滑動／推入', ['push', 'slide', 'wipe', 'korvel.whip-pan']],
  ['模糊／變形', ['zoomIn', 'zoomOut', 'blur', 'korvel.spin-blur', 'korvel.zoom-dissolve', 'korvel.ripple-wave', 'korvel.ink-bleed']],
  ['光效', ['korvel.flash', 'korvel.light-sweep']],
  ['形狀遮罩', ['korvel.barn-door', 'korvel.blinds', 'korvel.clock-wipe']],
  ['故障／噪點', ['korvel.glitch-slice', 'korvel.pixel-dissolve']],
];

const OLDER: { readonly [name: string]: PickerCategory } = {
  光影: '光效',
  光: '光效',
  動態: '滑動／推入',
  風格: '模糊／變形',
  遮罩: '形狀遮罩',
  故障: '故障／噪點',
  其他: '其他',
};

type Entry = Pick<TransitionEntry, 'id' | 'name' | 'description' | 'category'>;

/** The picker category: a declared picker category, the fixed one of the id, an older declared name mapped, else 其他. */
export function transitionCategory(entry: Entry): PickerCategory {
  const declared = entry.category?.trim() ?? '';
  if ((PICKER_CATEGORIES as readonly string[]).includes(declared)) return declared as PickerCategory;
  const fixed = FIXED.find(([, ids]) => ids.includes(entry.id));
  if (fixed) return fixed[0];
  return OLDER[declared] ?? '其他';
}

/** Every word of the query in the name, description, id and category together. */
export function matchesTransitionSearch(entry: Entry, query: string): boolean {
  const words = query.trim().toLowerCase().split(/\s+/).filter(Boolean);
  const text = [entry.name, entry.description ?? '', entry.id, transitionCategory(entry)].join(' ').toLowerCase();
  return words.every((word) => text.includes(word));
}

/** Entries in the order list first (by their place there), the rest after them in list order. */
export function orderTransitions<T extends { readonly id: string }>(entries: readonly T[], order: readonly string[]): readonly T[] {
  const place = new Map(order.map((id, index) => [id, index]));
  const ranked = entries.filter((entry) => place.has(entry.id)).sort((a, b) => place.get(a.id)! - place.get(b.id)!);
  return [...ranked, ...entries.filter((entry) => !place.has(entry.id))];
}

/** The row's ids with the dragged one put beside the target, then the previous order's ids outside the row. */
export function moveTransitionInOrder(rowIds: readonly string[], order: readonly string[], dragged: string, target: string, after: boolean): readonly string[] {
  if (dragged === target || !rowIds.includes(target)) return order;
  const row = rowIds.filter((id) => id !== dragged);
  row.splice(row.indexOf(target) + (after ? 1 : 0), 0, dragged);
  return [...row, ...order.filter((id) => !rowIds.includes(id))];
}

export function toggleFavorite(favorites: readonly string[], id: string): readonly string[] {
  return favorites.includes(id) ? favorites.filter((favorite) => favorite !== id) : [...favorites, id];
}

export const PICKER_KEYS = {
  favorites: 'korvel.transitionCatalog.favorites',
  order: 'korvel.transitionCatalog.order',
  tab: 'korvel.transitionCatalog.tab',
  recent: 'korvel.transitionMenu.recent',
} as const;

type Store = Pick<Storage, 'getItem' | 'setItem'> | undefined;
const storage = (): Store => (typeof globalThis.localStorage === 'undefined' ? undefined : globalThis.localStorage);

/** A stored id list: the strings of a JSON array, else empty. */
export function readIdList(key: string, store: Store = storage()): readonly string[] {
  try {
    const value: unknown = JSON.parse(store?.getItem(key) ?? 'null');
    return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export function writeStored(key: string, value: string, store: Store = storage()): void {
  try {
    store?.setItem(key, value);
  } catch {
    // Storage may be full or off; the choice then lasts for this page only.
  }
}

/** The new recent list (the id first, at most three), stored at once. */
export function rememberRecentTransition(id: string, store: Store = storage()): readonly string[] {
  const next = [id, ...readIdList(PICKER_KEYS.recent, store).filter((recent) => recent !== id)].slice(0, 3);
  writeStored(PICKER_KEYS.recent, JSON.stringify(next), store);
  return next;
}

/** The stored tab: "最近", "全部" or a category; empty or unreadable is "最近". */
export function readPickerTab(store: Store = storage()): string {
  try {
    const value = store?.getItem(PICKER_KEYS.tab);
    return typeof value === 'string' && value !== '' ? value : '最近';
  } catch {
    return '最近';
  }
}
