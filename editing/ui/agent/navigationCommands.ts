// Agent commands that move the editor's attention: selection, playhead and edit points, playback,
// the timeline view, Timeline In/Out, markers and undo. They run the editor's own actions and
// handlers, so an agent's navigation looks to the user exactly like their own.
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import type { Marker, MarkerColor } from '../../../project/ui/model/markers.ts';
import { makeMarker } from '../../../project/ui/model/markers.ts';
import { markedRange } from '../timeline/marks/timelineMarks.ts';
import { sortMarkersByFrame } from '../timeline/marks/markerEdits.ts';
import {
  clipsAtFrame,
  clipsFromFrame,
  clipsInRange,
  existingClipIds,
  linkedClipIds,
  linkedClipIdsOfMany,
  matchFrameAt,
  nextCutFrame,
  previousCutFrame,
} from '../timeline/ops/index.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';
import { AgentCommandError, type AgentCommandResult } from './agentCommand.ts';
import { clipIdsOf, frameOf, textOf, trackIdsOf, type CommandTable, type ExecutorScope } from './executorScope.ts';

function select(scope: ExecutorScope, ids: readonly string[]): readonly string[] {
  const kept = existingClipIds(scope.document(), ids);
  scope.session.selection.syncSelectedClipIds(kept);
  timelineMenuServices(scope.session).source.state.sourceInsertDrag = null;
  return kept;
}

const playbackData = (scope: ExecutorScope) => ({ isPlaying: scope.session.view.isPlaying, playbackRate: scope.session.view.playbackRate });

/** The clips a jump or range command works on: given (with partners), else the selection, else those under the frame. */
function chosenClips(scope: ExecutorScope, clipIds: unknown, frame: number): readonly string[] {
  const project = scope.document();
  const given = existingClipIds(project, clipIdsOf(clipIds) ?? []);
  if (given.length > 0) return linkedClipIdsOfMany(project, given);
  const selected = existingClipIds(project, scope.session.state.selectedClipIds);
  if (selected.length > 0) return selected;
  return linkedClipIdsOfMany(
    project,
    clipsAtFrame(project, frame).map((clip) => clip.id),
  );
}

function markerFrames(scope: ExecutorScope): readonly number[] {
  return (scope.document().markers as readonly Marker[]).map((marker) => marker.frame);
}

function jumpToMarker(scope: ExecutorScope, direction: 1 | -1): AgentCommandResult {
  const playhead = scope.session.state.playheadFrame;
  const frames = markerFrames(scope).filter((frame) => (direction > 0 ? frame > playhead : frame < playhead));
  if (frames.length === 0) return { message: direction > 0 ? '沒有下一個 marker。' : '沒有上一個 marker。' };
  scope.runAction(direction > 0 ? 'next_marker' : 'previous_marker');
  const frame = scope.session.state.playheadFrame;
  return { message: `已跳到${direction > 0 ? '下' : '上'}一個 marker：frame ${frame}`, data: { frame } };
}

function jumpToEdit(scope: ExecutorScope, direction: 1 | -1, rawTrackIds: unknown): AgentCommandResult {
  const trackIds = trackIdsOf(rawTrackIds);
  const playhead = scope.session.state.playheadFrame;
  const frame = direction > 0 ? nextCutFrame(scope.document(), playhead, trackIds) : previousCutFrame(scope.document(), playhead, trackIds);
  if (frame === undefined) return { message: direction > 0 ? '沒有下一個剪輯點。' : '沒有上一個剪輯點。' };
  // Without a track filter the edit-point keys' own actions run.
  if (trackIds === undefined) scope.runAction(direction > 0 ? 'next_edit' : 'previous_edit');
  else scope.session.transport.handleTimelinePlayheadChange(frame);
  return { message: `已跳到${direction > 0 ? '下' : '上'}一個剪輯點：frame ${frame}`, data: { frame } };
}

function undoSteps(scope: ExecutorScope, count: number): AgentCommandResult {
  let undone = 0;
  while (undone < count && scope.session.timeline.context.history.applyTimelineUndo()) undone += 1;
  if (undone === 0) return { message: '沒有可復原的剪輯。', data: { undone: 0 } };
  const message = undone < count ? `只能復原 ${undone} 步（歷史用完了）。` : `已復原 ${undone} 步。`;
  return { message, data: { undone, requested: count, project: scope.summary() } };
}

export const navigationCommands: CommandTable = {
  select_asset(command, scope) {
    const asset = scope.document().assets.find((candidate) => candidate.id === command.assetId);
    if (!asset) throw new AgentCommandError(`找不到素材：${String(command.assetId)}`);
    scope.host.setSelectedAsset?.(asset.id);
    return { message: `已選取素材：${asset.name}`, data: { assetId: asset.id, name: asset.name, type: asset.type } };
  },
  select_clip(command, scope) {
    const id = String(command.clipId ?? '');
    if (!scope.document().clips.some((clip) => clip.id === id)) throw new AgentCommandError(`找不到 clip：${id}`);
    select(scope, linkedClipIds(scope.document(), id));
    return { message: `已選取 clip：${id}` };
  },
  select_clips(command, scope) {
    const ids = existingClipIds(scope.document(), clipIdsOf(command.clipIds) ?? []);
    if (ids.length === 0) throw new AgentCommandError('沒有可選取的 clips。');
    select(scope, ids);
    return { message: `已選取 ${ids.length} 個 clips。`, data: { clipIds: ids } };
  },
  select_all(_command, scope) {
    if (scope.document().clips.length === 0) throw new AgentCommandError('時間軸沒有 clips。');
    scope.runAction('select_all');
    const ids = scope.session.state.selectedClipIds;
    return { message: `已全選 ${ids.length} 個 clips。`, data: { clipIds: ids } };
  },
  clear_selection(_command, scope) {
    scope.runAction('clear_selection');
    return { message: '已取消選取 clips。', data: { clipIds: [] } };
  },
  select_at_frame(command, scope) {
    const frame = frameOf(command.frame, 0);
    const ids = clipsAtFrame(scope.document(), frame, trackIdsOf(command.trackIds)).map((clip) => clip.id);
    if (ids.length === 0) throw new AgentCommandError(`frame ${frame} 沒有 clip。`);
    select(scope, ids);
    return { message: `已選取 frame ${frame} 上的 ${ids.length} 個 clips。`, data: { clipIds: ids } };
  },
  select_range(command, scope) {
    const startFrame = frameOf(command.startFrame, 0);
    const endFrame = Math.max(startFrame + 1, frameOf(command.endFrame, startFrame + 1));
    const ids = clipsInRange(scope.document(), startFrame, endFrame, trackIdsOf(command.trackIds)).map((clip) => clip.id);
    if (ids.length === 0) throw new AgentCommandError(`range ${startFrame}-${endFrame} 沒有 clip。`);
    select(scope, ids);
    return { message: `已選取 range ${startFrame}-${endFrame} 內的 ${ids.length} 個 clips。`, data: { clipIds: ids } };
  },
  select_next_clip: (command, scope) => stepGroup(scope, 1, command.trackIds),
  select_previous_clip: (command, scope) => stepGroup(scope, -1, command.trackIds),
  select_forward_clips: (command, scope) => selectFrom(scope, 1, command.frame, command.trackIds),
  select_backward_clips: (command, scope) => selectFrom(scope, -1, command.frame, command.trackIds),
  jump_to_selection_start: (command, scope) => jumpToSelection(scope, 'start', command.clipIds),
  jump_to_selection_end: (command, scope) => jumpToSelection(scope, 'end', command.clipIds),
  set_playhead(command, scope) {
    if (typeof command.frame !== 'number' || !Number.isFinite(command.frame)) throw new AgentCommandError('frame 必須是數字。');
    scope.session.transport.handleTimelinePlayheadChange(command.frame);
    return { message: `播放頭已移到 frame ${command.frame}` };
  },
  step_playhead(command, scope) {
    if (typeof command.frames !== 'number' || !Number.isFinite(command.frames)) throw new AgentCommandError('frames 必須是數字。');
    scope.session.transport.handleStepTimelinePlayhead(command.frames);
    return { message: `播放頭已移動 ${command.frames} frames。`, data: { playheadFrame: scope.session.state.playheadFrame } };
  },
  jump_to_next_edit: (command, scope) => jumpToEdit(scope, 1, command.trackIds),
  jump_to_previous_edit: (command, scope) => jumpToEdit(scope, -1, command.trackIds),
  match_frame(command, scope) {
    const project = scope.document();
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const named = project.clips.find((clip) => clip.id === command.clipId);
    // A named clip is matched at the frame brought into its own timeline range.
    const found = named
      ? matchFrameAt({ ...project, clips: [named] }, Math.min(Math.max(frame, named.timelineStartFrame), clipEndFrame(named) - 1))
      : matchFrameAt(project, frame, trackIdsOf(command.trackIds));
    if (!found) throw new AgentCommandError(`frame ${frame} 沒有可 Match Frame 的素材。`);
    select(scope, linkedClipIds(project, found.clip.id));
    timelineMenuServices(scope.session).source.setSourceSelection(found.asset, {
      inFrame: found.clip.sourceInFrame,
      outFrame: found.clip.sourceOutFrame,
      frame: found.sourceFrame,
    });
    const { asset } = found;
    return {
      message: `已 Match Frame：${asset.name} frame ${found.sourceFrame}`,
      data: {
        assetId: asset.id,
        name: asset.name,
        type: asset.type,
        durationFrames: asset.durationFrames,
        sourceFrame: found.sourceFrame,
        sourceInFrame: found.clip.sourceInFrame,
        sourceOutFrame: found.clip.sourceOutFrame,
      },
    };
  },
  play(_command, scope) {
    scope.session.transport.handleSetPlaybackRate(1);
    return { message: '已送出播放指令。', data: playbackData(scope) };
  },
  pause(_command, scope) {
    scope.session.transport.handlePausePlayback();
    return { message: '已送出暫停指令。', data: playbackData(scope) };
  },
  reverse_play(_command, scope) {
    scope.session.transport.handleSetPlaybackRate(-1);
    return { message: '已送出反向播放指令。', data: playbackData(scope) };
  },
  toggle_playback(_command, scope) {
    scope.runAction('play_toggle');
    return { message: '已送出播放/暫停切換指令。', data: playbackData(scope) };
  },
  set_playback_rate(command, scope) {
    const { playbackRate } = scope.session.transport.handleSetPlaybackRate(command.rate);
    return { message: `播放速度已設為 ${playbackRate}x。`, data: { ...playbackData(scope), playbackRate } };
  },
  play_around_cut(command, scope) {
    const fps = scope.document().fps > 0 ? scope.document().fps : 30;
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const pre = typeof command.preRollFrames === 'number' ? command.preRollFrames : fps;
    const post = typeof command.postRollFrames === 'number' ? command.postRollFrames : fps;
    const played = scope.session.transport.handlePlayAroundCut(frame, pre, post);
    if (!played) throw new AgentCommandError('無法播放剪點周圍。');
    return { message: `已播放剪點周圍：${played.startFrame} - ${played.stopFrame}`, data: played };
  },
  play_timeline_range(command, scope) {
    const loop = command.loop === true;
    const given = typeof command.inFrame === 'number' && typeof command.outFrame === 'number';
    const played = given
      ? scope.session.transport.handlePlayTimelineRange(loop, frameOf(command.inFrame, 0), frameOf(command.outFrame, 0))
      : scope.session.transport.handlePlayTimelineRange(loop);
    if (!played) throw new AgentCommandError('沒有有效的 Timeline In/Out 可播放。');
    const label = loop ? '循環播放' : '播放';
    return { message: `${label} Timeline In/Out：${played.inFrame} - ${played.outFrame}`, data: { inFrame: played.inFrame, outFrame: played.outFrame, loop } };
  },
  zoom_timeline(command, scope) {
    if (typeof command.delta !== 'number' || !Number.isFinite(command.delta)) throw new AgentCommandError('delta 必須是數字。');
    scope.session.transport.requestTimelineZoom(command.delta);
    return { message: `已調整時間軸縮放：${command.delta > 0 ? '+' : ''}${command.delta}。`, data: { delta: command.delta } };
  },
  fit_timeline(command, scope) {
    const selection = command.mode === 'selection';
    const before = scope.session.view.pixelsPerSecond;
    // The view keys' own actions fit; the reply says what the fit covered.
    const chosen = existingClipIds(scope.document(), scope.session.state.selectedClipIds);
    scope.runAction(selection ? 'fit_selection' : 'fit_all');
    const mode = selection && chosen.length > 0 ? { mode: 'selection', clipIds: chosen } : { mode: 'all' };
    return { message: selection ? '已縮放到選取 clips。' : '已縮放到整條時間軸。', data: { ...mode, pixelsPerSecond: before } };
  },
  set_timeline_snap(command, scope) {
    const on = command.enabled === true;
    scope.session.transport.handleTimelineSnapEnabledChange(on);
    return { message: on ? '時間軸吸附已開啟。' : '時間軸吸附已關閉。', data: { timelineSnapEnabled: on } };
  },
  set_timeline_follow_playhead(command, scope) {
    const on = command.enabled === true;
    scope.session.transport.handleTimelineFollowPlayheadEnabledChange(on);
    return { message: on ? '播放頭跟隨已開啟。' : '播放頭跟隨已關閉。', data: { timelineFollowPlayheadEnabled: on } };
  },
  set_timeline_range(command, scope) {
    const inFrame = typeof command.inFrame === 'number' && Number.isFinite(command.inFrame) ? frameOf(command.inFrame, 0) : null;
    const outFrame = typeof command.outFrame === 'number' && Number.isFinite(command.outFrame) ? frameOf(command.outFrame, 0) : null;
    scope.session.ranges.setTimelineRange(inFrame, outFrame);
    const range = markedRange(scope.session.view.marks) ?? null;
    if (!range) return { message: 'Timeline In/Out 範圍無效。', data: { timelineRange: null } };
    return { message: `已設定 Timeline In/Out：${range.inFrame} - ${range.outFrame}`, data: { timelineRange: range } };
  },
  set_timeline_range_to_selection(command, scope) {
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const ids = chosenClips(scope, command.clipIds, frame);
    const set = ids.length > 0 ? scope.session.ranges.handleSetTimelineRangeToSelection(ids, frame) : undefined;
    if (!set) throw new AgentCommandError('沒有 clip 可設定 Timeline In/Out。');
    return {
      message: `已把 Timeline In/Out 套用到選取 clips：${set.inFrame} - ${set.outFrame}`,
      data: { timelineRange: { inFrame: set.inFrame, outFrame: set.outFrame } },
    };
  },
  clear_timeline_range(_command, scope) {
    scope.runAction('clear_range');
    return { message: '已清除 Timeline In/Out。' };
  },
  add_marker(command, scope) {
    const before = scope.document();
    const marker = makeMarker(
      {
        frame: frameOf(command.frame, scope.session.state.playheadFrame),
        label: command.label,
        note: command.note,
        color: command.color as MarkerColor | undefined,
        source: 'ai',
      },
      new Date(scope.now()),
    );
    scope.pushAgentTimelineHistory(before.clips);
    scope.installDocument({ ...before, markers: sortMarkersByFrame([...before.markers, marker]) });
    return { message: `已新增 marker：${marker.label} @ frame ${marker.frame}`, data: { marker, project: scope.summary() } };
  },
  delete_marker(command, scope) {
    const before = scope.document();
    const markers = before.markers as readonly Marker[];
    const markerId = textOf(command.markerId);
    const frame = frameOf(command.frame, scope.session.state.playheadFrame);
    const target = markerId !== undefined ? markers.find((marker) => marker.id === markerId) : markers.find((marker) => marker.frame === frame);
    if (!target) return { message: '找不到要刪除的 marker。' };
    scope.pushAgentTimelineHistory(before.clips);
    scope.installDocument({ ...before, markers: markers.filter((marker) => marker !== target) });
    return { message: `已刪除 marker：${target.label}`, data: { markerId: target.id, project: scope.summary() } };
  },
  jump_to_next_marker: (_command, scope) => jumpToMarker(scope, 1),
  jump_to_previous_marker: (_command, scope) => jumpToMarker(scope, -1),
  undo(_command, scope) {
    if (scope.session.state.history.past.length === 0) return { message: '沒有可復原的剪輯。' };
    scope.runAction('undo');
    return { message: '已復原上一個剪輯動作。', data: scope.summary() };
  },
  redo(_command, scope) {
    if (scope.session.state.history.future.length === 0) return { message: '沒有可重做的剪輯。' };
    scope.runAction('redo');
    return { message: '已重做下一個剪輯動作。', data: scope.summary() };
  },
  undo_steps(command, scope) {
    const count = typeof command.count === 'number' && Number.isFinite(command.count) ? Math.max(0, Math.round(command.count)) : 1;
    return undoSteps(scope, count);
  },
};

function stepGroup(scope: ExecutorScope, direction: 1 | -1, rawTrackIds: unknown): AgentCommandResult {
  const trackIds = trackIdsOf(rawTrackIds);
  let ids: readonly string[] | undefined;
  if (trackIds === undefined) {
    // Tab and Shift+Tab's own action; it answers nothing, so the selection tells whether it moved.
    const before = scope.session.state.selectedClipIds;
    scope.runAction('select_adjacent_clip', { direction });
    const after = scope.session.state.selectedClipIds;
    ids = after !== before && after.length > 0 ? after : undefined;
  } else ids = scope.session.selection.handleSelectAdjacentClip(direction, trackIds);
  if (!ids || ids.length === 0) throw new AgentCommandError(direction > 0 ? '沒有下一個 clip。' : '沒有上一個 clip。');
  const starts = scope
    .document()
    .clips.filter((clip) => ids.includes(clip.id))
    .map((clip) => clip.timelineStartFrame);
  return { message: direction > 0 ? '已選取 下一個 clip group。' : '已選取 上一個 clip group。', data: { clipIds: ids, startFrame: Math.min(...starts) } };
}

function selectFrom(scope: ExecutorScope, direction: 1 | -1, rawFrame: unknown, rawTrackIds: unknown): AgentCommandResult {
  const frame = frameOf(rawFrame, scope.session.state.playheadFrame);
  const found = clipsFromFrame(scope.document(), frame, direction, trackIdsOf(rawTrackIds));
  if (found.length === 0) throw new AgentCommandError(direction > 0 ? '播放頭後方沒有 clip。' : '播放頭前方沒有 clip。');
  const picked = scope.session.selection.handleSelectClipsFromFrame(direction, frame, trackIdsOf(rawTrackIds));
  const ids =
    picked?.clipIds ??
    select(
      scope,
      linkedClipIdsOfMany(
        scope.document(),
        found.map((clip) => clip.id),
      ),
    );
  return { message: `已選取 frame ${frame} ${direction > 0 ? '後方' : '前方'} clips。`, data: { clipIds: ids, frame } };
}

function jumpToSelection(scope: ExecutorScope, edge: 'start' | 'end', rawClipIds: unknown): AgentCommandResult {
  const ids = chosenClips(scope, rawClipIds, scope.session.state.playheadFrame);
  const jumped = ids.length > 0 ? scope.session.selection.handleJumpToSelectionBoundary(edge, ids) : undefined;
  if (!jumped) throw new AgentCommandError('沒有 clip 可跳轉。');
  return { message: edge === 'start' ? '已跳到選取 clips 的開頭。' : '已跳到選取 clips 的結尾。', data: { frame: jumped.frame, clipIds: jumped.clipIds } };
}
