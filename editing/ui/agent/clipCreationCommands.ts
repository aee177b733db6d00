// Agent commands that bring material onto the timeline (source ranges, asset entries, text clips,
// copies, freeze frames), swap a clip's media and change clip properties and keyframes.
import { ProjectChangedError } from '../../../project/ui/actions/projectSwitchGuard.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { sequenceEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { stampUpdatedAt } from '../../../project/ui/model/document.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { placementTracks, placeSourceRange } from '../sourceMonitor/model/placement.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';
import { changesLockedTracks, copyClips, duplicateClips, existingClipIds, linkedClipIdsOfMany, lockedTrackMessage, pasteClips } from '../timeline/ops/index.ts';
import { AgentCommandError, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import { clipIdsOf, earliestStartOf, frameOf, latestEndOf, textOf, trackIdOf, unavailable, type CommandTable, type ExecutorScope } from './executorScope.ts';
import { applyClipPatch, parseClipPatch } from './ops/clipPatch.ts';
import { errorText } from './ops/fieldRules.ts';
import { addClipEntries, addTextClip, insertClipEntries, replaceClipMedia, type EntryPlacement } from './ops/placements.ts';
import { KEYFRAME_PROPERTIES, expandDuplicateRequests, setClipKeyframes, type KeyframeProperty } from './ops/requests.ts';
import { applyClipProperties, hasSourceRangeFields, parseClipProperties, parseSourceRangeFields, resolveSourceRange } from './ops/sourceRange.ts';
import { validateClipPatch, validateClipReplacement, validateTimeline } from './timelineValidation.ts';

const sourceState = (scope: ExecutorScope) => timelineMenuServices(scope.session).source.state;

function sourceSummary(scope: ExecutorScope, assetId: string) {
  const asset = scope.document().assets.find((candidate) => candidate.id === assetId);
  const state = sourceState(scope);
  return {
    assetId,
    name: asset?.name ?? '',
    type: asset?.type ?? '',
    durationFrames: asset?.durationFrames ?? 0,
    sourceFrame: state.sourceFrame,
    sourceInFrame: state.sourceInFrame,
    sourceOutFrame: state.sourceOutFrame,
  };
}

function placedReply(scope: ExecutorScope, command: AgentCommand, placed: EntryPlacement, key: 'insertedClipIds' | 'addedClipIds'): AgentCommandResult {
  if (!placed.ok || !placed.clips) throw new AgentCommandError(placed.message);
  const before = scope.document();
  if (changesLockedTracks(before, placed.clips)) throw new AgentCommandError(lockedTrackMessage(before));
  scope.commitAgentClips(before, placed.clips, placed.selectedClipId, linkedClipIdsOfMany({ clips: placed.clips }, placed.selectedClipIds ?? []));
  const reviewPlayback = scope.review(command, placed.timelineStartFrame ?? 0, placed.timelineEndFrame);
  return {
    message: placed.message,
    data: {
      [key]: placed.placedClipIds ?? [],
      timelineStartFrame: placed.timelineStartFrame,
      timelineEndFrame: placed.timelineEndFrame,
      reviewPlayback: reviewPlayback ?? null,
      project: scope.summary(),
    },
  };
}

function pasteInto(scope: ExecutorScope, clipboard: ReturnType<typeof copyClips>, frame: number): AgentCommandResult {
  const before = scope.document();
  const pasted = pasteClips(before, clipboard, frame, scope.now());
  if (!pasted.ok || !pasted.clips) throw new AgentCommandError(pasted.message);
  if (changesLockedTracks(before, pasted.clips)) throw new AgentCommandError(lockedTrackMessage(before));
  scope.commitAgentClips(before, pasted.clips, pasted.selectedClipId, pasted.selectedClipIds);
  return { message: `已貼上 ${pasted.selectedClipIds?.length ?? clipboard?.clips.length ?? 0} 個 clips。`, data: scope.summary() };
}

export const clipCreationCommands: CommandTable = {
  open_source(command, scope) {
    const asset = scope.document().assets.find((candidate) => candidate.id === command.assetId);
    if (!asset) throw new AgentCommandError(`找不到素材：${String(command.assetId)}`);
    try {
      timelineMenuServices(scope.session).source.setSourceSelection(asset, { inFrame: 0, outFrame: Number.MAX_SAFE_INTEGER });
    } catch (error) {
      throw new AgentCommandError(errorText(error, `找不到素材：${asset.id}`));
    }
    return { message: `已在 Source Monitor 開啟：${asset.name}`, data: sourceSummary(scope, asset.id) };
  },
  set_source_range(command, scope) {
    const assetId = textOf(command.assetId) ?? sourceState(scope).sourceAssetId ?? '';
    const asset = scope.document().assets.find((candidate) => candidate.id === assetId);
    if (!asset) throw new AgentCommandError('沒有可設定 In/Out 的 Source 素材。');
    const frame = typeof command.sourceFrame === 'number' ? frameOf(command.sourceFrame, 0) : undefined;
    try {
      timelineMenuServices(scope.session).source.setSourceSelection(asset, {
        inFrame: typeof command.sourceInFrame === 'number' ? command.sourceInFrame : undefined,
        outFrame: typeof command.sourceOutFrame === 'number' ? command.sourceOutFrame : undefined,
        frame,
      });
    } catch (error) {
      throw new AgentCommandError(errorText(error, '沒有可設定 In/Out 的 Source 素材。'));
    }
    const state = sourceState(scope);
    return { message: `已設定 Source 範圍：${state.sourceInFrame} - ${state.sourceOutFrame}`, data: sourceSummary(scope, asset.id) };
  },
  insert_source_at(command, scope) {
    const project = scope.document();
    const state = sourceState(scope);
    const assetId = textOf(command.assetId) ?? state.sourceAssetId ?? '';
    const asset = project.assets.find((candidate) => candidate.id === assetId);
    if (!asset) throw new AgentCommandError('沒有可放入時間軸的 Source 素材。');
    const fps = project.fps > 0 ? project.fps : 30;
    const length = Math.max(1, asset.durationFrames > 0 ? asset.durationFrames : 5 * fps);
    const fields = hasSourceRangeFields(command)
      ? parseSourceRangeFields(command, 'insert_source_at')
      : state.sourceAssetId === asset.id
        ? { sourceInFrame: state.sourceInFrame, sourceOutFrame: state.sourceOutFrame }
        : {};
    const range = resolveSourceRange(length, fields, 'insert_source_at');
    const tracks = placementTracks(project, asset, trackIdOf(command.trackId), trackIdOf(command.audioTrackId));
    const editMode = command.editMode === 'insert' || command.editMode === 'overwrite' ? command.editMode : 'place';
    const start = frameOf(command.timelineStartFrame, sequenceEndFrame(project.clips));
    const placed = placeSourceRange(
      project,
      { assetId: asset.id, trackId: tracks.primaryTrackId, audioTrackId: tracks.audioTrackId, ...range, timelineStartFrame: start, editMode },
      scope.now(),
    );
    if (!placed.ok) throw new AgentCommandError(placed.message);
    scope.commitAgentClips(project, placed.clips, placed.selectedClipId, placed.selectedClipIds);
    timelineMenuServices(scope.session).source.setSourceSelection(asset, { inFrame: range.sourceInFrame, outFrame: range.sourceOutFrame, frame: range.sourceInFrame });
    scope.session.view.monitorMode = 'timeline';
    const reviewPlayback = scope.review(command, placed.timelineStartFrame, placed.timelineEndFrame);
    return { message: placed.message, data: { ...scope.summary(), reviewPlayback: reviewPlayback ?? null } };
  },
  insert_clips(command, scope) {
    const placed = insertClipEntries(
      scope.document(),
      { atFrame: command.atFrame, entries: command.entries, trackId: trackIdOf(command.trackId), audioTrackId: trackIdOf(command.audioTrackId) },
      scope.now(),
    );
    return placedReply(scope, command, placed, 'insertedClipIds');
  },
  add_clips(command, scope) {
    const placed = addClipEntries(
      scope.document(),
      { entries: command.entries, trackId: trackIdOf(command.trackId), audioTrackId: trackIdOf(command.audioTrackId) },
      scope.now(),
    );
    return placedReply(scope, command, placed, 'addedClipIds');
  },
  add_text_clip(command, scope) {
    const before = scope.document();
    const made = addTextClip(
      before,
      { ...command, trackId: trackIdOf(command.trackId) ?? (command.trackId === undefined ? undefined : command.trackId), source: 'ai' },
      scope.now(),
    );
    if (changesLockedTracks(before, made.project.clips)) throw new AgentCommandError(lockedTrackMessage(before));
    scope.pushAgentTimelineHistory(before.clips);
    scope.session.state.selectedClipId = made.clip.id;
    scope.session.state.selectedClipIds = [made.clip.id];
    scope.session.state.document = stampUpdatedAt(made.project, new Date(scope.now()));
    scope.session.view.monitorMode = 'timeline';
    scope.session.timeline.context.services.changed?.();
    return { message: `已新增文字 clip：${made.clip.label}`, data: { clip: made.clip, project: scope.summary() } };
  },
  copy_selected(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    const clipboard = copyClips(scope.document(), ids);
    if (!clipboard) throw new AgentCommandError('沒有可複製的 clip。');
    scope.session.state.clipClipboard = clipboard;
    return { message: `已複製 ${clipboard.clips.length} 個 clips。`, data: { clipIds: clipboard.clips.map((clip) => clip.id), originFrame: clipboard.originFrame } };
  },
  paste_clipboard(command, scope) {
    return pasteInto(scope, scope.session.state.clipClipboard, frameOf(command.timelineStartFrame, scope.session.state.playheadFrame));
  },
  duplicate_selected(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    const clipboard = copyClips(scope.document(), ids);
    if (!clipboard) throw new AgentCommandError('沒有可複製的 clip。');
    return pasteInto(scope, clipboard, frameOf(command.timelineStartFrame, latestEndOf(scope.document().clips, ids)));
  },
  duplicate_clips(command, scope) {
    const project = scope.document();
    const requests = expandDuplicateRequests(project, command.requests);
    const result = duplicateClips(project.clips, requests, project.tracks, scope.now());
    if (!result.changed) throw new AgentCommandError(result.reason ?? 'duplicate_clips 沒有複製任何 clip。');
    if (changesLockedTracks(project, result.clips)) throw new AgentCommandError(lockedTrackMessage(project));
    const before = new Set(project.clips.map((clip) => clip.id));
    const copies = result.clips.filter((clip) => !before.has(clip.id)).map((clip) => clip.id);
    scope.commitAgentClips(project, result.clips, copies[0], copies);
    const reviewPlayback = scope.review(command, earliestStartOf(result.clips, copies, scope.session.state.playheadFrame));
    return {
      message: `已批次複製 ${copies.length} 個 clips。`,
      data: { sourceClipIds: requests.map((request) => request.clipId), duplicatedClipIds: copies, reviewPlayback: reviewPlayback ?? null, project: scope.summary() },
    };
  },
  replace_clip_media(command, scope) {
    const project = scope.document();
    const replaced = replaceClipMedia(project, command);
    scope.refuseLocked(replaced.affectedClipIds);
    scope.commitAgentClips(project, replaced.clips, replaced.selectedClipId, replaced.selectedClipIds);
    const reviewPlayback = scope.review(command, earliestStartOf(replaced.clips, replaced.affectedClipIds, scope.session.state.playheadFrame));
    return {
      message: `已替換 ${replaced.affectedClipIds.length} 個 linked clips 的素材。`,
      data: {
        clipId: command.clipId,
        assetId: command.assetId,
        affectedClipIds: replaced.affectedClipIds,
        reviewPlayback: reviewPlayback ?? null,
        project: scope.summary(),
      },
    };
  },
  update_clip(command, scope) {
    const project = scope.document();
    if (!isRecord(command.clip)) throw new AgentCommandError('找不到 clip：');
    const next = command.clip as unknown as Clip;
    const old = project.clips.find((clip) => clip.id === next.id);
    if (!old) throw new AgentCommandError(`找不到 clip：${String(next.id)}`);
    const clips = project.clips.map((clip) => (clip.id === old.id ? next : clip));
    if (changesLockedTracks(project, clips)) throw new AgentCommandError(lockedTrackMessage(project));
    const check = validateClipReplacement({ ...project, clips }, old, next);
    if (!check.valid) throw new AgentCommandError(check.reason || 'clip replacement is invalid');
    scope.commitAgentClips(project, clips, next.id, [next.id]);
    return { message: `已更新 clip：${next.id}` };
  },
  patch_selected_clips(command, scope) {
    const ids = scope.resolveCommandClipIds(command.clipIds);
    scope.refuseLocked(ids);
    const patch = parseClipPatch(command.patch);
    const project = scope.document();
    for (const clip of project.clips.filter((candidate) => ids.includes(candidate.id))) {
      const check = validateClipPatch(project, clip, patch);
      if (!check.valid) throw new AgentCommandError(check.reason || 'clip patch is invalid');
    }
    const clips = project.clips.map((clip) => (ids.includes(clip.id) ? applyClipPatch(clip, patch) : clip));
    scope.commitAgentClips(project, clips, scope.session.state.selectedClipId || ids[0], ids);
    return { message: `已微調 ${ids.length} 個 clips。`, data: { clipIds: ids, patch } };
  },
  set_clip_properties(command, scope) {
    const project = scope.document();
    const listed = clipIdsOf(command.clipIds) ?? [];
    const existing = existingClipIds(project, listed);
    if (existing.length === 0) throw new AgentCommandError('set_clip_properties 需要有效的 clipIds。');
    const missing = listed.filter((id) => !existing.includes(id));
    if (missing.length > 0) throw new AgentCommandError(`找不到 clip：${missing.join(', ')}`);
    const properties = parseClipProperties(command.properties);
    const timing = Object.keys(properties.range).length > 0;
    const affected = timing ? linkedClipIdsOfMany(project, existing) : existing;
    scope.refuseLocked(affected);
    if (properties.patch) {
      for (const clip of project.clips.filter((candidate) => existing.includes(candidate.id))) {
        const check = validateClipPatch(project, clip, properties.patch);
        if (!check.valid) throw new AgentCommandError(check.reason || 'clip properties are invalid');
      }
    }
    const clips = project.clips.map((clip) => (affected.includes(clip.id) ? applyClipProperties(project, clip, properties, existing.includes(clip.id)) : clip));
    const check = validateTimeline({ ...project, clips });
    if (!check.valid) throw new AgentCommandError(check.reason || 'clip properties produce an invalid timeline');
    if (JSON.stringify(clips) === JSON.stringify(project.clips)) throw new AgentCommandError('set_clip_properties 沒有造成任何變更。');
    scope.commitAgentClips(project, clips, existing[0], existing);
    return { message: `已更新 ${existing.length} 個 clips 的屬性。`, data: { clipIds: existing, affectedClipIds: affected, properties } };
  },
  set_keyframes(command, scope) {
    const project = scope.document();
    const clipId = String(command.clipId ?? '');
    const clip = project.clips.find((candidate) => candidate.id === clipId);
    if (!clip) throw new AgentCommandError(`找不到 clip：${clipId}`);
    scope.refuseLocked([clipId]);
    const property = command.property as KeyframeProperty;
    if (!KEYFRAME_PROPERTIES.includes(property)) throw new AgentCommandError(`不支援的 keyframe property：${String(command.property)}`);
    const next = setClipKeyframes(project, clip, property, command.keyframes, scope.now());
    scope.commitAgentClips(
      project,
      project.clips.map((candidate) => (candidate.id === clipId ? next : candidate)),
      clipId,
      [clipId],
    );
    const rows = Array.isArray(command.keyframes) ? (command.keyframes as unknown[][]) : [];
    // Rows at the same offset make one keyframe.
    const count = new Set(rows.map((row) => Math.round(Number(row[0])))).size;
    if (rows.length === 0) return { message: `已清除 ${clipId} 的 ${property} keyframes。`, data: { clipId, property, keyframeCount: 0 } };
    return { message: `已設定 ${clipId} 的 ${property} keyframes：${count} 個。`, data: { clipId, property, keyframeCount: count } };
  },
  async insert_freeze_frame(command, scope) {
    const clipId = textOf(command.clipId);
    const frame = typeof command.frame === 'number' ? command.frame : undefined;
    let made;
    try {
      made = await timelineMenuServices(scope.session).insertFreezeFrame(clipId, frame, { throwOnError: true });
    } catch (error) {
      // A project switched or edited while the frame was taken keeps its code and data for the agent.
      if (error instanceof ProjectChangedError) throw error;
      throw new AgentCommandError(errorText(error, '無法建立靜止畫格（播放頭位置沒有影片，或取出畫格失敗）。'));
    }
    if (!made) throw new AgentCommandError('無法建立靜止畫格（播放頭位置沒有影片，或取出畫格失敗）。');
    return { message: `已在 frame ${made.frame} 插入靜止畫格。`, data: { ...made, project: scope.summary() } };
  },
  reframe_clips: unavailable('重新構圖'),
};
