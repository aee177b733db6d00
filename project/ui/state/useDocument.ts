// The document store in React: the page provides its one store, and components read what they show
// of it through selectors. A selector answers a value that stays the same object while what it reads
// stays the same (a field of the document, a count, a joined text), so a component draws again only
// when that value changes, not on every edit of the document.
import { createContext, createElement, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { DocumentState, DocumentStore } from './documentStore.ts';

const DocumentStoreContext = createContext<DocumentStore | null>(null);

export function DocumentStoreProvider({ store, children }: { readonly store: DocumentStore; readonly children?: ReactNode }) {
  return createElement(DocumentStoreContext.Provider, { value: store }, children);
}

/** The page's document store; components under `DocumentStoreProvider` only. */
export function useDocumentStore(): DocumentStore {
  const store = useContext(DocumentStoreContext);
  if (!store) throw new Error('useDocumentStore needs a DocumentStoreProvider above it.');
  return store;
}

/** What `selector` reads of the given store, read again after every change. */
export function useStoreSelector<T>(store: DocumentStore, selector: (state: DocumentState) => T): T {
  const read = () => selector(store.getState());
  return useSyncExternalStore(store.subscribe, read, read);
}

/** What `selector` reads of the page's document store. */
export function useDocument<T>(selector: (state: DocumentState) => T): T {
  return useStoreSelector(useDocumentStore(), selector);
}
