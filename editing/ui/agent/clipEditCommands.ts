// Agent commands that cut, delete, move, trim and link clips already on the timeline. Each resolves
// its clips or range, refuses locked tracks, runs one timeline edit operation and commits its result
// as one undo step; the four playhead edits are the keyboard's own.
import { sequenceEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { markedRange } from '../timeline/marks/timelineMarks.ts';
import {
  assetLengthsFor,
  bladeableClipIds,
  closeGapAtFrame,
  deleteClips,
  existingClipIds,
  linkedClipIds,
  linkedClipIdsOfMany,
  liftRange,
  lockedTrackMessage,
  moveClips,
  resolveTrackIds,
  rippleDeleteRange,
  rippleDeleteRanges,
  rippleTracksForClips,
  rippleTrimToFrame,
  shiftClips,
  splitClipsAtFrame,
  trimClipsToFrame,
  type EditResult,
} from '../timeline/ops/index.ts';
import { CommandRefusal, getBladeClipIdsAtFrame } from '../timeline/commands/commandClips.ts';
import { rippleTrimAtFrame, rollEditAtPlayheadByFrames, slideSelectedClipsByFrames, slipSelectedClipsByFrames } from '../timeline/commands/playheadEdits.ts';
import { AgentCommandError, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import { clipIdsOf, earliestStartOf, frameOf, textOf, trackIdsOf, type CommandTable, type ExecutorScope } from './executorScope.ts';
import { expandMoveRequests, parseRippleRanges, snapMovesToEditPoints } from './ops/requests.ts';

/** Refuses when any target track is locked, naming those tracks. */
function refuseLockedTracks(scope: ExecutorScope, trackIds: readonly string[]): void {
  const project = scope.document();
  const locked = project.tracks.filter((track) => trackIds.includes(track.id) && track.locked === true);
  if (locked.length > 0) throw new AgentCommandError(lockedTrackMessage(project, trackIds));
}

/** A keyboard edit's refusal becomes the command's failure. */
function keyboardEdit<T>(body: () => T): T {
  try {
    return body();
  } catch (error) {
    if (error instanceof CommandRefusal) throw new AgentCommandError(error.message);
    throw error;
  }
}

function commitResult(scope: ExecutorScope, result: EditResult, selected?: readonly string[]): void {
  const ids = selected ?? result.selectedClipIds;
  scope.commitAgentClips(scope.document(), result.clips, result.selectedClipId ?? ids?.[0], ids);
}

function rangeDelete(scope: ExecutorScope, command: AgentCommand, lift: boolean): AgentCommandResult {
  const startFrame = frameOf(command.startFrame, Number.NaN);
  const endFrame = frameOf(command.endFrame, Number.NaN);
  if (!Number.isFinite(startFrame) || !Number.isFinite(endFrame)) throw new AgentCommandError('startFrame 和 endFrame 必須是數字。');
  const project = scope.document();
  const tracks = resolveTrackIds(project, trackIdsOf(command.trackIds));
  refuseLockedTracks(scope, tracks);
  const stamp = scope.now();
  const result = lift
    ? liftRange(project.clips, startFrame, endFrame, tracks, (clip) => `clip_${clip.id}_after_lift_${endFrame}_${stamp}`)
    : rippleDeleteRange(project.clips, startFrame, endFrame, tracks, (clip) => `clip_${clip.id}_after_${endFrame}_${stamp}`);
  if (!result.changed) return { message: result.reason ?? '這個範圍沒有影響任何 clip。' };
  commitResult(scope, result);
  return { message: `已 ${lift ? 'lift' : 'ripple'} delete 範圍：${startFrame} - ${endFrame}。`, data: scope.summary() };
}

function timelineRangeDelete(scope: ExecutorScope, command: AgentCommand, lift: boolean): AgentCommandResult {
  const range = markedRange(scope.session.view.marks);
  if (!range) return { message: '尚未設定有效 Timeline In/Out。' };
  const project = scope.document();
  const tracks = resolveTrackIds(project, trackIdsOf(command.trackIds));
  refuseLockedTracks(scope, tracks);
  const stamp = scope.now();
  const { inFrame, outFrame } = range;
  const result = lift
    ? liftRange(project.clips, inFrame, outFrame, tracks, (clip) => `clip_${clip.id}_after_lift_${outFrame}_${stamp}`)
    : rippleDeleteRange(project.clips, inFrame, outFrame, tracks, (clip) => `clip_${clip.id}_after_${outFrame}_${stamp}`);
  if (!result.changed) return { message: result.reason ?? 'Timeline In/Out 沒有影響任何 clip。' };
  commitResult(scope, result);
  scope.session.ranges.setTimelineRange(null, null);
  scope.session.transport.handleTimelinePlayheadChange(inFrame);
  return { message: `已 ${lift ? 'lift delete' : 'extract'} Timeline In/Out：${inFrame} - ${outFrame}`, data: scope.summary() };
}

function trimCommand(scope: ExecutorScope, command: AgentCommand, ripple: boolean): AgentCommandResult {
  const ids = scope.resolveCommandClipIds(command.clipIds);
  scope.refuseLocked(ids);
  const project = scope.document();
  const edge = command.edge === 'start' ? 'start' : 'end';
  const frame = frameOf(command.frame, scope.session.state.playheadFrame);
  const stamp = scope.now();
  const result = ripple
    ? rippleTrimToFrame(project.clips, ids, edge, frame, (clip) => `clip_${clip.id}_ripple_trim_${frame}_${stamp}`)
    : trimClipsToFrame(project.clips, ids, edge, frame, assetLengthsFor(project, ids));
  if (!result.changed) return { message: result.reason ?? (ripple ? '沒有 ripple trim 任何 clip。' : '沒有修剪任何 clip。') };
  commitResult(scope, result);
  return { message: `已${ripple ? ' ripple trim' : '修剪'} ${ids.length} 個 clips。`, data: scope.summary() };
}

export const clipEditCommands: CommandTable = {
  split_selected(command, scope) {
    const project = scope.document();
    const named = textOf(command.clipId);
    const ids = named !== undefined && project.clips.some((clip) => clip.id === named) ? linkedClipIds(project, named) : scope.resolveCommandClipIds(undefined);
    scope.refuseLocked(ids);
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const stamp = scope.now();
    const result = splitClipsAtFrame(project.clips, ids, frame, (clip) => `clip_${clip.id}_${stamp}`);
    if (!result.changed) return { message: '沒有可切開的 clip。' };
    commitResult(scope, result);
    return { message: `已在 frame ${frame} 切開 clip。` };
  },
  split_clip(command, scope) {
    const project = scope.document();
    const clipId = String(command.clipId ?? '');
    if (!project.clips.some((clip) => clip.id === clipId)) throw new AgentCommandError(`找不到 clip：${clipId}`);
    if (typeof command.atFrame !== 'number' || !Number.isFinite(command.atFrame)) throw new AgentCommandError('atFrame 必須是數字。');
    const atFrame = frameOf(command.atFrame, 0);
    const ids = linkedClipIds(project, clipId);
    scope.refuseLocked(ids, true);
    const stamp = scope.now();
    const result = splitClipsAtFrame(project.clips, ids, atFrame, (clip) => `clip_${clip.id}_split_${atFrame}_${stamp}`);
    if (!result.changed) throw new AgentCommandError(result.reason ?? `frame ${atFrame} 無法切開 clip。`);
    commitResult(scope, result);
    const rightClipIds = result.selectedClipIds ?? [];
    return {
      message: `已在 frame ${atFrame} 切開 clip：${clipId}。`,
      data: { clipId, atFrame, splitClipIds: ids, rightClipIds, project: scope.summary() },
    };
  },
  blade_at_frame(command, scope) {
    const project = scope.document();
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const given = existingClipIds(project, clipIdsOf(command.clipIds) ?? []);
    const ids = given.length > 0 ? linkedClipIdsOfMany(project, given) : getBladeClipIdsAtFrame(project, frame, trackIdsOf(command.trackIds));
    if (ids.length === 0) throw new AgentCommandError(`frame ${frame} 沒有可切開的 clip。`);
    scope.refuseLocked(ids, true);
    const cut = bladeableClipIds(project, ids, frame);
    const stamp = scope.now();
    const result = splitClipsAtFrame(project.clips, cut, frame, (clip) => `clip_${clip.id}_blade_${frame}_${stamp}`);
    if (cut.length === 0 || !result.changed) return { message: '沒有可切開的 clip。' };
    commitResult(scope, result);
    scope.session.transport.handleTimelinePlayheadChange(frame);
    return { message: `已在 frame ${frame} 對下方 clips 做 Add Edit。`, data: { frame, clipIds: cut } };
  },
  delete_selected(command, scope) {
    const project = scope.document();
    const named = textOf(command.clipId);
    const ids = named !== undefined ? existingClipIds(project, [named]) : existingClipIds(project, scope.session.state.selectedClipIds);
    const chosen = ids.length > 0 ? ids : existingClipIds(project, [scope.session.state.selectedClipId]);
    scope.refuseLocked(chosen);
    const result = deleteClips(project.clips, chosen);
    if (chosen.length === 0 || !result.changed) return { message: '沒有可刪除的 clip。' };
    scope.commitAgentClips(project, result.clips, result.clips[0]?.id);
    return { message: `已刪除 ${chosen.length} 個 clip。` };
  },
  remove_clips(command, scope) {
    const project = scope.document();
    const requested = clipIdsOf(command.clipIds) ?? [];
    if (requested.length === 0) throw new AgentCommandError('remove_clips 需要至少一個 clipId。');
    const missing = requested.find((id) => !project.clips.some((clip) => clip.id === id));
    if (missing !== undefined) throw new AgentCommandError(`找不到 clip：${missing}`);
    const removed = linkedClipIdsOfMany(project, requested);
    scope.refuseLocked(removed, true);
    const result = deleteClips(project.clips, removed);
    if (!result.changed) throw new AgentCommandError(result.reason ?? 'remove_clips 沒有刪除任何 clip。');
    const frame = earliestStartOf(project.clips, removed, scope.session.state.playheadFrame);
    scope.commitAgentClips(project, result.clips, result.clips[0]?.id);
    const reviewPlayback = scope.review(command, frame);
    const linked = removed.length - requested.length;
    const message = linked > 0 ? `已移除 ${removed.length} 個 clips（包含 ${linked} 個 linked clips）。` : `已移除 ${removed.length} 個 clips。`;
    return { message, data: { requestedClipIds: requested, removedClipIds: removed, reviewPlayback: reviewPlayback ?? null, project: scope.summary() } };
  },
  ripple_delete_selected(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    scope.refuseLocked(ids);
    const project = scope.document();
    const listed = project.clips.filter((clip) => ids.includes(clip.id));
    const start = Math.min(...listed.map((clip) => clip.timelineStartFrame));
    const end = sequenceEndFrame(listed);
    const stamp = scope.now();
    const result = rippleDeleteRange(project.clips, start, end, rippleTracksForClips(project, ids), (clip) => `clip_${clip.id}_after_${end}_${stamp}`);
    if (!result.changed) return { message: result.reason ?? '沒有可 ripple delete 的 clip。' };
    const primary = result.selectedClipId;
    commitResult(scope, result, primary ? linkedClipIds(result.clips, primary) : []);
    return { message: `已 ripple delete ${ids.length} 個 clips 的範圍：${start} - ${end}。`, data: scope.summary() };
  },
  ripple_delete_range: (command, scope) => rangeDelete(scope, command, false),
  lift_delete_range: (command, scope) => rangeDelete(scope, command, true),
  ripple_delete_ranges(command, scope) {
    const ranges = parseRippleRanges(command.ranges);
    const project = scope.document();
    const tracks = resolveTrackIds(project, trackIdsOf(command.trackIds));
    refuseLockedTracks(scope, tracks);
    const stamp = scope.now();
    const result = rippleDeleteRanges(project.clips, ranges, tracks, (clip, frame, index) => `clip_${clip.id}_after_${index}_${frame}_${stamp}`);
    if (!result.changed) throw new AgentCommandError(result.reason ?? 'ripple_delete_ranges 沒有影響任何 clip。');
    commitResult(scope, result);
    return { message: `已 ripple delete ${ranges.length} 個範圍。`, data: { ranges, trackIds: tracks, project: scope.summary() } };
  },
  ripple_delete_timeline_range: (command, scope) => timelineRangeDelete(scope, command, false),
  extract_timeline_range: (command, scope) => timelineRangeDelete(scope, command, false),
  lift_delete_timeline_range: (command, scope) => timelineRangeDelete(scope, command, true),
  lift_timeline_range: (command, scope) => timelineRangeDelete(scope, command, true),
  close_gap_at_playhead(command, scope) {
    const project = scope.document();
    const tracks = resolveTrackIds(project, trackIdsOf(command.trackIds));
    refuseLockedTracks(scope, tracks);
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const result = closeGapAtFrame(project.clips, frame, tracks);
    scope.session.transport.handleTimelinePlayheadChange(frame);
    if (!result.changed) return { message: result.reason ?? '播放頭不在可關閉的 gap 裡。' };
    commitResult(scope, { ...result, reason: undefined });
    return { message: `已關閉 frame ${frame} 所在 gap：${result.reason ?? ''}`, data: scope.summary() };
  },
  insert_gap_at_playhead(command, scope) {
    if (typeof command.durationFrames !== 'number' || !Number.isFinite(command.durationFrames)) throw new AgentCommandError('durationFrames 必須是數字。');
    const frame = typeof command.frame === 'number' ? command.frame : undefined;
    const inserted = scope.session.timeline.handleInsertGapAtPlayhead(command.durationFrames, trackIdsOf(command.trackIds), frame);
    if (!inserted) throw new AgentCommandError('插入空白失敗。');
    return { message: `已在 frame ${inserted.frame} 插入 ${inserted.durationFrames} frames 空白。`, data: scope.summary() };
  },
  move_selected(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    scope.refuseLocked(ids);
    const project = scope.document();
    const first = project.clips.find((clip) => clip.id === ids[0]);
    const wanted =
      typeof command.timelineStartFrame === 'number' && first
        ? command.timelineStartFrame - first.timelineStartFrame
        : typeof command.frameDelta === 'number'
          ? command.frameDelta
          : 0;
    const earliest = earliestStartOf(project.clips, ids, 0);
    const delta = Math.max(-earliest, Math.round(Number.isFinite(wanted) ? wanted : 0));
    const result = shiftClips(project.clips, ids, delta);
    if (!result.changed) return { message: result.reason ?? '沒有移動任何 clip。' };
    commitResult(scope, result, ids);
    return { message: `已移動 ${ids.length} 個 clips。`, data: scope.summary() };
  },
  move_clips(command, scope) {
    const project = scope.document();
    let moves = expandMoveRequests(project, command.moves);
    if (command.snapToEditPoints === true) {
      const fps = project.fps > 0 ? project.fps : 30;
      const threshold = typeof command.snapThresholdFrames === 'number' ? command.snapThresholdFrames : Math.ceil(fps / 6);
      moves = snapMovesToEditPoints(project.clips, moves, scope.session.state.playheadFrame, threshold);
    }
    const ids = moves.map((move) => move.clipId);
    scope.refuseLocked(existingClipIds(project, ids));
    const stamp = scope.now();
    const result = moveClips(project.clips, moves, project.tracks, {
      overwrite: true,
      makeClipId: (clip, frame) => `clip_${clip.id}_after_move_overwrite_${frame}_${stamp}`,
    });
    if (!result.changed) throw new AgentCommandError(result.reason ?? 'move_clips 沒有移動任何 clip。');
    commitResult(scope, result);
    const reviewPlayback = scope.review(command, earliestStartOf(result.clips, ids, scope.session.state.playheadFrame));
    return { message: `已批次移動 ${ids.length} 個 clips。`, data: { movedClipIds: ids, reviewPlayback: reviewPlayback ?? null, project: scope.summary() } };
  },
  trim_selected: (command, scope) => trimCommand(scope, command, false),
  ripple_trim_selected: (command, scope) => trimCommand(scope, command, true),
  ripple_trim_at_playhead(command, scope) {
    const edge = command.edge === 'start' ? 'start' : 'end';
    const frame = typeof command.frame === 'number' ? command.frame : undefined;
    const done = keyboardEdit(() =>
      rippleTrimAtFrame(scope.session.timeline.context, edge, { clipIds: clipIdsOf(command.clipIds), trackIds: trackIdsOf(command.trackIds), frame }),
    );
    const where = edge === 'start' ? '開頭' : '結尾';
    return { message: `已在 frame ${done.frame} ripple trim ${done.clipIds.length} 個 clips 的${where}。`, data: scope.summary() };
  },
  slip_selected(command, scope) {
    const done = keyboardEdit(() => slipSelectedClipsByFrames(scope.session.timeline.context, Number(command.frameDelta ?? 0), clipIdsOf(command.clipIds)));
    return { message: `已 slip ${done.clipIds.length} 個 clips ${done.adjustedDelta} frames。`, data: scope.summary() };
  },
  slide_selected(command, scope) {
    const done = keyboardEdit(() => slideSelectedClipsByFrames(scope.session.timeline.context, Number(command.frameDelta ?? 0), clipIdsOf(command.clipIds)));
    return { message: `已 slide ${done.clipIds.length} 個 clips ${done.adjustedDelta} frames。`, data: scope.summary() };
  },
  roll_edit_at_playhead(command, scope) {
    const frame = typeof command.frame === 'number' ? command.frame : undefined;
    const done = keyboardEdit(() =>
      rollEditAtPlayheadByFrames(scope.session.timeline.context, Number(command.frameDelta ?? 0), { frame, trackIds: trackIdsOf(command.trackIds) }),
    );
    return { message: `已在 frame ${done.frame} roll edit ${done.adjustedDelta} frames，影響 ${done.clipIds.length} 個 clips。`, data: scope.summary() };
  },
  link_selected(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    const linked = scope.session.ranges.linkSelectedClips(ids);
    if (!linked) throw new AgentCommandError('Link selected clips 失敗。');
    return { message: `已 Link ${linked.clipIds.length} 個 clips。`, data: { clipIds: linked.clipIds, linkGroupId: linked.linkGroupId, project: scope.summary() } };
  },
  unlink_selected(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    const unlinked = scope.session.ranges.unlinkSelectedClips(ids);
    if (!unlinked) throw new AgentCommandError('Unlink selected clips 失敗。');
    return { message: `已 Unlink ${unlinked.clipIds.length} 個 clips。`, data: { clipIds: unlinked.clipIds, project: scope.summary() } };
  },
};
