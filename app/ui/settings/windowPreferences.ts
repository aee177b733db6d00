// Window preferences: how the editor window is laid out. Kept in browser storage, never in the project.
import { useSyncExternalStore } from 'react';
import { isPlainObject, readStoredJson, writeStoredJson } from '../../../pages/ground/storage/storage';

export const WINDOW_PREFERENCES_KEY = 'korvel-window-preferences-v1';

export type LayoutMode = 'docked' | 'floating';

export interface WindowPreferences {
  readonly layoutMode: LayoutMode;
  readonly compactUi: boolean;
  readonly raiseOnShow: boolean;
  readonly panelShadow: boolean;
}

export const DEFAULT_WINDOW_PREFERENCES: WindowPreferences = {
  layoutMode: 'docked',
  compactUi: true,
  raiseOnShow: true,
  panelShadow: false,
};

// Stored fields over the defaults, one by one: booleans only, and a layout mode only when it is one of
// the two modes.
export function normalizeWindowPreferences(stored: unknown): WindowPreferences {
  if (!isPlainObject(stored)) return DEFAULT_WINDOW_PREFERENCES;
  const flag = (key: 'compactUi' | 'raiseOnShow' | 'panelShadow') => (typeof stored[key] === 'boolean' ? (stored[key] as boolean) : DEFAULT_WINDOW_PREFERENCES[key]);
  const mode = stored.layoutMode;
  return {
    layoutMode: mode === 'docked' || mode === 'floating' ? mode : DEFAULT_WINDOW_PREFERENCES.layoutMode,
    compactUi: flag('compactUi'),
    raiseOnShow: flag('raiseOnShow'),
    panelShadow: flag('panelShadow'),
  };
}

export function readWindowPreferences(): WindowPreferences {
  return normalizeWindowPreferences(readStoredJson(WINDOW_PREFERENCES_KEY));
}

// One copy for the whole page, so every user of a preference sees a change at once.
let current: WindowPreferences | undefined;
const listeners = new Set<() => void>();

export function windowPreferences(): WindowPreferences {
  current ??= readWindowPreferences();
  return current;
}

export function updateWindowPreferences(change: Partial<WindowPreferences>): WindowPreferences {
  const next = normalizeWindowPreferences({ ...windowPreferences(), ...change });
  current = next;
  writeStoredJson(WINDOW_PREFERENCES_KEY, next);
  for (const listener of [...listeners]) listener();
  return next;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useWindowPreferences(): [WindowPreferences, (change: Partial<WindowPreferences>) => void] {
  const preferences = useSyncExternalStore(subscribe, windowPreferences, windowPreferences);
  return [preferences, updateWindowPreferences];
}
