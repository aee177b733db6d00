// What the style library panel shows for its inputs: which clips a click puts an entry on, the
// target buttons, the filter and category tabs with their counts, the entries and their sections,
// the card titles, the apply mode a card uses, and where its menu opens. Pure: the panel draws these.
import { resolveApplyScope, type StyleApplyMode, type StyleApplyScope } from '../../../../pages/ui/styleLibrary/styleApplyScope.ts';
import { styleCategoryLabel } from '../../../../pages/ui/styleLibrary/styleCategories.ts';
import {
  countStyleLibraryItems,
  filterByVisibleCategories,
  filterStyleLibraryItems,
  isPartialCapable,
  STYLE_LIBRARY_SOURCES,
  styleLibraryItemCategory,
  type StyleLibraryItem,
  type StyleLibrarySource,
  type StyleLibraryTab,
} from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import type { StyleLibraryTargets } from '../../../../pages/ui/styleLibrary/styleLibraryTargets.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';

export type TargetKind = 'selection' | 'group' | 'track';

/** The kind that is really in force: a group of one and an empty track fall back to the selection. */
export function effectiveTargetKind(kind: TargetKind, targets: StyleLibraryTargets): TargetKind {
  if (kind === 'group' && targets.group.length > 1) return 'group';
  if (kind === 'track' && targets.track.length > 0) return 'track';
  return 'selection';
}

/** The clip ids a click applies to. */
export function activeTargetIds(kind: TargetKind, targets: StyleLibraryTargets): readonly string[] {
  const effective = effectiveTargetKind(kind, targets);
  return effective === 'group' ? targets.group : effective === 'track' ? targets.track : targets.selection;
}

export interface TargetButton {
  readonly kind: TargetKind;
  readonly label: string;
  readonly title?: string;
  readonly disabled: boolean;
}

/** The three buttons of 套用到. */
export function targetButtons(targets: StyleLibraryTargets): readonly TargetButton[] {
  const { selection, group, track } = targets;
  return [
    { kind: 'selection', label: selection.length > 0 ? `選取的 ${selection.length} 段` : '未選取', disabled: selection.length === 0 },
    { kind: 'group', label: `同組 ${group.length > 1 ? `${group.length} 段` : '—'}`, title: '同一份 SRT／聽打產生的字幕', disabled: group.length <= 1 },
    { kind: 'track', label: `整條 ${targets.trackLabel !== '' ? targets.trackLabel : '軌'}`, title: '這條軌道上所有文字', disabled: track.length === 0 },
  ];
}

export interface LibraryPrefsView {
  readonly favoriteIds: readonly string[];
  readonly recentIds: readonly string[];
  readonly visibleCategoryIds: readonly string[];
  readonly defaultCaptionItemId: string | null;
}

export interface FilterTab {
  readonly id: StyleLibraryTab;
  readonly label: string;
}

/**
 * The filter tabs over the entries of the shown categories: 全部 with its count, 最近用過, ★ 最愛 and
 * one per source; a tab with nothing in it is left out unless it is the active one.
 */
export function filterTabs(shown: readonly StyleLibraryItem[], prefs: LibraryPrefsView, active: StyleLibraryTab): readonly FilterTab[] {
  const counts = countStyleLibraryItems(shown);
  const recent = new Set(prefs.recentIds);
  const favourites = new Set(prefs.favoriteIds);
  const tabs: (FilterTab & { readonly count: number })[] = [
    { id: 'all', label: `全部 ${shown.length}`, count: shown.length },
    { id: 'recent', label: '最近用過', count: shown.filter((item) => recent.has(item.id)).length },
    { id: 'favorite', label: '★ 最愛', count: shown.filter((item) => favourites.has(item.id)).length },
    ...STYLE_LIBRARY_SOURCES.map((source) => ({ id: source.id, label: source.label, count: counts[source.id] })),
  ];
  return tabs.filter((tab) => tab.id === 'all' || tab.id === active || tab.count > 0).map(({ id, label }) => ({ id, label }));
}

export interface CategoryTab {
  readonly id: string;
  readonly label: string;
}

/** One tab per visible category that holds at least one shown entry, in the order of the visible list. */
export function categoryTabs(shown: readonly StyleLibraryItem[], visibleCategoryIds: readonly string[]): readonly CategoryTab[] {
  const used = new Set(shown.map(styleLibraryItemCategory));
  return visibleCategoryIds.filter((id) => used.has(id)).map((id) => ({ id, label: styleCategoryLabel(id) }));
}

export interface ShownEntries {
  /** The entries of the shown categories, before the tab, query and category tab. */
  readonly shown: readonly StyleLibraryItem[];
  readonly categories: readonly CategoryTab[];
  /** The chosen category tab while it is still listed; none otherwise. */
  readonly category: string | null;
  readonly entries: readonly StyleLibraryItem[];
}

/** The entries the panel lists for its tab, query and category tab. */
export function shownEntries(items: readonly StyleLibraryItem[], prefs: LibraryPrefsView, tab: StyleLibraryTab, query: string, category: string | null): ShownEntries {
  const shown = filterByVisibleCategories(items, prefs.visibleCategoryIds);
  const categories = categoryTabs(shown, prefs.visibleCategoryIds);
  const chosen = category !== null && categories.some((entry) => entry.id === category) ? category : null;
  const filtered = filterStyleLibraryItems(shown, tab, query, { favoriteIds: prefs.favoriteIds, recentIds: prefs.recentIds });
  const entries = chosen === null ? filtered : filtered.filter((item) => styleLibraryItemCategory(item) === chosen);
  return { shown, categories, category: chosen, entries };
}

export interface CardSection {
  readonly source: StyleLibrarySource;
  readonly label: string;
  readonly items: readonly StyleLibraryItem[];
}

/** The entries grouped by source, in source order; sources without entries have no section. */
export function cardSections(entries: readonly StyleLibraryItem[]): readonly CardSection[] {
  return STYLE_LIBRARY_SOURCES.map((source) => ({ source: source.id, label: source.label, items: entries.filter((item) => item.source === source.id) })).filter(
    (section) => section.items.length > 0,
  );
}

/** The cards are grouped in sections only on the 全部 tab with no query. */
export function groupsBySource(tab: StyleLibraryTab, query: string): boolean {
  return tab === 'all' && query.trim() === '';
}

/** What the list says when it has no card. */
export function emptyListMessage(tab: StyleLibraryTab): string {
  if (tab === 'favorite') return '還沒有最愛：按卡片右上角的 ☆ 加入。';
  if (tab === 'recent') return '還沒有用過任何樣式。';
  return '找不到符合的樣式。';
}

/** The main button's title of a card. */
export function cardTitle(item: StyleLibraryItem, options: { readonly draggable: boolean; readonly hasTargets: boolean }): string {
  const drag = options.draggable ? '拖到時間軸新增字幕。 ' : '';
  if (!options.hasTargets) return `${drag}${item.name}：先選一段文字再套用`;
  return item.source === 'pack' ? `${drag}${item.name}：點一下套用（會先顯示預覽確認）` : shortcutText(`${drag}${item.name}：點一下套用，⌥點一下只套部分屬性`);
}

/** The mode a click applies an entry with: packs whole, everything else the stored apply mode. */
export function defaultApplyMode(item: StyleLibraryItem, scope: StyleApplyScope): StyleApplyMode {
  return isPartialCapable(item) ? resolveApplyScope(scope) : { kind: 'whole' };
}

/** The context menu's clamp box: 248 px wide, 240 px high, 420 px with the partial list open. */
export const MENU_BOX = { width: 248, height: 240, partialHeight: 420 } as const;
const MENU_MARGIN = 8;

/** Where the menu opens: at the pointer, kept 8 px inside the window with its clamp box. */
export function menuPosition(x: number, y: number, partialOpen: boolean, window: { readonly width: number; readonly height: number }): { x: number; y: number } {
  const height = partialOpen ? MENU_BOX.partialHeight : MENU_BOX.height;
  return {
    x: Math.max(MENU_MARGIN, Math.min(x, window.width - MENU_BOX.width - MENU_MARGIN)),
    y: Math.max(MENU_MARGIN, Math.min(y, window.height - height - MENU_MARGIN)),
  };
}

// The apply-mode control's labels and checklist live with the apply scope, below every panel that shows them.
export { attributeLabel, customSummary, toggledAttributes } from '../../../../pages/ui/styleLibrary/styleApplyScope.ts';
