// The page's shared text pack state: the installed library (loaded once, saved through one path),
// the installed font families and the health of cached preview media. Module stores, so the style
// library's pack shelf and the My Packs dialog show one library.
import { inspectTextPackPreviewAsset, listSystemFontFamilies } from '../../../pages/ground/bridge/commands/titleCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { fileUrlForPath } from '../../../pages/ground/bridge/fileUrlForPath.ts';
import { builtInTextPacks } from '../../../pages/ui/textPacks/builtInTextPacks.ts';
import type { TextPack, TextPackPreviewAssetRef } from '../../../pages/ui/textPacks/textPack.ts';
import { emptyTextPackLibrary, loadTextPackLibrary, saveTextPackLibrary, type TextPackLibrary } from '../../../pages/ui/textPacks/textPackLibrary.ts';

type Listener = () => void;

function createStore<T>(initial: T) {
  let value = initial;
  const listeners = new Set<Listener>();
  return {
    get: () => value,
    set(next: T) {
      value = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener: Listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export interface LibraryState {
  readonly library: TextPackLibrary;
  readonly loading: boolean;
  /** The load's failure: while set, saves are refused so the unreadable file is never replaced. */
  readonly error: string | null;
  readonly loaded: boolean;
}

export const libraryStore = createStore<LibraryState>({ library: emptyTextPackLibrary(), loading: true, error: null, loaded: false });

export async function reloadTextPackLibrary(): Promise<void> {
  libraryStore.set({ ...libraryStore.get(), loading: true });
  try {
    const library = await loadTextPackLibrary();
    libraryStore.set({ library, loading: false, error: null, loaded: true });
  } catch (error) {
    libraryStore.set({ ...libraryStore.get(), loading: false, error: error instanceof Error ? error.message : String(error), loaded: false });
  }
}

let started = false;
export function ensureTextPackLibrary(): void {
  if (started) return;
  started = true;
  void reloadTextPackLibrary();
}

export async function replaceTextPackLibrary(next: TextPackLibrary): Promise<TextPackLibrary> {
  const state = libraryStore.get();
  if (!state.loaded) throw new Error(state.error ? `My Packs 尚未讀取成功，為保護原檔暫不儲存：${state.error}` : 'My Packs 還在讀取中，請稍後再試。');
  const saved = await saveTextPackLibrary(next);
  libraryStore.set({ library: saved, loading: false, error: null, loaded: true });
  return saved;
}

/** The packs offered everywhere: the built-in ones, then the installed ones. */
export function allTextPacks(library: TextPackLibrary): readonly TextPack[] {
  return [...builtInTextPacks(), ...library.packs];
}

export interface FontState {
  readonly families: readonly string[] | null;
  readonly status: 'loading' | 'ready' | 'unavailable' | 'error';
}

export const fontStore = createStore<FontState>({ families: null, status: 'loading' });

export async function reloadSystemFonts(): Promise<readonly string[] | null> {
  if (!isDesktopRuntime()) {
    fontStore.set({ families: null, status: 'unavailable' });
    return null;
  }
  fontStore.set({ families: fontStore.get().families, status: 'loading' });
  try {
    const families = await listSystemFontFamilies();
    fontStore.set({ families, status: 'ready' });
    return families;
  } catch {
    fontStore.set({ families: null, status: 'error' });
    return null;
  }
}

let fontsStarted = false;
export function ensureSystemFonts(): void {
  if (fontsStarted) return;
  fontsStarted = true;
  void reloadSystemFonts();
}

export interface AssetHealth {
  readonly status: 'none' | 'checking' | 'available' | 'missing' | 'invalid';
  readonly url: string | null;
  readonly issue: string | null;
}

const healthCache = new Map<string, Promise<AssetHealth>>();

export function previewAssetHealth(ref: TextPackPreviewAssetRef | undefined): Promise<AssetHealth> {
  if (!ref) return Promise.resolve({ status: 'none', url: null, issue: null });
  const key = `${ref.cacheKey}:${ref.updatedAt ?? ''}`;
  const cached = healthCache.get(key);
  if (cached) return cached;
  const checked = (async (): Promise<AssetHealth> => {
    if (!isDesktopRuntime()) return { status: 'invalid', url: null, issue: '瀏覽器預覽模式無法檢查 Text Pack 預覽素材。' };
    try {
      const answer = await inspectTextPackPreviewAsset(ref.cacheKey);
      const status = answer.status === 'available' || answer.status === 'missing' ? answer.status : 'invalid';
      const path = typeof answer.path === 'string' ? answer.path : null;
      return { status, url: status === 'available' && path ? fileUrlForPath(path) : null, issue: typeof answer.issue === 'string' ? answer.issue.trim() || null : null };
    } catch (error) {
      return { status: 'invalid', url: null, issue: error instanceof Error ? error.message : '無法檢查 Text Pack 預覽素材。' };
    }
  })();
  healthCache.set(key, checked);
  return checked;
}

export function invalidatePreviewAssetHealth(cacheKey: string): void {
  for (const key of [...healthCache.keys()]) if (key.startsWith(`${cacheKey}:`)) healthCache.delete(key);
}

const RECENT_KEY = 'korvel.text-packs.browser.v1';

/** Puts a pack at the front of the recently used list in browser storage. */
export function recordTextPackUsed(id: string, now = new Date()): void {
  if (id.trim() === '') return;
  try {
    const stored = JSON.parse(localStorage.getItem(RECENT_KEY) ?? '{}') as { favoriteIds?: unknown; recent?: unknown };
    const recent = Array.isArray(stored.recent) ? stored.recent.filter((entry: { id?: unknown }) => entry?.id !== id) : [];
    const favoriteIds = Array.isArray(stored.favoriteIds) ? stored.favoriteIds : [];
    localStorage.setItem(RECENT_KEY, JSON.stringify({ schemaVersion: 1, favoriteIds, recent: [{ id, usedAt: now.toISOString() }, ...recent].slice(0, 50) }));
  } catch {
    // Preferences are a convenience: a storage failure changes nothing else.
  }
}
