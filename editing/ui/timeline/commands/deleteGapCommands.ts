// Delete, ripple delete, and closing or inserting gaps on the timeline.
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import {
  closeGapAtFrame,
  deleteClips,
  findTrackGapAt,
  insertGap,
  isRangeClearOnTracks,
  linkedClipIds,
  lockedTrackMessage,
  resolveTrackIds,
  rippleDeleteClips,
  rippleDeleteRange,
  rippleTracksForClips,
  touchesLockedTrack,
  type EditResult,
  type TrackGap,
} from '../ops/index.ts';
import { commandFrame, selectedClipIdsOf, trackIdsOf } from './commandClips.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface InsertedGap {
  readonly frame: number;
  readonly durationFrames: number;
  readonly trackIds: readonly string[];
}

export interface DeleteGapCommands {
  handleDeleteSelectedClip(): void;
  handleRippleDeleteSelectedClip(): void;
  handleRippleDeleteTimelineGap(gap?: TrackGap): void;
  handleCloseGapAtPlayhead(trackIds?: readonly string[], frame?: number): void;
  handleInsertGapAtPlayhead(lengthFrames?: number, trackIds?: readonly string[], frame?: number): InsertedGap | undefined;
}

export function createDeleteGapCommands(context: TimelineEditContext): DeleteGapCommands {
  const { state } = context;

  /** The selected clips, or a refusal when one sits on a locked track; undefined means stop. */
  function unlockedSelection(): readonly string[] | undefined {
    const ids = selectedClipIdsOf(state);
    if (ids.length === 0) return undefined;
    const project = state.document;
    if (touchesLockedTrack(project, ids)) {
      context.refuse(lockedTrackMessage(project, trackIdsOf(project.clips, ids)));
      return undefined;
    }
    return ids;
  }

  /** Commits with the result's clip and its link partners selected. */
  function commitSelectingPartners(result: EditResult): boolean {
    const primary = result.selectedClipId;
    const selection = primary === undefined ? [] : linkedClipIds(result.clips, primary);
    return context.commitTimelineClips(result.clips, primary ?? '', selection);
  }

  /** Refuses when any of the tracks is locked. */
  function lockedAmong(trackIds: readonly string[]): boolean {
    const project = state.document;
    if (!project.tracks.some((track) => track.locked === true && trackIds.includes(track.id))) return false;
    context.refuse(lockedTrackMessage(project, trackIds));
    return true;
  }

  function closeGap(gap: TrackGap): void {
    const project = state.document;
    const length = gap.endFrame - gap.startFrame;
    const track = gap.trackId.toUpperCase();
    let result: EditResult;
    let everyTrack = false;
    if (isRangeClearOnTracks(project.clips, gap.startFrame, gap.endFrame)) {
      const blocking = project.tracks.filter(
        (candidate) => candidate.locked === true && project.clips.some((clip) => clip.trackId === candidate.id && clip.timelineStartFrame >= gap.endFrame),
      );
      if (blocking.length > 0) {
        context.refuse(`整段空白跨越所有軌道，但 ${blocking.map((entry) => entry.id.toUpperCase()).join('、')} 已鎖定；請先解除鎖定。`);
        return;
      }
      result = rippleDeleteRange(project.clips, gap.startFrame, gap.endFrame);
      everyTrack = true;
    } else {
      result = closeGapAtFrame(project.clips, gap.startFrame, [gap.trackId]);
    }
    if (!result.changed) {
      context.refuse(result.reason ?? '沒有可關閉的空白。');
      return;
    }
    const primary = result.selectedClipId ?? '';
    if (!context.commitTimelineClips(result.clips, primary, primary === '' ? [] : [primary])) return;
    state.selectedGap = undefined;
    context.setPlayhead(gap.startFrame);
    context.report(
      'success',
      everyTrack
        ? `已漣漪刪除所有軌道共同的 ${length} frames 空白，全部後段 Clips 已往前貼齊。`
        : `已漣漪刪除 ${track} 的 ${length} frames 空白，後段 Clips 已往前貼齊。`,
    );
  }

  return {
    handleDeleteSelectedClip() {
      const ids = unlockedSelection();
      if (!ids) return;
      const project = state.document;
      if (state.rippleDeleteEnabled) {
        const result = rippleDeleteClips(project.clips, ids, rippleTracksForClips(project, ids));
        if (!result.changed) context.refuse(result.reason ?? '沒有刪除任何 clip。');
        else context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds);
        return;
      }
      const result = deleteClips(project.clips, ids);
      if (!result.changed) context.refuse(result.reason ?? '沒有刪除任何 clip。');
      else context.commitTimelineClips(result.clips, result.selectedClipId);
    },

    handleRippleDeleteSelectedClip() {
      const ids = unlockedSelection();
      if (!ids) return;
      const project = state.document;
      const listed = project.clips.filter((clip) => ids.includes(clip.id));
      const start = Math.min(...listed.map((clip) => clip.timelineStartFrame));
      const end = Math.max(...listed.map(clipEndFrame));
      const stamp = context.now();
      const result = rippleDeleteRange(project.clips, start, end, rippleTracksForClips(project, ids), (clip) => `clip_${clip.id}_after_${end}_${stamp}`);
      if (result.changed) commitSelectingPartners(result);
      // A span that touched nothing stays silent; a refusal (clips that would collide) is shown.
      else if (result.reason !== undefined && result.reason !== 'range did not affect clips') context.refuse(result.reason);
    },

    handleRippleDeleteTimelineGap(gap = state.selectedGap) {
      if (!gap) return;
      const project = state.document;
      const track = project.tracks.find((entry) => entry.id === gap.trackId);
      if (!track) {
        state.selectedGap = undefined;
        context.services.changed?.();
        return;
      }
      if (track.locked === true) {
        context.refuse(lockedTrackMessage(project, [track.id]));
        return;
      }
      const current = findTrackGapAt(project.clips, gap.trackId, gap.startFrame);
      if (!current || current.startFrame !== gap.startFrame || current.endFrame !== gap.endFrame) {
        state.selectedGap = undefined;
        context.refuse('這段空白已經改變，請重新按右鍵選取。');
        return;
      }
      closeGap(current);
    },

    handleCloseGapAtPlayhead(trackIds, frame) {
      const tracks = resolveTrackIds(state.document, trackIds);
      if (lockedAmong(tracks)) return;
      const at = commandFrame(frame, state.playheadFrame);
      const result = closeGapAtFrame(state.document.clips, at, tracks);
      if (!result.changed) {
        context.refuse(result.reason ?? '播放頭不在可關閉的 gap 裡。');
        return;
      }
      if (!commitSelectingPartners(result)) return;
      context.setPlayhead(at);
      context.report('success', `已關閉播放頭所在 gap：${result.reason ?? ''}`);
    },

    handleInsertGapAtPlayhead(lengthFrames, trackIds, frame) {
      const tracks = resolveTrackIds(state.document, trackIds);
      if (lockedAmong(tracks)) return undefined;
      const at = commandFrame(frame, state.playheadFrame);
      const requested = lengthFrames ?? state.document.fps;
      const length = Math.max(1, Number.isFinite(requested) ? Math.round(requested) : 1);
      const stamp = context.now();
      const result = insertGap(state.document.clips, at, length, tracks, (clip) => `clip_${clip.id}_after_gap_${at}_${stamp}`);
      if (!result.changed) {
        context.refuse(result.reason ?? '沒有 clips 可往後推。');
        return undefined;
      }
      if (!context.commitTimelineClips(result.clips, state.selectedClipId, state.selectedClipIds)) return undefined;
      context.setPlayhead(at);
      context.report('success', `已在 frame ${at} 插入 ${length} frames 空白。`);
      return { frame: at, durationFrames: length, trackIds: tracks };
    },
  };
}
