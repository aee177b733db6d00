// The user's style library preferences (favourites, recently used, default caption style, partial
// groups, visible and known categories): one record in browser storage shared by every window, kept
// in step between windows by the storage event and the application event, and a store per page.
import { emitEvent, listenEvent } from '../../ground/bridge/desktopEvents.ts';
import { isDesktopRuntime } from '../../ground/bridge/desktopRuntime.ts';
import { readStoredJson, writeStoredJson } from '../../ground/storage/storage.ts';
import { deepEqual, isRecord } from '../../../project/ui/model/records.ts';
import { styleApplyGroups, type StyleApplyAttribute } from '../textCards/graphicLayers.ts';
import { DEFAULT_VISIBLE_CATEGORY_IDS, LEGACY_KNOWN_CATEGORY_IDS, STYLE_CATEGORIES } from './styleCategories.ts';

export const STYLE_LIBRARY_PREFS_KEY = 'korvel-style-library-prefs-v1';
export const STYLE_LIBRARY_PREFS_EVENT = 'korvel-style-library-preferences';

export interface StyleLibraryPrefs {
  readonly schemaVersion: 1;
  readonly favoriteIds: readonly string[];
  readonly recentIds: readonly string[];
  readonly defaultCaptionItemId: string | null;
  readonly partialAttributes: readonly StyleApplyAttribute[];
  readonly visibleCategoryIds: readonly string[];
  readonly knownCategoryIds: readonly string[];
}

export const MOST_FAVORITES = 500;
export const MOST_RECENT = 12;
const MOST_CATEGORY_IDS = 128;
const MOST_PARTIAL = 25;

export const DEFAULT_PARTIAL_ATTRIBUTES: readonly StyleApplyAttribute[] = ['fontFamily', 'fontSize', 'fontWeight', 'color', 'strokes', 'glow', 'shadow'];

const ATTRIBUTE_IDS: ReadonlySet<string> = new Set(styleApplyGroups().map((group) => group.key));
const CATALOGUE_IDS: readonly string[] = STYLE_CATEGORIES.map((category) => category.id);

const PREF_FIELDS = ['schemaVersion', 'favoriteIds', 'recentIds', 'defaultCaptionItemId', 'partialAttributes', 'visibleCategoryIds', 'knownCategoryIds'] as const;
type PrefField = (typeof PREF_FIELDS)[number];

export function defaultStyleLibraryPrefs(): StyleLibraryPrefs {
  return {
    schemaVersion: 1,
    favoriteIds: [],
    recentIds: [],
    defaultCaptionItemId: null,
    partialAttributes: [...DEFAULT_PARTIAL_ATTRIBUTES],
    visibleCategoryIds: [...DEFAULT_VISIBLE_CATEGORY_IDS],
    knownCategoryIds: [...CATALOGUE_IDS],
  };
}

/** The first `most` distinct texts that are not blank, in order; nothing when the value is not a list. */
function idList(value: unknown, most: number): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const kept: string[] = [];
  for (const entry of value) {
    if (kept.length >= most) break;
    if (typeof entry === 'string' && entry.trim() !== '' && !kept.includes(entry)) kept.push(entry);
  }
  return kept;
}

/** Any stored value as a preferences record; categories added since the record was written are revealed. */
export function normalizeStyleLibraryPrefs(value: unknown): StyleLibraryPrefs {
  if (!isRecord(value)) return defaultStyleLibraryPrefs();
  const defaults = defaultStyleLibraryPrefs();
  const partial = idList(value.partialAttributes, MOST_PARTIAL)?.filter((id): id is StyleApplyAttribute => ATTRIBUTE_IDS.has(id));
  const visible = idList(value.visibleCategoryIds, MOST_CATEGORY_IDS) ?? [...defaults.visibleCategoryIds];
  const known = idList(value.knownCategoryIds, MOST_CATEGORY_IDS) ?? [...(value.knownCategoryIds === undefined ? LEGACY_KNOWN_CATEGORY_IDS : defaults.knownCategoryIds)];
  const defaultId = typeof value.defaultCaptionItemId === 'string' && value.defaultCaptionItemId.trim() !== '' ? value.defaultCaptionItemId : null;
  if (visible.length > 0) {
    for (const id of CATALOGUE_IDS) if (!known.includes(id) && !visible.includes(id)) visible.push(id);
  }
  for (const id of CATALOGUE_IDS) if (!known.includes(id)) known.push(id);
  return {
    schemaVersion: 1,
    favoriteIds: idList(value.favoriteIds, MOST_FAVORITES) ?? defaults.favoriteIds,
    recentIds: idList(value.recentIds, MOST_RECENT) ?? defaults.recentIds,
    defaultCaptionItemId: defaultId,
    partialAttributes: partial ?? defaults.partialAttributes,
    visibleCategoryIds: visible.slice(0, MOST_CATEGORY_IDS),
    knownCategoryIds: known.slice(0, MOST_CATEGORY_IDS),
  };
}

/** The fields whose values differ between two records, with the values of `next`. */
export function changedPrefFields(before: StyleLibraryPrefs, next: StyleLibraryPrefs): Partial<Record<PrefField, unknown>> {
  const changes: Partial<Record<PrefField, unknown>> = {};
  for (const field of PREF_FIELDS) if (!deepEqual(before[field], next[field])) changes[field] = next[field];
  return changes;
}

/** A received payload as a record: field changes over the cached record, or a whole record. */
export function receivedStyleLibraryPrefs(cached: StyleLibraryPrefs, payload: unknown): StyleLibraryPrefs {
  if (isRecord(payload) && payload.kind === 'fields-v1' && isRecord(payload.changes)) {
    const merged: Record<string, unknown> = { ...cached };
    for (const field of PREF_FIELDS) if (Object.hasOwn(payload.changes, field)) merged[field] = payload.changes[field];
    return normalizeStyleLibraryPrefs(merged);
  }
  return normalizeStyleLibraryPrefs(payload ?? null);
}

/** What the store reaches outside itself; the page's real ones unless a test gives others. */
export interface StyleLibraryPrefsEnvironment {
  /** The stored record; undefined when missing or unparsable. */
  readonly read: () => unknown;
  /** Whether the stored text parses (a parse failure keeps the cached record). */
  readonly readable: () => boolean;
  readonly write: (record: StyleLibraryPrefs) => void;
  readonly isDesktop: () => boolean;
  /** Sends the application event to every window; failures are the caller's to ignore. */
  readonly send: (payload: unknown) => Promise<void> | void;
  /** Listens to the application event; answers the function that stops it. */
  readonly listenDesktop: (handler: (payload: unknown) => void) => Promise<() => void>;
  /** Listens to storage changes of the record's key made by other windows (null value: removed). */
  readonly listenStorage: (handler: (value: unknown) => void) => () => void;
}

export interface StyleLibraryPrefsStore {
  /** The current record; a new object after every change, so components compare it by identity. */
  readonly snapshot: () => StyleLibraryPrefs;
  readonly subscribe: (listener: () => void) => () => void;
  readonly recordUsed: (id: string) => void;
  readonly toggleFavorite: (id: string) => void;
  readonly setDefaultCaptionItem: (id: string | null) => void;
  readonly setPartialAttributes: (list: readonly StyleApplyAttribute[]) => void;
  readonly setVisibleCategoryIds: (list: readonly string[]) => void;
}

export function createStyleLibraryPrefsStore(environment: StyleLibraryPrefsEnvironment): StyleLibraryPrefsStore {
  let cached: StyleLibraryPrefs | undefined;
  const listeners = new Set<() => void>();
  let stopReceiving: (() => void) | undefined;

  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  const fromStorage = (fallback: StyleLibraryPrefs | undefined): StyleLibraryPrefs => {
    if (!environment.readable()) return fallback ?? defaultStyleLibraryPrefs();
    return normalizeStyleLibraryPrefs(environment.read());
  };
  const snapshot = (): StyleLibraryPrefs => (cached ??= fromStorage(undefined));

  const change = (operation: (record: StyleLibraryPrefs) => unknown): void => {
    const read = fromStorage(snapshot());
    const next = normalizeStyleLibraryPrefs(operation(read));
    const changes = changedPrefFields(read, next);
    cached = deepEqual(cached, next) ? cached : next;
    environment.write(next);
    tell();
    if (Object.keys(changes).length === 0 || !environment.isDesktop()) return;
    try {
      Promise.resolve(environment.send({ kind: 'fields-v1', changes })).catch(() => undefined);
    } catch {
      // Another window learns of the change when it next reads the record.
    }
  };

  const receive = (payload: unknown): void => {
    const current = snapshot();
    const next = receivedStyleLibraryPrefs(current, payload);
    if (deepEqual(current, next)) return;
    cached = next;
    environment.write(next);
    tell();
  };

  const startReceiving = (): (() => void) => {
    const stopStorage = environment.listenStorage(receive);
    let stopped = false;
    let stopDesktop: (() => void) | undefined;
    if (environment.isDesktop()) {
      environment.listenDesktop(receive).then(
        (stop) => {
          if (stopped) stop();
          else stopDesktop = stop;
        },
        () => undefined,
      );
    }
    return () => {
      stopped = true;
      stopStorage();
      stopDesktop?.();
    };
  };

  return {
    snapshot,
    subscribe(listener) {
      listeners.add(listener);
      if (listeners.size === 1) stopReceiving = startReceiving();
      return () => {
        if (!listeners.delete(listener) || listeners.size > 0) return;
        stopReceiving?.();
        stopReceiving = undefined;
      };
    },
    recordUsed: (id) => change((record) => ({ ...record, recentIds: [id, ...record.recentIds.filter((entry) => entry !== id)].slice(0, MOST_RECENT) })),
    toggleFavorite: (id) =>
      change((record) => ({
        ...record,
        favoriteIds: record.favoriteIds.includes(id) ? record.favoriteIds.filter((entry) => entry !== id) : [...record.favoriteIds, id],
      })),
    setDefaultCaptionItem: (id) => change((record) => ({ ...record, defaultCaptionItemId: id })),
    setPartialAttributes: (list) => change((record) => ({ ...record, partialAttributes: [...list] })),
    setVisibleCategoryIds: (list) => change((record) => ({ ...record, visibleCategoryIds: [...list] })),
  };
}

/** Whether the stored text of the key parses as JSON (a missing key counts as readable). */
function storedTextParses(key: string): boolean {
  try {
    const text = globalThis.localStorage?.getItem(key);
    if (text == null) return true;
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

function parsedOrUndefined(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** The page's browser storage, storage events and the desktop shell's application event. */
export const pageStyleLibraryPrefsEnvironment: StyleLibraryPrefsEnvironment = {
  read: () => readStoredJson(STYLE_LIBRARY_PREFS_KEY),
  readable: () => storedTextParses(STYLE_LIBRARY_PREFS_KEY),
  write: (record) => writeStoredJson(STYLE_LIBRARY_PREFS_KEY, record),
  isDesktop: () => isDesktopRuntime(),
  send: (payload) => emitEvent(STYLE_LIBRARY_PREFS_EVENT, payload),
  listenDesktop: async (handler) => {
    const stop = await listenEvent(STYLE_LIBRARY_PREFS_EVENT, handler);
    return () => void stop();
  },
  listenStorage: (handler) => {
    if (typeof window === 'undefined') return () => undefined;
    const onStorage = (event: StorageEvent) => {
      if (event.key !== null && event.key !== STYLE_LIBRARY_PREFS_KEY) return;
      handler(parsedOrUndefined(event.newValue));
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  },
};

/** The page's one preferences store, shared by every component of the page. */
export const styleLibraryPrefs: StyleLibraryPrefsStore = createStyleLibraryPrefsStore(pageStyleLibraryPrefsEnvironment);

/** The visible category ids of the page's preferences (the settings dialog's 字幕樣式分類). */
export function visibleCategoryIds(): readonly string[] {
  return styleLibraryPrefs.snapshot().visibleCategoryIds;
}

/** Replaces the visible category ids of the page's preferences. */
export function setVisibleCategoryIds(list: readonly string[]): void {
  styleLibraryPrefs.setVisibleCategoryIds(list);
}
