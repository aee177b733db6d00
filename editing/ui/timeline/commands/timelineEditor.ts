// The editor's timeline state and the one commit step every timeline command goes through: it guards
// text-pack protection and locked tracks, records one undo entry (merged by key within 800 ms),
// stamps the document and sets the selection. The state is a record of references the page keeps
// and redraws from; commands read it at the moment they run and write it synchronously.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { completeColorStandard } from '../../../../project/ui/model/colorStandard.ts';
import { stampUpdatedAt, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { CaptionBeatSplitProposal, CaptionServices } from './captionCommands.ts';
import { createTimelineHistoryController, type TimelineEditorRefs, type TimelineHistoryController } from '../history/historyController.ts';
import { EMPTY_TIMELINE_HISTORY } from '../history/timelineHistory.ts';
import { changesLockedTracks, lockedTrackMessage, type ClipClipboard, type TrackGap } from '../ops/index.ts';
import { textPackGuardViolations } from '../../../../project/ui/model/textPackGuard.ts';

export type StatusTone = 'success' | 'error' | 'loading' | 'idle';

export interface TimelineEditorState extends TimelineEditorRefs {
  playheadFrame: number;
  /** Copied clips while the editor runs; never saved. */
  clipClipboard: ClipClipboard | undefined;
  rippleDeleteEnabled: boolean;
  /** The gap chosen with a right click on empty track space. */
  selectedGap: TrackGap | undefined;
  /** The caption split shown for preview, until applied or dropped. */
  captionSplitProposal: CaptionBeatSplitProposal | undefined;
  statusTone: StatusTone;
  statusMessage: string;
}

/** A text-pack protection violation, worded for the status line. */
export interface TextPackViolation {
  readonly message: string;
}

export interface TimelineEditorServices {
  /** Milliseconds since the epoch: stamps, ids and the history's merge window. */
  now(): number;
  /** Called after every change of the state. */
  changed?(): void;
  /** After undo or redo: show the timeline in the monitor and drop a pending source-insert drag. */
  afterRestore?(): void;
  /** The violations of text-pack protection the change from `before` to `after` would cause. */
  textPackViolations?(before: readonly Clip[], after: readonly Clip[]): readonly TextPackViolation[];
  /** The user's default transition in frames at this rate, when one is stored. */
  userDefaultTransition?(fps: number): ClipTransition | undefined;
  /** The name of a transition plug-in, for messages. */
  transitionPluginName?(type: string): string | undefined;
  /** The caption split and transcript sequence tools; without them the caption commands do nothing. */
  captions?: CaptionServices;
}

export interface CommitOptions {
  /** History merge key: commits with the same key within 800 ms make one undo step. */
  readonly coalesceKey?: string;
  /** A new asset list committed with the clips. */
  readonly assets?: readonly Asset[];
  /** Skips the text-pack protection check. */
  readonly allowTextPackReplacement?: boolean;
}

export interface TimelineEditContext {
  readonly state: TimelineEditorState;
  readonly services: TimelineEditorServices;
  readonly history: TimelineHistoryController;
  commitTimelineClips(nextClips: readonly Clip[], selectedClipId?: string, selectedClipIds?: readonly string[], options?: CommitOptions): boolean;
  /** Sets the status line. */
  report(tone: StatusTone, message: string): void;
  /** Refuses with an error message; answers false so callers can return it. */
  refuse(message: string): false;
  setPlayhead(frame: number): void;
  setSelection(selectedClipId: string, selectedClipIds: readonly string[]): void;
  /** Replaces the document outside the clip commit (tracks, markers), stamped now. */
  replaceDocument(document: ProjectDocument): void;
  now(): number;
}

/** A state record for a freshly opened document. */
export function initialTimelineEditorState(document: ProjectDocument): TimelineEditorState {
  return {
    document,
    selectedClipId: '',
    selectedClipIds: [],
    history: EMPTY_TIMELINE_HISTORY,
    mergeMarker: null,
    playheadFrame: 0,
    clipClipboard: undefined,
    rippleDeleteEnabled: false,
    selectedGap: undefined,
    captionSplitProposal: undefined,
    statusTone: 'idle',
    statusMessage: '',
  };
}

export function createTimelineEditContext(state: TimelineEditorState, services: TimelineEditorServices): TimelineEditContext {
  const changed = (): void => services.changed?.();
  const history = createTimelineHistoryController({ refs: state, now: () => services.now(), afterRestore: services.afterRestore, changed });
  const stampNow = (document: ProjectDocument): ProjectDocument => stampUpdatedAt(document, new Date(services.now()));

  function report(tone: StatusTone, message: string): void {
    state.statusTone = tone;
    state.statusMessage = message;
    changed();
  }

  function setSelection(selectedClipId: string, selectedClipIds: readonly string[]): void {
    state.selectedClipId = selectedClipId;
    state.selectedClipIds = selectedClipIds;
    changed();
  }

  function commitTimelineClips(nextClips: readonly Clip[], selectedClipId?: string, selectedClipIds?: readonly string[], options: CommitOptions = {}): boolean {
    const current = state.document;
    if (!options.allowTextPackReplacement) {
      const [violation] = (services.textPackViolations ?? textPackGuardViolations)(current.clips, nextClips);
      if (violation) return refuse(violation.message);
    }
    if (changesLockedTracks(current, nextClips)) return refuse(lockedTrackMessage(current));

    const single = selectedClipId ?? nextClips[0]?.id ?? '';
    const present = new Set(nextClips.map((clip) => clip.id));
    const selected = selectedClipIds ? selectedClipIds.filter((id) => present.has(id)) : single === '' ? [] : [single];
    const withClips: ProjectDocument = { ...current, clips: nextClips, ...(options.assets ? { assets: options.assets } : {}) };
    const next = completeColorStandard(stampNow(withClips));

    // The snapshot is taken before the document is replaced, so it describes the state before the edit.
    history.commitTimelineSnapshot(history.makeTimelineSnapshot(), options.coalesceKey);
    state.selectedClipId = single;
    state.selectedClipIds = selected;
    state.document = next;
    changed();
    return true;
  }

  function refuse(message: string): false {
    report('error', message);
    return false;
  }

  return {
    state,
    services,
    history,
    commitTimelineClips,
    report,
    refuse,
    setPlayhead(frame) {
      state.playheadFrame = Math.max(0, Math.round(frame));
      changed();
    },
    setSelection,
    replaceDocument(document) {
      state.document = stampNow(document);
      changed();
    },
    now: () => services.now(),
  };
}
