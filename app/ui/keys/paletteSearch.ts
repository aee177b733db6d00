// The command palette's entries and search over the in-page menu model.
import type { EditorMenu, EditorMenuItem } from './menuModel.ts';
import { MENU_GROUP_ZH } from './menuModel.ts';
import { platformShortcutText } from '../../../pages/ground/keys/keyTable.ts';

export interface PaletteEntry {
  readonly id: string;
  readonly group: string;
  readonly groupZh: string;
  readonly label: string;
  readonly labelZh: string;
  readonly shortcut: string;
  /** The shortcut in symbols ("⇧⌘S"). */
  readonly displayShortcut: string;
  readonly disabled: boolean;
  readonly danger: boolean;
  readonly item: EditorMenuItem;
}

/** "Shift+Cmd+S" → "⇧⌘S", "Delete" → "⌫", arrows and Esc likewise, in that order. */
export function displayShortcut(shortcut: string): string {
  let text = shortcut
    .replace(/Shift\+/g, '⇧')
    .replace(/Cmd\+/g, '⌘')
    .replace(/Alt\+/g, '⌥')
    .replace(/Ctrl\+/g, '⌃');
  for (const [word, symbol] of [
    ['Delete', '⌫'],
    ['Up', '↑'],
    ['Down', '↓'],
    ['Left', '←'],
    ['Right', '→'],
    ['Esc', 'esc'],
  ] as const) {
    text = text.replace(new RegExp(`\\b${word}\\b`, 'g'), symbol);
  }
  return text;
}

export function paletteEntries(menus: readonly EditorMenu[]): readonly PaletteEntry[] {
  return menus.flatMap((menu) =>
    menu.groups.flatMap((group, groupIndex) =>
      group.map((item, itemIndex) => ({
        id: [menu.label, groupIndex, itemIndex, item.label].join(':'),
        group: menu.label,
        groupZh: MENU_GROUP_ZH[menu.label] ?? menu.label,
        label: item.label,
        labelZh: item.zhLabel ?? item.label,
        shortcut: item.shortcut ?? '',
        displayShortcut: displayShortcut(item.shortcut ?? ''),
        disabled: item.disabled,
        danger: item.danger === true,
        item,
      })),
    ),
  );
}

const squash = (text: string): string => text.toLowerCase().replace(/\s+/g, '');

/** Entries matching every token of the query, best first (ties in menu order); all in order for an empty query. */
export function searchPalette(entries: readonly PaletteEntry[], query: string): readonly PaletteEntry[] {
  const tokens = query.split(/\s+/).map(squash).filter(Boolean);
  if (tokens.length === 0) return entries;
  const scored: { entry: PaletteEntry; score: number; order: number }[] = [];
  entries.forEach((entry, order) => {
    const labels = [squash(entry.labelZh), squash(entry.label)];
    const texts = [
      ...labels,
      squash(entry.groupZh),
      squash(entry.group),
      squash(entry.shortcut),
      squash(entry.displayShortcut),
      squash(platformShortcutText(entry.displayShortcut)),
    ];
    let score = 0;
    for (const token of tokens) {
      if (!texts.some((text) => text.includes(token))) return;
      score += labels.some((text) => text.startsWith(token)) ? 3 : labels.some((text) => text.includes(token)) ? 2 : 1;
    }
    if (entry.disabled) score -= 10;
    scored.push({ entry, score, order });
  });
  return scored.sort((a, b) => b.score - a.score || a.order - b.order).map(({ entry }) => entry);
}
