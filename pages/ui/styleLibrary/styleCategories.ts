// The style categories the library files its entries under: the catalogue (the categories the style
// sources declare, then the seven legacy ones), the set shown by default, and the label of an id.
import { TEXT_PACKS } from '../textCards/varietyPack.ts';

export interface StyleCategory {
  readonly id: string;
  readonly label: string;
}

/** A source of styles that may bring categories of its own and the ones it wants shown at first. */
export interface StyleCategorySource {
  readonly id: string;
  readonly name: string;
  readonly categories: readonly StyleCategory[];
  readonly defaultVisibleCategoryIds?: readonly string[];
}

export const LEGACY_STYLE_CATEGORIES: readonly StyleCategory[] = [
  { id: 'legacy-title', label: '標題' },
  { id: 'legacy-emphasis', label: '強調' },
  { id: 'legacy-variety', label: '綜藝' },
  { id: 'legacy-scene', label: '情境系列' },
  { id: 'legacy-neon', label: '霓虹' },
  { id: 'legacy-label', label: '標籤' },
  { id: 'legacy-subtitle', label: '字幕' },
];

/** The categories preferences saved before categories were tracked count as already shown. */
export const LEGACY_KNOWN_CATEGORY_IDS: readonly string[] = ['legacy-scene', 'legacy-variety', 'legacy-neon', 'legacy-label', 'legacy-subtitle', 'legacy-other'];

/** The category id of presets filed under a catalogue whose category id is not a text. */
export const UNKNOWN_CATEGORY_ID = 'unknown-category';

/** The catalogue: every source's categories in source order, then the legacy ones; an id given twice stops it. */
export function buildStyleCategoryCatalog(sources: readonly StyleCategorySource[]): readonly StyleCategory[] {
  const catalogue = [...sources.flatMap((source) => source.categories), ...LEGACY_STYLE_CATEGORIES];
  const seen = new Set<string>();
  for (const category of catalogue) {
    if (seen.has(category.id)) throw new Error('樣式分類ID重複');
    seen.add(category.id);
  }
  return catalogue;
}

/** The ids shown before the user chooses: the sources' default lists (catalogue ids only) when any has one, else all. */
export function defaultVisibleCategoryIds(catalogue: readonly StyleCategory[], sources: readonly StyleCategorySource[]): readonly string[] {
  const lists = sources.flatMap((source) => (source.defaultVisibleCategoryIds ? [source.defaultVisibleCategoryIds] : []));
  if (lists.length === 0) return catalogue.map((category) => category.id);
  const wanted = new Set(lists.flat());
  return catalogue.filter((category) => wanted.has(category.id)).map((category) => category.id);
}

/** The style sources of this system: the built-in text packs of presets. */
export const STYLE_CATEGORY_SOURCES: readonly StyleCategorySource[] = TEXT_PACKS.map((pack) => ({
  id: pack.id,
  name: pack.name,
  categories: pack.categories.map((id) => ({ id, label: id })),
}));

/** The catalogue of this system, built once at load. */
export const STYLE_CATEGORIES: readonly StyleCategory[] = buildStyleCategoryCatalog(STYLE_CATEGORY_SOURCES);

export const DEFAULT_VISIBLE_CATEGORY_IDS: readonly string[] = defaultVisibleCategoryIds(STYLE_CATEGORIES, STYLE_CATEGORY_SOURCES);

const CATALOGUE_IDS: ReadonlySet<string> = new Set(STYLE_CATEGORIES.map((category) => category.id));

export function isCatalogueCategory(id: string): boolean {
  return CATALOGUE_IDS.has(id);
}

/** The label of a category id: its catalogue label, else the id itself. */
export function styleCategoryLabel(id: string): string {
  return STYLE_CATEGORIES.find((category) => category.id === id)?.label ?? id;
}
