// The four clip edits that the keyboard commands and the agent commands share: ripple trim at a
// frame, slip, slide and a rolling edit at the playhead. Each commits its result as one undo step
// and answers what it did, or throws a `CommandRefusal` worded for the user.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { sequenceEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import {
  assetLengthsFor,
  clipsAtFrame,
  existingClipIds,
  linkedClipIdsOfMany,
  lockedTrackMessage,
  rippleTracksForClips,
  rippleTrimToFrame,
  rollEditAtFrame,
  slideClips,
  slipClips,
  textLikeClipIds,
  touchesLockedTrack,
  type AssetLengths,
  type EditResult,
  type RollEditResult,
  type TrimSide,
} from '../ops/index.ts';
import { commandFrame, CommandRefusal, resolveCommandClipIds, trackIdsOf } from './commandClips.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface RippleTrimOutcome {
  readonly result: EditResult;
  readonly clipIds: readonly string[];
  readonly frame: number;
}

export interface DeltaOutcome {
  readonly result: EditResult;
  readonly clipIds: readonly string[];
  /** The delta actually applied (positive is later). */
  readonly adjustedDelta: number;
}

export interface RollOutcome extends DeltaOutcome {
  readonly result: RollEditResult;
  readonly frame: number;
}

function refuseLocked(context: TimelineEditContext, clipIds: readonly string[]): void {
  const project = context.state.document;
  if (touchesLockedTrack(project, clipIds)) throw new CommandRefusal(lockedTrackMessage(project, trackIdsOf(project.clips, clipIds)));
}

function commitOrThrow(context: TimelineEditContext, result: EditResult, selectedClipIds?: readonly string[]): void {
  const ids = selectedClipIds ?? result.selectedClipIds;
  if (!context.commitTimelineClips(result.clips, result.selectedClipId ?? ids?.[0], ids)) {
    throw new CommandRefusal(context.state.statusMessage);
  }
}

export interface RippleTrimOptions {
  readonly clipIds?: readonly string[];
  readonly trackIds?: readonly string[];
  readonly frame?: number;
}

/** Ripple-trims the start or end of the given clips (else those under the frame) to the frame. */
export function rippleTrimAtFrame(context: TimelineEditContext, edge: TrimSide, options: RippleTrimOptions = {}): RippleTrimOutcome {
  const { state } = context;
  const project = state.document;
  const frame = commandFrame(options.frame, state.playheadFrame);
  let clipIds = existingClipIds(project, options.clipIds ?? []);
  if (clipIds.length === 0) {
    const under = clipsAtFrame(project, frame, options.trackIds).map((clip) => clip.id);
    clipIds = options.trackIds && options.trackIds.length > 0 ? under : linkedClipIdsOfMany(project, under);
  }
  if (clipIds.length === 0) throw new CommandRefusal('播放頭下方沒有可 ripple trim 的 clip。');
  refuseLocked(context, clipIds);
  const result = rippleTrimToFrame(project.clips, clipIds, edge, frame, undefined, rippleTracksForClips(project, clipIds));
  if (!result.changed) throw new CommandRefusal(result.reason ?? '沒有 ripple trim 任何 clip。');
  commitOrThrow(context, result, result.selectedClipIds ?? clipIds);
  context.setPlayhead(edge === 'start' ? Math.min(frame, sequenceEndFrame(result.clips)) : frame);
  return { result, clipIds, frame };
}

function clipIn(clips: readonly Clip[], clipId: string): Clip | undefined {
  return clips.find((clip) => clip.id === clipId);
}

type DeltaOperation = (clips: readonly Clip[], clipIds: readonly string[], frameDelta: number, lengths: AssetLengths) => EditResult;

/** Slip and slide: run on the command's clips, commit, and measure the delta on the first clip. */
function deltaEdit(
  context: TimelineEditContext,
  operation: DeltaOperation,
  frameDelta: number,
  clipIds: readonly string[] | undefined,
  nothingDone: string,
  position: (clip: Clip | undefined) => number,
): DeltaOutcome {
  const project = context.state.document;
  const ids = resolveCommandClipIds(context.state, clipIds);
  refuseLocked(context, ids);
  const result = operation(project.clips, ids, frameDelta, assetLengthsFor(project, ids));
  if (!result.changed) throw new CommandRefusal(result.reason ?? nothingDone);
  commitOrThrow(context, result);
  return { result, clipIds: ids, adjustedDelta: position(clipIn(result.clips, ids[0])) - position(clipIn(project.clips, ids[0])) };
}

/** Moves the source range of the clips by the delta, limited to their media. */
export function slipSelectedClipsByFrames(context: TimelineEditContext, frameDelta: number, clipIds?: readonly string[]): DeltaOutcome {
  return deltaEdit(context, slipClips, frameDelta, clipIds, '沒有 slip 任何 clip。', (clip) => clip?.sourceInFrame ?? 0);
}

/** Moves each clip between its two neighbours, lengthening one and shortening the other. */
export function slideSelectedClipsByFrames(context: TimelineEditContext, frameDelta: number, clipIds?: readonly string[]): DeltaOutcome {
  return deltaEdit(context, slideClips, frameDelta, clipIds, '沒有 slide 任何 clip。', (clip) => clip?.timelineStartFrame ?? 0);
}

export interface RollOptions {
  readonly frame?: number;
  readonly trackIds?: readonly string[];
}

/** Rolls the edit point at the frame (default the playhead) by the delta; the playhead follows the cut. */
export function rollEditAtPlayheadByFrames(context: TimelineEditContext, frameDelta: number, options: RollOptions = {}): RollOutcome {
  const { state } = context;
  const project = state.document;
  const frame = commandFrame(options.frame, state.playheadFrame);
  const allIds = project.clips.map((clip) => clip.id);
  const result = rollEditAtFrame({
    clips: project.clips,
    tracks: project.tracks,
    frame,
    deltaFrames: frameDelta,
    anchorTrackIds: options.trackIds,
    selectedClipIds: state.selectedClipIds,
    primaryClipId: state.selectedClipId,
    assetDurationFramesByClipId: assetLengthsFor(project, allIds),
    flexibleClipIds: textLikeClipIds(project, allIds),
  });
  if (!result.changed) throw new CommandRefusal(result.reason ?? '沒有 roll 任何剪點。');
  refuseLocked(context, result.editedClipIds);
  commitOrThrow(context, result);
  context.setPlayhead(frame + result.appliedDeltaFrames);
  return { result, clipIds: result.editedClipIds, frame, adjustedDelta: result.appliedDeltaFrames };
}
