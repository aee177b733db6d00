// The timeline history bound to the editor's state: snapshots of the current document, undo and
// redo, the commit with merging that every timeline commit goes through, plain pushes for the other
// edit paths, and gesture transactions. The editor keeps its state in one mutable record of
// references (`TimelineEditorRefs`), read and written synchronously, so two edits in one event
// handler see each other's entries; the host is told after every change so it can redraw.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { linkedClipIds } from '../ops/index.ts';
import {
  commitWithMerge,
  documentWithSnapshot,
  EMPTY_TIMELINE_HISTORY,
  pushSnapshot,
  redoStep,
  selectionOfSnapshot,
  snapshotOfDocument,
  transactionHistory,
  transactionHistoryKeepingOthers,
  undoStep,
  type HistoryMergeMarker,
  type TimelineHistory,
  type TimelineSnapshot,
  type TimelineTransaction,
  type TransactionEndMode,
} from './timelineHistory.ts';

/** The editor state the history reads and writes. */
export interface TimelineEditorRefs {
  document: ProjectDocument;
  selectedClipId: string;
  selectedClipIds: readonly string[];
  history: TimelineHistory;
  /** The merge marker of the last keyed commit, shared by every commit of the page. */
  mergeMarker: HistoryMergeMarker | null;
}

export interface TimelineHistoryHost {
  readonly refs: TimelineEditorRefs;
  /** Milliseconds since the epoch; tests pass a clock of their own. */
  now(): number;
  /** Called after a restore: the monitor shows the timeline and a pending source-insert drag is dropped. */
  afterRestore?(): void;
  /** Called after every change of the references. */
  changed?(): void;
}

interface OpenTransaction {
  /** Entries the gesture's own commits pushed. */
  readonly owned: Set<TimelineSnapshot>;
  /** Some other edit path changed the history while the gesture was open. */
  foreignChange: boolean;
}

export interface TimelineHistoryController {
  makeTimelineSnapshot(
    clips?: readonly Clip[],
    tracks?: readonly Track[],
    selectedClipId?: string,
    selectedClipIds?: readonly string[],
    markers?: readonly unknown[],
    assets?: readonly Asset[],
  ): TimelineSnapshot;
  restoreTimelineSnapshot(snapshot: TimelineSnapshot): void;
  applyTimelineUndo(): boolean;
  applyTimelineRedo(): boolean;
  handleUndo(): void;
  handleRedo(): void;
  /** Sets the history; every change of the history goes through here. */
  replaceTimelineHistory(history: TimelineHistory): void;
  /** Records the state before a timeline commit, merged under `coalesceKey` within 800 ms. */
  commitTimelineSnapshot(snapshot: TimelineSnapshot, coalesceKey?: string): void;
  /** A plain push for edit paths other than the timeline commit; `trim` keeps the newest 200. */
  pushTimelineSnapshot(snapshot: TimelineSnapshot, options: { readonly trim: boolean }): void;
  /** Empties undo and redo, as opening or replacing a project does. */
  clearTimelineHistory(): void;
  beginTimelineTransaction(): TimelineTransaction;
  endTimelineTransaction(transaction: TimelineTransaction, mode: TransactionEndMode): void;
}

export function createTimelineHistoryController(host: TimelineHistoryHost): TimelineHistoryController {
  const { refs } = host;
  const open = new Map<TimelineTransaction, OpenTransaction>();

  const notify = (): void => host.changed?.();

  /**
   * The one place the history reference changes. A timeline commit counts as the open gestures' own
   * change (`commit`, with the entry it pushed unless it merged); anything else is another path's.
   */
  function setHistory(history: TimelineHistory, commit?: { readonly pushed?: TimelineSnapshot }): void {
    refs.history = history;
    for (const entry of open.values()) {
      if (!commit) entry.foreignChange = true;
      else if (commit.pushed) entry.owned.add(commit.pushed);
    }
    notify();
  }

  const makeTimelineSnapshot: TimelineHistoryController['makeTimelineSnapshot'] = (clips, tracks, selectedClipId, selectedClipIds, markers, assets) =>
    snapshotOfDocument(refs.document, refs, { clips, tracks, selectedClipId, selectedClipIds, markers, assets });

  function restoreTimelineSnapshot(snapshot: TimelineSnapshot): void {
    const document = documentWithSnapshot(refs.document, snapshot, host.now());
    const selection = selectionOfSnapshot(snapshot, (id) => linkedClipIds(document.clips, id));
    refs.selectedClipId = selection.selectedClipId;
    refs.selectedClipIds = selection.selectedClipIds;
    refs.document = document;
    host.afterRestore?.();
    notify();
  }

  /**
   * Undo or redo: the step's snapshot comes back and the history moves; false when there is no step.
   * When that snapshot brings a preset library back, the entry left on the other side keeps the
   * library it replaces, so the step can be taken back again.
   */
  function applyStep(take: typeof undoStep): boolean {
    const coming = take === undoStep ? refs.history.past.at(-1) : refs.history.future[0];
    const current = makeTimelineSnapshot();
    const step = take(refs.history, coming && 'textPresets' in coming ? { ...current, textPresets: refs.document.softwareSettings.textPresets } : current);
    if (!step) return false;
    restoreTimelineSnapshot(step.target);
    setHistory(step.history);
    return true;
  }

  const applyTimelineUndo = (): boolean => applyStep(undoStep);
  const applyTimelineRedo = (): boolean => applyStep(redoStep);

  function commitTimelineSnapshot(snapshot: TimelineSnapshot, coalesceKey?: string): void {
    const outcome = commitWithMerge(refs.history, snapshot, { coalesceKey, last: refs.mergeMarker, now: host.now() });
    refs.mergeMarker = outcome.marker;
    setHistory(outcome.history, { pushed: outcome.merged ? undefined : snapshot });
  }

  function beginTimelineTransaction(): TimelineTransaction {
    refs.mergeMarker = null;
    const transaction: TimelineTransaction = {
      history: refs.history,
      before: makeTimelineSnapshot(),
      clipsAtStart: refs.document.clips,
    };
    open.set(transaction, { owned: new Set(), foreignChange: false });
    return transaction;
  }

  function endTimelineTransaction(transaction: TimelineTransaction, mode: TransactionEndMode): void {
    const state = open.get(transaction);
    // A gesture ends once; a second end must not roll the history back to its start again.
    if (!state) return;
    open.delete(transaction);
    refs.mergeMarker = null;
    const clipsChanged = refs.document.clips !== transaction.clipsAtStart;
    const next = state.foreignChange
      ? transactionHistoryKeepingOthers(refs.history, state.owned, clipsChanged, mode)
      : transactionHistory(transaction, clipsChanged, mode);
    // The fold counts as the gesture's own change for gestures still open around it.
    refs.history = next;
    for (const other of open.values()) other.foreignChange = true;
    notify();
  }

  return {
    makeTimelineSnapshot,
    restoreTimelineSnapshot,
    applyTimelineUndo,
    applyTimelineRedo,
    handleUndo: () => void applyTimelineUndo(),
    handleRedo: () => void applyTimelineRedo(),
    replaceTimelineHistory: (history) => setHistory(history),
    commitTimelineSnapshot,
    pushTimelineSnapshot: (snapshot, options) => setHistory(pushSnapshot(refs.history, snapshot, options.trim)),
    clearTimelineHistory: () => setHistory(EMPTY_TIMELINE_HISTORY),
    beginTimelineTransaction,
    endTimelineTransaction,
  };
}
