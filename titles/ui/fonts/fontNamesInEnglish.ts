// The font-name display preference: "1" shows every family under its English name, "0" (or
// nothing stored) shows a localised name where the system has one. It changes menus only.
import { useSyncExternalStore } from 'react';
import { readStoredText, writeStoredText } from '../../../pages/ground/storage/storage.ts';

export const FONT_NAMES_ENGLISH_KEY = 'korvel.fontNames.english.v1';

let cached: boolean | undefined;
const listeners = new Set<() => void>();

function fontNamesInEnglish(): boolean {
  cached ??= readStoredText(FONT_NAMES_ENGLISH_KEY) === '1';
  return cached;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Stores the preference ("1"/"0") and re-renders every user of it in this page. */
export function setFontNamesInEnglish(english: boolean): void {
  cached = english;
  writeStoredText(FONT_NAMES_ENGLISH_KEY, english ? '1' : '0');
  for (const listener of [...listeners]) listener();
}

/** Whether menus show English font names (read once, then kept). */
export function useFontNamesInEnglish(): boolean {
  return useSyncExternalStore(subscribe, fontNamesInEnglish, fontNamesInEnglish);
}

/** Forgets the cached value, so the next read goes to storage again (tests). */
export function forgetFontNamesInEnglish(): void {
  cached = undefined;
}
