// The one owner of the open project in the page: the document, its undo history, whether it has
// changes no save has written, and counts of edits and replacements. Everything that changes the
// document dispatches here; everything that shows it reads it here (components through the selector
// hooks of `useDocument.ts`). The store is plain data and functions, so it runs in tests and tools.
import type { HistoryMergeMarker, TimelineHistory } from '../../../editing/ui/timeline/history/timelineHistory.ts';
import type { ProjectDocument } from '../model/document.ts';

const NO_HISTORY: TimelineHistory = { past: [], future: [] };

export interface DocumentState {
  readonly document: ProjectDocument;
  readonly history: TimelineHistory;
  /** The merge marker of the last keyed timeline commit. */
  readonly mergeMarker: HistoryMergeMarker | null;
  /** The document has changes no save has written. */
  readonly dirty: boolean;
  /** Counts every change of the document; a save that finishes after further edits leaves it dirty. */
  readonly changeCount: number;
  /** Counts documents opened or created in place of the previous one. */
  readonly replacements: number;
}

export type DocumentUpdate = ProjectDocument | ((latest: ProjectDocument) => ProjectDocument);

export type DocumentAction =
  /** An edit of the open document: it becomes dirty. */
  | { readonly type: 'edit'; readonly update: DocumentUpdate }
  /** Another document is opened or created: clean, without undo steps. */
  | { readonly type: 'replace'; readonly document: ProjectDocument }
  /** The document a save wrote becomes the state, which is then clean. */
  | { readonly type: 'take-over-saved'; readonly document: ProjectDocument }
  | { readonly type: 'set-dirty'; readonly dirty: boolean }
  /** The undo history changes; the document does not. */
  | { readonly type: 'history'; readonly history: TimelineHistory; readonly mergeMarker: HistoryMergeMarker | null };

export interface DocumentStore {
  getState(): DocumentState;
  /** Calls `listener` after every change; answers the function that stops it. */
  subscribe(listener: () => void): () => void;
  dispatch(action: DocumentAction): void;
}

/** How a proposed document becomes the one held, given the one before it. */
export type DocumentPreparation = (previous: ProjectDocument, proposed: ProjectDocument) => ProjectDocument;

export interface DocumentStoreOptions {
  /** Applied to every document that enters the store; the document as given by default. */
  readonly prepare?: DocumentPreparation;
}

export function createDocumentStore(document: ProjectDocument, options: DocumentStoreOptions = {}): DocumentStore {
  const prepare = options.prepare ?? ((_previous, proposed) => proposed);
  let state: DocumentState = {
    document,
    history: NO_HISTORY,
    mergeMarker: null,
    dirty: false,
    changeCount: 0,
    replacements: 0,
  };
  const listeners = new Set<() => void>();

  function reduce(current: DocumentState, action: DocumentAction): DocumentState {
    switch (action.type) {
      case 'edit': {
        const proposed = typeof action.update === 'function' ? action.update(current.document) : action.update;
        if (proposed === current.document) return current;
        return { ...current, document: prepare(current.document, proposed), dirty: true, changeCount: current.changeCount + 1 };
      }
      case 'replace':
        return {
          document: prepare(current.document, action.document),
          history: NO_HISTORY,
          mergeMarker: null,
          dirty: false,
          changeCount: current.changeCount + 1,
          replacements: current.replacements + 1,
        };
      case 'take-over-saved':
        return { ...current, document: prepare(current.document, action.document), dirty: false, changeCount: current.changeCount + 1 };
      case 'set-dirty':
        return current.dirty === action.dirty ? current : { ...current, dirty: action.dirty };
      case 'history':
        if (current.history === action.history && current.mergeMarker === action.mergeMarker) return current;
        return { ...current, history: action.history, mergeMarker: action.mergeMarker };
    }
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispatch(action) {
      const next = reduce(state, action);
      if (next === state) return;
      state = next;
      for (const listener of [...listeners]) listener();
    },
  };
}

/** Whether `value` is a document store rather than a document. */
export function isDocumentStore(value: unknown): value is DocumentStore {
  return (
    typeof value === 'object' && value !== null && typeof (value as DocumentStore).dispatch === 'function' && typeof (value as DocumentStore).getState === 'function'
  );
}

/** Read-only mirrors over the store for code that reads `.current` when it runs. */
export function documentMirrors(store: DocumentStore): {
  readonly project: { readonly current: ProjectDocument };
  readonly dirty: { readonly current: boolean };
  readonly changeCount: { readonly current: number };
} {
  return {
    project: {
      get current() {
        return store.getState().document;
      },
    },
    dirty: {
      get current() {
        return store.getState().dirty;
      },
    },
    changeCount: {
      get current() {
        return store.getState().changeCount;
      },
    },
  };
}
