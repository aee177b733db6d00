// Whether the preview monitor fills the window: one switch for the page, remembered in browser
// storage, marked on the document body while on, and left with Escape.
import { useEffect, useSyncExternalStore } from 'react';
import { chordLabel } from '../../../pages/ground/keys/keyTable.ts';

export const PREVIEW_MAXIMIZED_KEY = 'korvel-editor:preview-maximized';
export const MAXIMIZED_BODY_CLASS = 'preview-window-maximized';
/** The chord of the maximise action. */
export const PREVIEW_MAXIMIZE_CHORD = 'cmd+shift+f';

interface Storage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface PreviewMaximizeStore {
  maximized(): boolean;
  set(on: boolean): void;
  toggle(): void;
  subscribe(listener: () => void): () => void;
}

/** The maximise button's tooltip, naming the chord as this keyboard does. */
export function maximizeTitle(maximized: boolean): string {
  const keys = chordLabel(PREVIEW_MAXIMIZE_CHORD);
  return maximized ? `退出預覽最大化（${keys}／Esc）` : `預覽最大化（${keys}）`;
}

/** The stored choice: on only when the storage holds "1". */
function storedChoice(storage: Storage | undefined): boolean {
  try {
    return storage?.getItem(PREVIEW_MAXIMIZED_KEY) === '1';
  } catch {
    return false;
  }
}

/** The switch over a storage; every change stores "1" or "0". It starts as the storage last kept it. */
export function createPreviewMaximizeStore(storage: Storage | undefined): PreviewMaximizeStore {
  let on = storedChoice(storage);
  const listeners = new Set<() => void>();
  const set = (next: boolean) => {
    if (next === on) return;
    on = next;
    try {
      storage?.setItem(PREVIEW_MAXIMIZED_KEY, on ? '1' : '0');
    } catch {
      // Storage that refuses keeps the switch for this page only.
    }
    for (const listener of [...listeners]) listener();
  };
  return {
    maximized: () => on,
    set,
    toggle: () => set(!on),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

let shared: PreviewMaximizeStore | undefined;

export function previewMaximizeStore(): PreviewMaximizeStore {
  if (!shared) {
    let storage: Storage | undefined;
    try {
      storage = globalThis.localStorage;
    } catch {
      storage = undefined;
    }
    shared = createPreviewMaximizeStore(storage);
  }
  return shared;
}

/** The switch for a component: the body class follows it, Escape leaves it. */
export function usePreviewMaximize(store: PreviewMaximizeStore = previewMaximizeStore()): { readonly maximized: boolean; readonly toggleMaximize: () => void } {
  const maximized = useSyncExternalStore(store.subscribe, store.maximized, store.maximized);
  useEffect(() => {
    if (!maximized) return;
    document.body.classList.add(MAXIMIZED_BODY_CLASS);
    const leave = (event: KeyboardEvent) => {
      if (event.key === 'Escape') store.set(false);
    };
    window.addEventListener('keydown', leave);
    return () => {
      document.body.classList.remove(MAXIMIZED_BODY_CLASS);
      window.removeEventListener('keydown', leave);
    };
  }, [maximized, store]);
  return { maximized, toggleMaximize: store.toggle };
}
