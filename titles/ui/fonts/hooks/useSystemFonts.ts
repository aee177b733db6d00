// The installed fonts for the pickers: the families (normalised, with a loading status), the face
// list (fetched once per page and shared), and the favourite values with their toggle.
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { listSystemFontFaces, listSystemFontFamilies } from '../../../../pages/ground/bridge/commands/titleCommands.ts';
import { readStoredJson, writeStoredJson } from '../../../../pages/ground/storage/storage.ts';
import { normalizeFavoriteFonts, normalizeSystemFontFaces, normalizeSystemFontFamilyList, toggleFavoriteFont, type SystemFontFace } from '../model/fontOptions.ts';

export const FAVORITE_FONTS_KEY = 'korvel.editor.favorite-fonts.v1';

export type SystemFontStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface SystemFonts {
  readonly families: readonly string[];
  readonly status: SystemFontStatus;
  readonly faces: readonly SystemFontFace[];
  readonly favorites: readonly string[];
  readonly toggleFavorite: (value: string) => void;
}

// The face list of the page: one request shared by every picker; a failed one is forgotten so the
// next picker that mounts asks again.
let faceRequest: Promise<readonly SystemFontFace[]> | undefined;
let faceListFailed = false;

export function loadSystemFontFaces(): Promise<readonly SystemFontFace[]> {
  if (faceRequest && faceListFailed) faceRequest = undefined;
  faceRequest ??= listSystemFontFaces().then(
    (list) => {
      faceListFailed = false;
      return normalizeSystemFontFaces(list);
    },
    () => {
      faceListFailed = true;
      return [];
    },
  );
  return faceRequest;
}

/** Forgets the shared face list (tests). */
export function forgetSystemFontFaces(): void {
  faceRequest = undefined;
  faceListFailed = false;
}

// Favourites: one list per page, kept in browser storage.
let favorites: readonly string[] | undefined;
const favoriteListeners = new Set<() => void>();

function favoriteFonts(): readonly string[] {
  favorites ??= normalizeFavoriteFonts(readStoredJson(FAVORITE_FONTS_KEY));
  return favorites;
}

function subscribeFavorites(listener: () => void): () => void {
  favoriteListeners.add(listener);
  return () => favoriteListeners.delete(listener);
}

/** Adds or removes one favourite value, stores the list and tells every picker of the page. */
export function toggleFavoriteFontValue(value: string): void {
  const next = toggleFavoriteFont(favoriteFonts(), value);
  favorites = next;
  writeStoredJson(FAVORITE_FONTS_KEY, next);
  for (const listener of [...favoriteListeners]) listener();
}

/** Forgets the cached favourites (tests). */
export function forgetFavoriteFonts(): void {
  favorites = undefined;
}

export function useSystemFonts(): SystemFonts {
  const [families, setFamilies] = useState<readonly string[]>([]);
  const [status, setStatus] = useState<SystemFontStatus>('idle');
  const [faces, setFaces] = useState<readonly SystemFontFace[]>([]);
  const favoriteList = useSyncExternalStore(subscribeFavorites, favoriteFonts, favoriteFonts);
  useEffect(() => {
    let live = true;
    setStatus('loading');
    listSystemFontFamilies().then(
      (list) => {
        if (!live) return;
        const normal = normalizeSystemFontFamilyList(Array.isArray(list) ? list : []);
        setFamilies(normal);
        setStatus(normal.length > 0 ? 'ready' : 'error');
      },
      () => {
        if (!live) return;
        setFamilies([]);
        setStatus('error');
      },
    );
    void loadSystemFontFaces().then((list) => live && setFaces(list));
    return () => {
      live = false;
    };
  }, []);
  const toggleFavorite = useCallback((value: string) => toggleFavoriteFontValue(value), []);
  return { families, status, faces, favorites: favoriteList, toggleFavorite };
}
