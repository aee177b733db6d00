// The editor's timeline edit commands: one record that the menus, keys, context menu, toolbar and
// panels call. Each command reads the state when it runs, refuses with a message in the status line
// when it cannot act, and otherwise commits through the one commit step with its undo entry.
import type { TimelineTransaction, TransactionEndMode } from '../history/timelineHistory.ts';
import { createCaptionCommands, type CaptionCommands } from './captionCommands.ts';
import { createClipboardMoveCommands, type ClipboardMoveCommands } from './clipboardMoveCommands.ts';
import { createCutCommands, type CutCommands } from './cutCommands.ts';
import { createDeleteGapCommands, type DeleteGapCommands } from './deleteGapCommands.ts';
import { createTimelineEditContext, type TimelineEditContext, type TimelineEditorServices, type TimelineEditorState } from './timelineEditor.ts';
import { createTrackMarkerCommands, type TrackMarkerCommands } from './trackMarkerCommands.ts';
import { createTransitionCommands, type TransitionCommands } from './transitionCommands.ts';

export { CommandRefusal, getBladeClipIdsAtFrame, resolveCommandClipIds } from './commandClips.ts';
export { rippleTrimAtFrame, rollEditAtPlayheadByFrames, slideSelectedClipsByFrames, slipSelectedClipsByFrames } from './playheadEdits.ts';
export { createTimelineEditContext, initialTimelineEditorState } from './timelineEditor.ts';
export type { CommitOptions, StatusTone, TextPackViolation, TimelineEditContext, TimelineEditorServices, TimelineEditorState } from './timelineEditor.ts';
export type { TransitionPreset } from './transitionCommands.ts';
export type { InsertedGap } from './deleteGapCommands.ts';
export type { CaptionBeatSegment, CaptionBeatSplitProposal, CaptionBeatSplitResult, CaptionServices } from './captionCommands.ts';

export interface TimelineEditCommands extends CutCommands, DeleteGapCommands, ClipboardMoveCommands, TransitionCommands, TrackMarkerCommands, CaptionCommands {
  readonly context: TimelineEditContext;
  commitTimelineClips: TimelineEditContext['commitTimelineClips'];
  beginTimelineTransaction(): TimelineTransaction;
  endTimelineTransaction(transaction: TimelineTransaction, mode: TransactionEndMode): void;
  handleUndo(): void;
  handleRedo(): void;
}

export function createTimelineEditCommands(state: TimelineEditorState, services: TimelineEditorServices): TimelineEditCommands {
  const context = createTimelineEditContext(state, services);
  const { history } = context;
  return {
    context,
    commitTimelineClips: context.commitTimelineClips,
    beginTimelineTransaction: history.beginTimelineTransaction,
    endTimelineTransaction: history.endTimelineTransaction,
    handleUndo: history.handleUndo,
    handleRedo: history.handleRedo,
    ...createCutCommands(context),
    ...createDeleteGapCommands(context),
    ...createClipboardMoveCommands(context),
    ...createTransitionCommands(context),
    ...createTrackMarkerCommands(context),
    ...createCaptionCommands(context, services.captions),
  };
}
