// The stored apply mode of the style library (只換外觀, 外觀＋字形, 外觀＋文字替換, 自訂) and the
// apply mode each resolves to. One record in browser storage, read once per page.
import { readStoredJson, writeStoredJson } from '../../ground/storage/storage.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { LOOK_GROUPS, styleApplyGroups, type StyleApplyAttribute } from '../textCards/graphicLayers.ts';

export const STYLE_APPLY_SCOPE_KEY = 'korvel-style-apply-scope-v1';

/** How an entry is put on clips: whole, or only some groups, optionally replacing the text by the sample. */
export type StyleApplyMode = { readonly kind: 'whole' } | { readonly kind: 'partial'; readonly attributes: readonly StyleApplyAttribute[]; readonly replaceText?: true };

export type StyleApplyScopeMode = 'look' | 'lookFont' | 'lookText' | 'custom';

export interface StyleApplyScope {
  readonly mode: StyleApplyScopeMode;
  readonly custom: readonly StyleApplyAttribute[];
  readonly customReplaceText?: true;
}

export interface StyleApplyScopeChoice {
  readonly mode: StyleApplyScopeMode;
  readonly label: string;
  readonly title: string;
  /** The note under the buttons while the mode is on; none for custom. */
  readonly note?: string;
}

export const STYLE_APPLY_SCOPE_CHOICES: readonly StyleApplyScopeChoice[] = [
  {
    mode: 'look',
    label: '只換外觀',
    title: '換顏色、字邊、陰影、發光、底框、立體；字型、大小、粗細、對齊、字距、位置都保留',
    note: '保留字型、大小、位置、原動畫與音效，只換主文字顏色和效果。',
  },
  {
    mode: 'lookFont',
    label: '外觀＋字形',
    title: '換外觀，並一起換字型和粗細；字體大小、對齊、字距、位置都保留',
    note: '除了外觀，字型和粗細也換成樣式的；大小、位置、原動畫與音效照舊。',
  },
  {
    mode: 'lookText',
    label: '外觀＋文字替換',
    title: '換外觀、字型和粗細，並把原本的字一起換成樣式卡上的範例字（例如「文字」→「太扯了吧！」）；字體大小、位置保留；可用 ⌘Z 復原',
    note: '外觀、字型、粗細，連原本的字也換成樣式卡上的範例字；大小、位置照舊。字卡包不換字。',
  },
  { mode: 'custom', label: '自訂', title: '自己勾要換哪幾項' },
];

const CANONICAL: readonly StyleApplyAttribute[] = styleApplyGroups().map((group) => group.key);

/** Known group ids of a list in canonical order; stored order, repeats and unknown ids are dropped. */
export function canonicalAttributes(list: readonly unknown[]): StyleApplyAttribute[] {
  return CANONICAL.filter((id) => list.includes(id));
}

export function defaultStyleApplyScope(): StyleApplyScope {
  return { mode: 'look', custom: [...LOOK_GROUPS] };
}

export function normalizeStyleApplyScope(value: unknown): StyleApplyScope {
  if (!isRecord(value)) return defaultStyleApplyScope();
  const mode = STYLE_APPLY_SCOPE_CHOICES.some((choice) => choice.mode === value.mode) ? (value.mode as StyleApplyScopeMode) : 'look';
  const custom = Array.isArray(value.custom) ? canonicalAttributes(value.custom) : [...LOOK_GROUPS];
  return { mode, custom, ...(value.customReplaceText === true ? { customReplaceText: true as const } : {}) };
}

/** The apply mode a stored scope stands for. */
export function resolveApplyScope(scope: StyleApplyScope): StyleApplyMode {
  const lookFont = canonicalAttributes([...LOOK_GROUPS, 'fontFamily', 'fontWeight']);
  switch (scope.mode) {
    case 'look':
      return { kind: 'partial', attributes: [...LOOK_GROUPS] };
    case 'lookFont':
      return { kind: 'partial', attributes: lookFont };
    case 'lookText':
      return { kind: 'partial', attributes: lookFont, replaceText: true };
    case 'custom':
      return {
        kind: 'partial',
        attributes: scope.custom.length > 0 ? [...scope.custom] : [...LOOK_GROUPS],
        ...(scope.customReplaceText === true ? { replaceText: true as const } : {}),
      };
  }
}

export interface StyleApplyScopeStore {
  readonly snapshot: () => StyleApplyScope;
  readonly write: (scope: StyleApplyScope) => void;
  readonly subscribe: (listener: () => void) => () => void;
}

/** A scope store over a storage of its own; other windows see a write when they next load it. */
export function createStyleApplyScopeStore(storage: { readonly read: () => unknown; readonly write: (value: StyleApplyScope) => void }): StyleApplyScopeStore {
  let cached: StyleApplyScope | undefined;
  const listeners = new Set<() => void>();
  return {
    snapshot: () => (cached ??= normalizeStyleApplyScope(storage.read())),
    write(scope) {
      cached = normalizeStyleApplyScope(scope);
      storage.write(cached);
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/** The page's apply-scope store. */
export const styleApplyScope: StyleApplyScopeStore = createStyleApplyScopeStore({
  read: () => readStoredJson(STYLE_APPLY_SCOPE_KEY),
  write: (value) => writeStoredJson(STYLE_APPLY_SCOPE_KEY, value),
});

const GROUP_LABELS: ReadonlyMap<StyleApplyAttribute, string> = new Map(styleApplyGroups().map((group) => [group.key, group.label]));

/** The label of a partial-apply group. */
export function attributeLabel(attribute: StyleApplyAttribute): string {
  return GROUP_LABELS.get(attribute) ?? attribute;
}

/** The collapsed custom mode's summary: the chosen groups and 文字替換, or that nothing is chosen. */
export function customSummary(scope: StyleApplyScope): string {
  const parts = [...scope.custom.map(attributeLabel), ...(scope.customReplaceText === true ? ['文字替換'] : [])];
  return parts.length > 0 ? parts.join('、') : '還沒勾（當作只換外觀）';
}

/** A partial group list after one box is ticked or cleared, in canonical order. */
export function toggledAttributes(list: readonly StyleApplyAttribute[], attribute: StyleApplyAttribute, on: boolean): StyleApplyAttribute[] {
  const wanted = new Set(list);
  if (on) wanted.add(attribute);
  else wanted.delete(attribute);
  return styleApplyGroups()
    .map((group) => group.key)
    .filter((key) => wanted.has(key));
}
