// The editor session: the timeline's edit state and commands with the transport and view state beside
// them, and every editor operation over both. The page creates one over its document store and keeps
// it; keys, menus, the palette and the Agent bus reach it through the action registry. The document
// and its undo history live in the store: the session's state reads and writes them there.
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { createDocumentStore, isDocumentStore, type DocumentPreparation, type DocumentStore } from '../../../project/ui/state/documentStore.ts';
import { withProjectTextPresets } from '../../../pages/ui/textPresets/projectTextPresets.ts';
import { adoptFirstVideoFormat } from '../model/firstVideoFormat.ts';
import type { TimelineEditorRefs } from '../timeline/history/historyController.ts';
import { EMPTY_TIMELINE_HISTORY, type HistoryMergeMarker, type TimelineHistory } from '../timeline/history/timelineHistory.ts';
import {
  createTimelineEditCommands,
  initialTimelineEditorState,
  type TimelineEditCommands,
  type TimelineEditorServices,
  type TimelineEditorState,
} from '../timeline/commands/index.ts';
import { initialEditorViewState, type EditorViewState } from './editorView.ts';
import { createMarkerOperations, type MarkerOperations } from './markers.ts';
import { createRangeToolOperations, type RangeToolOperations } from './rangeTools.ts';
import { createSelectionOperations, type SelectionOperations } from './selection.ts';
import { createTransportOperations, type TransportOperations } from './transport.ts';

export interface EditorSessionServices extends TimelineEditorServices {
  /** Runs `task` after `ms` milliseconds; a timer by default. */
  later?(task: () => void, ms: number): void;
  /** The symbols of an action's key as its record holds it ("⇧E"), for the messages that name it; empty when it has none. */
  actionKey?(action: string): string;
}

export interface EditorSession {
  /** The document store the session edits: the document and its undo history. */
  readonly document: DocumentStore;
  /** Calls `listener` after every change of the session or its document; answers the function that stops it. */
  readonly subscribe: (listener: () => void) => () => void;
  /** Counts the changes `subscribe` reports. */
  readonly revision: () => number;
  readonly state: TimelineEditorState;
  readonly view: EditorViewState;
  readonly timeline: TimelineEditCommands;
  readonly transport: TransportOperations;
  readonly selection: SelectionOperations;
  readonly markers: MarkerOperations;
  readonly ranges: RangeToolOperations;
}

/**
 * Makes the document, history and merge marker of an editor state record read and write the store:
 * the timeline commands keep their synchronous reads and writes, and the store stays their one owner.
 * Writing the document is an edit (skipped when it is the same object).
 */
function bindEditorRefs(refs: TimelineEditorRefs, store: DocumentStore): void {
  Object.defineProperties(refs, {
    document: {
      enumerable: true,
      get: () => store.getState().document,
      set: (document: ProjectDocument) => store.dispatch({ type: 'edit', update: document }),
    },
    history: {
      enumerable: true,
      get: () => store.getState().history,
      set: (history: TimelineHistory) => store.dispatch({ type: 'history', history, mergeMarker: store.getState().mergeMarker }),
    },
    mergeMarker: {
      enumerable: true,
      get: () => store.getState().mergeMarker,
      set: (mergeMarker: HistoryMergeMarker | null) => store.dispatch({ type: 'history', history: store.getState().history, mergeMarker }),
    },
  });
}

/**
 * How the editor page's store takes documents: the first video's format is adopted, then the document
 * is normalised and its text preset library read against the default library.
 */
export const prepareEditorDocument: DocumentPreparation = (previous, proposed) =>
  withProjectTextPresets(normalizeProjectDocument(adoptFirstVideoFormat(previous, proposed)));

/**
 * A session over `source`: the page's document store, or a document that gets a store of its own.
 * When the store holds another project (its id changed), the selection, the playhead and the undo
 * history start afresh.
 */
export function createEditorSession(source: ProjectDocument | DocumentStore, services: EditorSessionServices): EditorSession {
  const store = isDocumentStore(source) ? source : createDocumentStore(source);
  const state = initialTimelineEditorState(store.getState().document);
  bindEditorRefs(state, store);
  const view = initialEditorViewState();

  let revision = 0;
  const listeners = new Set<() => void>();
  const emit = (): void => {
    revision += 1;
    for (const listener of [...listeners]) listener();
  };
  let projectId = state.document.id;
  store.subscribe(() => {
    const { id } = store.getState().document;
    if (id !== projectId) {
      projectId = id;
      state.history = EMPTY_TIMELINE_HISTORY;
      state.mergeMarker = null;
      state.selectedClipId = '';
      state.selectedClipIds = [];
      state.selectedGap = undefined;
      state.playheadFrame = 0;
    }
    emit();
  });

  const changed = (): void => {
    services.changed?.();
    emit();
  };
  const timeline = createTimelineEditCommands(state, { ...services, changed });
  const later = services.later ?? ((task: () => void, ms: number) => void setTimeout(task, ms));
  const transport = createTransportOperations({ timeline, view, later, changed });
  const movePlayhead = (frame: number): void => transport.handleTimelinePlayheadChange(frame);
  return {
    document: store,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    revision: () => revision,
    state,
    view,
    timeline,
    transport,
    selection: createSelectionOperations({ timeline, view, movePlayhead, changed }),
    markers: createMarkerOperations({ timeline, view, movePlayhead, changed }),
    ranges: createRangeToolOperations({ timeline, view, movePlayhead, changed, actionKey: (action) => services.actionKey?.(action) ?? '' }),
  };
}
