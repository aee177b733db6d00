// The timeline's undo history as plain values: snapshots of the editable part of the document, the
// two lists of past and future snapshots, merging of quick repeated edits, and the rule that folds a
// whole gesture (a transition menu visit) into one step. Nothing here reads the editor's state; the
// history controller binds these rules to it.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument, StyleGuide } from '../../../../project/ui/model/document.ts';
import type { Sequence } from '../../../../project/ui/model/sequences.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

/** Entries the commit path and the trimming pushes keep in `past`. */
export const TIMELINE_HISTORY_LIMIT = 200;
/** Longest pause between two edits with the same merge key that still merges them. */
export const HISTORY_MERGE_WINDOW_MS = 800;

/**
 * The editable part of the document at one moment, plus the selection. Every value is the document's
 * own object, shared and never changed, so an entry costs a few references.
 */
export interface TimelineSnapshot {
  readonly assets?: readonly Asset[];
  readonly clips: readonly Clip[];
  readonly markers: readonly unknown[];
  readonly tracks: readonly Track[];
  readonly styleGuide?: StyleGuide;
  /** Always present in snapshots this module makes; its value may be undefined. */
  readonly colorStandard?: unknown;
  readonly sequences?: readonly Sequence[];
  readonly activeSequenceId?: string;
  readonly multicam?: unknown;
  readonly selectedClipId: string;
  readonly selectedClipIds: readonly string[];
  /**
   * The project's text preset library, only in the entries of preset library edits (and in the
   * entry that undoing or redoing one leaves on the other side); other entries leave it alone.
   */
  readonly textPresets?: unknown;
}

export interface TimelineHistory {
  /** Oldest first; the last entry is the state before the most recent recorded edit. */
  readonly past: readonly TimelineSnapshot[];
  /** Nearest first; the first entry is the state redo brings back. */
  readonly future: readonly TimelineSnapshot[];
}

/** What the last keyed commit left behind, so the next commit with the same key can merge into it. */
export interface HistoryMergeMarker {
  readonly key: string;
  /** Milliseconds of that commit, or of the last edit merged into it. */
  readonly at: number;
  /** Length of `past` right after that commit. */
  readonly pastLength: number;
}

export const EMPTY_TIMELINE_HISTORY: TimelineHistory = { past: [], future: [] };

/** The parts of a snapshot a caller may give instead of taking them from the document. */
export interface SnapshotParts {
  readonly clips?: readonly Clip[];
  readonly tracks?: readonly Track[];
  readonly selectedClipId?: string;
  readonly selectedClipIds?: readonly string[];
  readonly markers?: readonly unknown[];
  readonly assets?: readonly Asset[];
}

export interface TimelineSelection {
  readonly selectedClipId: string;
  readonly selectedClipIds: readonly string[];
}

/**
 * A snapshot of the document and selection. Parts the caller gives (the clip list from before a
 * change, say) replace the document's; the selected ids keep only ids present in the chosen clips.
 */
export function snapshotOfDocument(document: ProjectDocument, selection: TimelineSelection, parts: SnapshotParts = {}): TimelineSnapshot {
  const clips = parts.clips ?? document.clips;
  const present = new Set(clips.map((clip) => clip.id));
  const selectedIds = parts.selectedClipIds ?? selection.selectedClipIds;
  return {
    assets: parts.assets ?? document.assets,
    clips,
    markers: parts.markers ?? (Array.isArray(document.markers) ? document.markers : []),
    tracks: parts.tracks ?? document.tracks,
    styleGuide: document.styleGuide,
    colorStandard: document.colorStandard,
    sequences: document.sequences,
    activeSequenceId: document.activeSequenceId,
    multicam: document.multicam,
    selectedClipId: parts.selectedClipId ?? selection.selectedClipId,
    selectedClipIds: selectedIds.filter((id) => present.has(id)),
  };
}

/**
 * The document with a snapshot written back. Only the snapshot's fields change (and `updatedAt`);
 * name, paths, settings (but the preset library of a snapshot that holds one), AI data, render jobs
 * and fps stay as they are.
 */
export function documentWithSnapshot(document: ProjectDocument, snapshot: TimelineSnapshot, now: number): ProjectDocument {
  const next: Record<string, unknown> = {
    ...document,
    assets: snapshot.assets ?? document.assets,
    clips: snapshot.clips,
    markers: snapshot.markers,
    tracks: snapshot.tracks,
    styleGuide: snapshot.styleGuide ?? document.styleGuide,
    updatedAt: new Date(now).toISOString(),
  };
  if ('colorStandard' in snapshot) next.colorStandard = snapshot.colorStandard;
  if ('textPresets' in snapshot) next.softwareSettings = { ...document.softwareSettings, textPresets: snapshot.textPresets };
  for (const key of ['sequences', 'activeSequenceId', 'multicam'] as const) {
    if (snapshot[key] === undefined) delete next[key];
    else next[key] = snapshot[key];
  }
  return next as ProjectDocument;
}

/**
 * The selection a restored snapshot stands for: its selected ids that exist in its clips; the primary
 * id is the recorded one when that clip exists, else the first candidate, else the first clip. With
 * no candidates the primary clip comes with its link partners (`partnersOf`, worked out on the
 * restored document).
 */
export function selectionOfSnapshot(snapshot: TimelineSnapshot, partnersOf: (clipId: string) => readonly string[]): TimelineSelection {
  const present = new Set(snapshot.clips.map((clip) => clip.id));
  const candidates = snapshot.selectedClipIds.filter((id) => present.has(id));
  const primary = present.has(snapshot.selectedClipId) ? snapshot.selectedClipId : (candidates[0] ?? snapshot.clips[0]?.id ?? '');
  if (candidates.length > 0) return { selectedClipId: primary, selectedClipIds: candidates };
  if (primary === '') return { selectedClipId: '', selectedClipIds: [] };
  const partners = partnersOf(primary);
  return { selectedClipId: primary, selectedClipIds: partners.length > 0 ? partners : [primary] };
}

function newest<T>(entries: readonly T[], limit: number): readonly T[] {
  return entries.length > limit ? entries.slice(entries.length - limit) : entries;
}

export interface CommitOptions {
  readonly coalesceKey?: string;
  readonly last: HistoryMergeMarker | null;
  /** Milliseconds of this commit; the current time when left out. */
  readonly now?: number;
}

export interface CommitOutcome {
  readonly history: TimelineHistory;
  readonly marker: HistoryMergeMarker | null;
  readonly merged: boolean;
}

/**
 * Records the state before an edit. The edit merges into the previous entry when it carries the same
 * key as the last keyed commit, follows it within 800 ms, and nothing else has pushed or removed an
 * entry since (the marker remembers the length of `past`). Otherwise the snapshot is pushed and
 * `past` keeps its newest 200 entries. Either way `future` is emptied.
 */
export function commitWithMerge(history: TimelineHistory, snapshot: TimelineSnapshot, options: CommitOptions): CommitOutcome {
  const { coalesceKey, last, now = Date.now() } = options;
  const merges =
    coalesceKey !== undefined &&
    last !== null &&
    last.key === coalesceKey &&
    now - last.at <= HISTORY_MERGE_WINDOW_MS &&
    last.pastLength === history.past.length &&
    history.past.length > 0;
  if (merges) {
    return { history: { past: history.past, future: [] }, marker: { ...last, at: now }, merged: true };
  }
  const past = newest([...history.past, snapshot], TIMELINE_HISTORY_LIMIT);
  const marker = coalesceKey === undefined ? null : { key: coalesceKey, at: now, pastLength: past.length };
  return { history: { past, future: [] }, marker, merged: false };
}

/** A plain push: the snapshot appended, `future` emptied, `past` cut to 200 entries when `trim` is set. */
export function pushSnapshot(history: TimelineHistory, snapshot: TimelineSnapshot, trim: boolean): TimelineHistory {
  const past = [...history.past, snapshot];
  return { past: trim ? newest(past, TIMELINE_HISTORY_LIMIT) : past, future: [] };
}

export interface HistoryStep {
  readonly history: TimelineHistory;
  /** The snapshot to write back. */
  readonly target: TimelineSnapshot;
}

/** Undo: the newest past entry comes back and the current state goes to the front of `future`. */
export function undoStep(history: TimelineHistory, current: TimelineSnapshot): HistoryStep | undefined {
  if (history.past.length === 0) return undefined;
  const target = history.past[history.past.length - 1];
  return { target, history: { past: history.past.slice(0, -1), future: [current, ...history.future] } };
}

/** Redo: the nearest future entry comes back and the current state is appended to `past` untrimmed. */
export function redoStep(history: TimelineHistory, current: TimelineSnapshot): HistoryStep | undefined {
  if (history.future.length === 0) return undefined;
  const [target, ...rest] = history.future;
  return { target, history: { past: [...history.past, current], future: rest } };
}

/** A gesture whose changes are committed as usual but end as one undo step. */
export interface TimelineTransaction {
  /** The history when the gesture began. */
  readonly history: TimelineHistory;
  /** The state when the gesture began. */
  readonly before: TimelineSnapshot;
  readonly clipsAtStart: readonly Clip[];
}

export type TransactionEndMode = 'commit' | 'cancel';

/**
 * The history after a gesture when nothing but the gesture's own commits changed it meanwhile: after
 * a cancel, or when the clip list is still the one from the start, the history of the start;
 * otherwise that history's past plus the state before the gesture, newest 200, with no future.
 */
export function transactionHistory(
  transaction: TimelineTransaction,
  clipsChanged: boolean,
  mode: TransactionEndMode,
  limit: number = TIMELINE_HISTORY_LIMIT,
): TimelineHistory {
  if (mode === 'cancel' || !clipsChanged) return transaction.history;
  return { past: newest([...transaction.history.past, transaction.before], limit), future: [] };
}

/**
 * The history after a gesture when other edit paths (an agent command, a marker edit, an undo)
 * changed it while the gesture was open. Their entries stay. The gesture's own entries (`owned`) fold
 * into the first of them, the state before the gesture's first change; after a cancel, or without a
 * clip change, they all go.
 */
export function transactionHistoryKeepingOthers(
  current: TimelineHistory,
  owned: ReadonlySet<TimelineSnapshot>,
  clipsChanged: boolean,
  mode: TransactionEndMode,
  limit: number = TIMELINE_HISTORY_LIMIT,
): TimelineHistory {
  const keepFirstOwn = mode === 'commit' && clipsChanged;
  let keptOwn = false;
  const past = current.past.filter((entry) => {
    if (!owned.has(entry)) return true;
    if (keepFirstOwn && !keptOwn) {
      keptOwn = true;
      return true;
    }
    return false;
  });
  if (past.length === current.past.length && !keepFirstOwn) return current;
  return { past: newest(past, limit), future: keepFirstOwn ? [] : current.future };
}
