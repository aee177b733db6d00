// The default caption style as the settings dialog and the panel name it: the entry the preferences
// point at, its name (or the note that the project lacks it) and whether its category is hidden.
import { findStyleLibraryItem, isStyleLibraryItemShown, type StyleLibraryItem } from './styleLibraryItems.ts';

export const DEFAULT_CAPTION_MISSING_NAME = '原指定保留，目前專案未收錄此樣式';
export const DEFAULT_CAPTION_HIDDEN_NOTE = '（分類目前隱藏；匯入字幕仍沿用原指定）';

/** The default caption entry among the items, or none (not set, or not in this project). */
export function defaultCaptionItem<T extends StyleLibraryItem>(items: readonly T[], defaultCaptionItemId: string | null): T | undefined {
  return findStyleLibraryItem(items, defaultCaptionItemId);
}

/** The default caption entry's name; the missing note when the project lacks it; null when none is set. */
export function defaultCaptionItemName(items: readonly StyleLibraryItem[], defaultCaptionItemId: string | null): string | null {
  if (defaultCaptionItemId === null) return null;
  return defaultCaptionItem(items, defaultCaptionItemId)?.name ?? DEFAULT_CAPTION_MISSING_NAME;
}

/** Whether the default caption entry exists but its category is not shown. */
export function isDefaultCaptionCategoryHidden(items: readonly StyleLibraryItem[], defaultCaptionItemId: string | null, visibleCategoryIds: readonly string[]): boolean {
  const item = defaultCaptionItem(items, defaultCaptionItemId);
  return item !== undefined && !isStyleLibraryItemShown(item, visibleCategoryIds);
}

/** The settings line: "預設字幕：" and the name, with the hidden note when its category is hidden; null when none is set. */
export function defaultCaptionSettingsLine(
  items: readonly StyleLibraryItem[],
  defaultCaptionItemId: string | null,
  visibleCategoryIds: readonly string[],
): string | null {
  const name = defaultCaptionItemName(items, defaultCaptionItemId);
  if (name === null) return null;
  return `預設字幕：${name}${isDefaultCaptionCategoryHidden(items, defaultCaptionItemId, visibleCategoryIds) ? DEFAULT_CAPTION_HIDDEN_NOTE : ''}`;
}
