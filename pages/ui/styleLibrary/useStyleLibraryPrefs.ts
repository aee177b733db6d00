// The page's style library preferences and apply scope for components: each reads the store's
// snapshot and draws again when it changes.
import { useSyncExternalStore } from 'react';
import { styleApplyScope, type StyleApplyScope, type StyleApplyScopeStore } from './styleApplyScope.ts';
import { styleLibraryPrefs, type StyleLibraryPrefs, type StyleLibraryPrefsStore } from './styleLibraryPrefs.ts';

/** The preferences record of the page's store (a new object after every change). */
export function useStyleLibraryPrefs(store: StyleLibraryPrefsStore = styleLibraryPrefs): StyleLibraryPrefs {
  return useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot);
}

/** The stored apply scope of the page. */
export function useStyleApplyScope(store: StyleApplyScopeStore = styleApplyScope): StyleApplyScope {
  return useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot);
}
