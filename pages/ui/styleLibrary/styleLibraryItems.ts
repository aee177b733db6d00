// The style library's list: every caption template, text style preset and text pack as one entry,
// with its source, category, search text and thumbnail; the search and the counts per source.
import type { TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import type { TextPack } from '../textPacks/textPack.ts';
import { styleThumbnail, type TextStylePreset } from '../textPresets/textPresets.ts';
import { captionCategoryLabel, type CaptionTemplate } from './captionTemplates.ts';
import { isCatalogueCategory, STYLE_CATEGORIES, UNKNOWN_CATEGORY_ID } from './styleCategories.ts';

export type StyleLibrarySource = 'caption' | 'builtin' | 'pack' | 'mine';

/** The sources in display order, with their labels. */
export const STYLE_LIBRARY_SOURCES: readonly { readonly id: StyleLibrarySource; readonly label: string }[] = [
  { id: 'caption', label: '字幕模板' },
  { id: 'builtin', label: '內建樣式' },
  { id: 'pack', label: '字卡包' },
  { id: 'mine', label: '我的樣式' },
];

export function styleLibrarySourceLabel(source: StyleLibrarySource): string {
  return STYLE_LIBRARY_SOURCES.find((entry) => entry.id === source)?.label ?? source;
}

/** The parts of a text style preset the library reads; every `TextStylePreset` is one. */
export type StyleLibraryPreset = Pick<TextStylePreset, 'presetId' | 'presetName' | 'style' | 'advancedText' | 'designCanvas' | 'recipe' | 'catalog'> & {
  readonly preview: Pick<TextStylePreset['preview'], 'sampleText' | 'summary'> & { readonly thumbnailSvg?: string };
};

interface ItemBase {
  readonly id: string;
  readonly name: string;
  readonly detail: string;
  readonly searchText: string;
  /** A data URL of the entry's thumbnail; empty for packs, whose card draws its own artwork. */
  readonly thumbnailSvg: string;
}

export type StyleLibraryItem =
  | (ItemBase & { readonly source: 'caption'; readonly template: CaptionTemplate })
  | (ItemBase & { readonly source: 'builtin' | 'mine'; readonly preset: StyleLibraryPreset })
  | (ItemBase & { readonly source: 'pack'; readonly pack: TextPack });

export type PresetStyleLibraryItem = Extract<StyleLibraryItem, { readonly preset: StyleLibraryPreset }>;

/** Built-in presets carry ids with this prefix; every other preset is the user's. */
export const BUILTIN_PRESET_PREFIX = 'korvel4k_';

const words = (...parts: readonly (string | undefined)[]): string => parts.map((part) => part ?? '').join(' ');

function captionItem(template: CaptionTemplate, categoryLabel: string, thumbnail: ThumbnailMaker): StyleLibraryItem {
  const highlight = captionHighlightColor(template.dynamicCaption);
  return {
    id: `caption:${template.id}`,
    source: 'caption',
    name: template.name,
    detail: categoryLabel,
    searchText: words(template.name, template.sampleText, categoryLabel, ...template.summary, '字幕', 'caption'),
    thumbnailSvg: thumbnail(template.style, template.sampleText || template.name, highlight ? { count: 2, color: highlight } : undefined),
    template,
  };
}

function captionHighlightColor(dynamicCaption: unknown): string | undefined {
  if (typeof dynamicCaption !== 'object' || dynamicCaption === null) return undefined;
  const color = (dynamicCaption as { readonly highlightColor?: unknown }).highlightColor;
  return typeof color === 'string' && color.trim() !== '' ? color : undefined;
}

function presetItem(preset: StyleLibraryPreset, thumbnail: ThumbnailMaker): StyleLibraryItem {
  const source = preset.presetId.startsWith(BUILTIN_PRESET_PREFIX) ? 'builtin' : 'mine';
  const summary = preset.preview.summary;
  const stored = preset.preview.thumbnailSvg;
  return {
    id: `${source}:${preset.presetId}`,
    source,
    name: preset.presetName,
    detail: summary[0] ?? '',
    searchText: words(preset.presetName, preset.preview.sampleText, ...summary),
    thumbnailSvg: stored !== undefined && stored !== '' ? stored : thumbnail(preset.style, preset.preview.sampleText || preset.presetName),
    preset,
  };
}

function packItem(pack: TextPack): StyleLibraryItem {
  return {
    id: `pack:${pack.id}`,
    source: 'pack',
    name: pack.name,
    detail: pack.collection ?? '',
    searchText: words(pack.name, pack.collection, ...pack.tags, ...pack.summary, '字卡', 'pack'),
    thumbnailSvg: '',
    pack,
  };
}

/** Draws an entry's thumbnail from a style and a sample text, with its first characters highlighted. */
export type ThumbnailMaker = (style: TextStyle, sampleText: string, highlight?: { readonly count: number; readonly color: string }) => string;

export interface StyleLibraryInputs {
  readonly captionTemplates: readonly CaptionTemplate[];
  readonly stylePresets: readonly StyleLibraryPreset[];
  readonly packs: readonly TextPack[];
  /** The category label of a caption entry; empty when absent. */
  readonly captionCategoryLabel?: (template: CaptionTemplate) => string;
}

/** The library's entries: caption templates in template order, then the presets in library order, then the packs. */
export function buildStyleLibraryItems(inputs: StyleLibraryInputs, thumbnail: ThumbnailMaker = styleLibraryThumbnail): StyleLibraryItem[] {
  const label = inputs.captionCategoryLabel ?? (() => '');
  return [
    ...inputs.captionTemplates.map((template) => captionItem(template, label(template), thumbnail)),
    ...inputs.stylePresets.map((preset) => presetItem(preset, thumbnail)),
    ...inputs.packs.map((pack) => packItem(pack)),
  ];
}

/** The caption entries' category label as this system names it. */
export const defaultCaptionCategoryLabel = (template: CaptionTemplate): string => captionCategoryLabel(template.category);

const STYLE_KEY_CATEGORIES: readonly (readonly [string, readonly string[]])[] = [
  ['legacy-subtitle', ['subtitle_stroke', 'subtitle_yellow_stroke', 'subtitle_teal_keyword', 'subtitle_black_box', 'subtitle_double_stroke']],
  ['legacy-label', ['tag_pill', 'tag_navy', 'tag_source', 'data_rank']],
  [
    'legacy-title',
    [
      'headline_white_teal',
      'headline_gradient',
      'title_electric_blue',
      'title_documentary_serif',
      'title_breaking_news',
      'title_note_yellow',
      'title_chapter_bar',
      'title_minimal_end',
    ],
  ],
  [
    'legacy-emphasis',
    [
      'keyword_yellow',
      'cta_box',
      'question_red',
      'emphasis_purple_question',
      'emphasis_warning',
      'emphasis_error_glow',
      'emphasis_success',
      'emphasis_blue_compare',
      'data_number',
      'data_gold',
      'flower_offset',
    ],
  ],
  ['legacy-scene', ['narration_box', 'quote_light', 'quote_warm_box']],
];

const POP_PREFIX_CATEGORIES: readonly (readonly [string, string])[] = [
  ['korvel4k_pop_variety_', 'legacy-variety'],
  ['korvel4k_pop_neon_', 'legacy-neon'],
  ['korvel4k_pop_label_', 'legacy-label'],
  ['korvel4k_pop_sub_', 'legacy-subtitle'],
];

function presetIdCategory(presetId: string): string | undefined {
  const scene = 'korvel4k_pop_scene_';
  if (presetId.startsWith(scene)) {
    const kind = presetId.slice(scene.length).split('_')[0];
    if (kind === 'impact' || kind === 'suspense') return 'legacy-variety';
    return kind === 'caption' ? 'legacy-subtitle' : 'legacy-scene';
  }
  const pop = POP_PREFIX_CATEGORIES.find(([prefix]) => presetId.startsWith(prefix));
  if (pop) return pop[1];
  const style = 'korvel4k_style_';
  if (!presetId.startsWith(style)) return undefined;
  const key = presetId.slice(style.length);
  return STYLE_KEY_CATEGORIES.find(([, keys]) => keys.includes(key))?.[0];
}

/** The category an entry is filed under, or none. */
export function styleLibraryItemCategory(item: StyleLibraryItem): string | undefined {
  switch (item.source) {
    case 'caption':
      return 'legacy-subtitle';
    case 'builtin':
    case 'mine': {
      const { catalog, presetId } = item.preset;
      if (catalog !== undefined) return typeof catalog.categoryId === 'string' ? catalog.categoryId : UNKNOWN_CATEGORY_ID;
      return presetIdCategory(presetId);
    }
    case 'pack': {
      const tags = new Set(item.pack.tags);
      return STYLE_CATEGORIES.find((category) => tags.has(category.id) || tags.has(category.label))?.id;
    }
  }
}

/** Shown under the visible categories: always without a category, else only when the category is known and visible. */
export function isStyleLibraryItemShown(item: StyleLibraryItem, visibleCategoryIds: readonly string[]): boolean {
  const category = styleLibraryItemCategory(item);
  return category === undefined || (isCatalogueCategory(category) && visibleCategoryIds.includes(category));
}

/** The entries shown under the visible categories, in order. */
export function filterByVisibleCategories<T extends StyleLibraryItem>(items: readonly T[], visibleCategoryIds: readonly string[]): T[] {
  return items.filter((item) => isStyleLibraryItemShown(item, visibleCategoryIds));
}

export type StyleLibraryTab = 'all' | 'recent' | 'favorite' | StyleLibrarySource;

export interface StyleLibraryFilterPrefs {
  readonly favoriteIds: readonly string[];
  readonly recentIds: readonly string[];
  readonly visibleCategoryIds?: readonly string[];
}

/** A search word or text as compared: lower case, without blanks and middle dots. */
export function normalizeSearchText(text: string): string {
  return text.toLocaleLowerCase().replace(/[\s·・]/gu, '');
}

/** The entries of a tab that hold every word of the query; the recent tab in the order they were used. */
export function filterStyleLibraryItems<T extends StyleLibraryItem>(items: readonly T[], tab: StyleLibraryTab, query: string, prefs: StyleLibraryFilterPrefs): T[] {
  const queryWords = query
    .split(/\s+/u)
    .map(normalizeSearchText)
    .filter((word) => word !== '');
  const favourites = new Set(prefs.favoriteIds);
  const kept = items.filter((item) => {
    if (prefs.visibleCategoryIds && !isStyleLibraryItemShown(item, prefs.visibleCategoryIds)) return false;
    if (tab === 'favorite' && !favourites.has(item.id)) return false;
    if (tab !== 'all' && tab !== 'recent' && tab !== 'favorite' && item.source !== tab) return false;
    if (queryWords.length === 0) return true;
    const haystack = normalizeSearchText(item.searchText);
    return queryWords.every((word) => haystack.includes(word));
  });
  if (tab !== 'recent') return kept;
  const place = new Map(prefs.recentIds.map((id, index) => [id, index]));
  return kept.filter((item) => place.has(item.id)).sort((a, b) => (place.get(a.id) ?? 0) - (place.get(b.id) ?? 0));
}

export type StyleLibraryCounts = Readonly<Record<StyleLibrarySource, number>>;

/** How many entries each source has. */
export function countStyleLibraryItems(items: readonly StyleLibraryItem[]): StyleLibraryCounts {
  const counts = { caption: 0, builtin: 0, pack: 0, mine: 0 };
  for (const item of items) counts[item.source] += 1;
  return counts;
}

/** The entry with that id, or none. */
export function findStyleLibraryItem<T extends StyleLibraryItem>(items: readonly T[], id: string | null | undefined): T | undefined {
  return id ? items.find((item) => item.id === id) : undefined;
}

/** Partial apply and the default caption style are offered for every source but packs. */
export function isPartialCapable(item: StyleLibraryItem): boolean {
  return item.source !== 'pack';
}

const MOST_CACHED_THUMBNAILS = 256;
const thumbnails = new Map<string, string>();

/** The preset thumbnail of a style and sample text, drawn once per look and kept for the next list. */
export function styleLibraryThumbnail(style: TextStyle, sampleText: string, highlight?: { readonly count: number; readonly color: string }): string {
  const key = JSON.stringify([style, sampleText, highlight ?? null]);
  const known = thumbnails.get(key);
  if (known !== undefined) return known;
  const drawn = styleThumbnail(style, sampleText, highlight);
  if (thumbnails.size >= MOST_CACHED_THUMBNAILS) thumbnails.delete(thumbnails.keys().next().value as string);
  thumbnails.set(key, drawn);
  return drawn;
}
