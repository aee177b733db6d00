// Selection operations: what the next edit acts on — one clip, several, a track's clips, all, the
// clips at, before or after the playhead, the next or previous clip group, and the selection's edges.
import type { TimelineEditCommands } from '../timeline/commands/index.ts';
import { clipEnd } from '../timeline/ops/common.ts';
import {
  clipGroupsInOrder,
  clipsAtFrame,
  clipsFromFrame,
  clipsFromFrameOnUnlockedTracks,
  existingClipIds,
  linkedClipIdsOfMany,
  type TrackGap,
} from '../timeline/ops/index.ts';
import type { EditorViewState } from './editorView.ts';

export interface SelectionHost {
  readonly timeline: TimelineEditCommands;
  readonly view: EditorViewState;
  /** Moves the playhead (the transport's one path). */
  movePlayhead(frame: number): void;
  changed(): void;
}

export interface SelectionOperations {
  syncSelectedClipIds(ids: readonly string[]): void;
  handleSelectClip(id: string): void;
  handleSelectClips(ids: readonly string[]): void;
  handleSelectAllClips(): void;
  handleClearSelection(): void;
  handleSelectTrackClips(trackId: string, additive?: boolean): void;
  handleSelectClipsAtPlayhead(): readonly string[];
  handleSelectClipsFromFrame(
    direction: number,
    frame?: number,
    trackIds?: readonly string[],
  ): { readonly clipIds: readonly string[]; readonly frame: number } | undefined;
  handleSelectClipsAfterPlayhead(): { readonly clipIds: readonly string[]; readonly frame: number } | undefined;
  handleSelectAdjacentClip(direction: number, trackIds?: readonly string[]): readonly string[] | undefined;
  handleJumpToSelectionBoundary(edge: 'start' | 'end', clipIds?: readonly string[]): { readonly frame: number; readonly clipIds: readonly string[] } | undefined;
  /** Stores the chosen gap; a gap clears the clip selection and the chosen cut and takes the select tool. */
  handleTimelineGapSelectionChange(gap: TrackGap | undefined): void;
  clearTimelineGapSelection(): void;
}

export function createSelectionOperations(host: SelectionHost): SelectionOperations {
  const context = host.timeline.context;
  const { state } = context;
  const document = () => state.document;

  function syncSelectedClipIds(ids: readonly string[]): void {
    const kept = existingClipIds(document(), ids);
    context.setSelection(kept[0] ?? '', kept);
    host.view.monitorMode = 'timeline';
    host.changed();
  }

  /** Selecting clips outright drops a selected gap. */
  function selectDroppingGap(ids: readonly string[]): void {
    state.selectedGap = undefined;
    syncSelectedClipIds(ids);
  }

  return {
    handleTimelineGapSelectionChange(gap) {
      state.selectedGap = gap;
      if (gap) {
        context.setSelection('', []);
        host.view.rollEditPoint = undefined;
        host.view.tool = 'select';
      }
      host.changed();
    },
    clearTimelineGapSelection() {
      if (state.selectedGap === undefined) return;
      state.selectedGap = undefined;
      host.changed();
    },
    syncSelectedClipIds,
    handleSelectClip: (id) => selectDroppingGap(linkedClipIdsOfMany(document(), [id])),
    handleSelectClips: (ids) => selectDroppingGap(linkedClipIdsOfMany(document(), ids)),
    handleSelectAllClips: () => selectDroppingGap(document().clips.map((clip) => clip.id)),
    handleClearSelection: () => selectDroppingGap([]),

    handleSelectTrackClips(trackId, additive = false) {
      const onTrack = document()
        .clips.filter((clip) => clip.trackId === trackId)
        .map((clip) => clip.id);
      const ids = additive ? [...new Set([...existingClipIds(document(), state.selectedClipIds), ...onTrack])] : onTrack;
      selectDroppingGap(ids);
      const name = trackId.toUpperCase();
      if (ids.length === 0) context.refuse(`${name} 沒有可選取的片段。`);
      else context.report('success', additive ? `已把 ${name} 的 ${onTrack.length} 個片段加入目前選取。` : `已選取 ${name} 的全部 ${onTrack.length} 個片段。`);
    },

    handleSelectClipsAtPlayhead() {
      const under = clipsAtFrame(document(), state.playheadFrame).map((clip) => clip.id);
      const ids = linkedClipIdsOfMany(document(), under);
      syncSelectedClipIds(ids);
      if (ids.length === 0) context.refuse('播放頭下面沒有 clip。');
      else context.report('success', `已選取播放頭下方 ${ids.length} 個 clips。`);
      return ids;
    },

    handleSelectClipsFromFrame(direction, frame = state.playheadFrame, trackIds) {
      const found = clipsFromFrame(document(), frame, direction, trackIds).map((clip) => clip.id);
      const ids = linkedClipIdsOfMany(document(), found);
      const after = direction > 0;
      if (ids.length === 0) {
        context.refuse(after ? '播放頭後方沒有 clip。' : '播放頭前方沒有 clip。');
        return undefined;
      }
      syncSelectedClipIds(ids);
      context.report('success', `已選取播放頭${after ? '後方' : '前方'} ${ids.length} 個 clips。`);
      return { clipIds: ids, frame: Math.max(0, Math.round(frame)) };
    },

    handleSelectClipsAfterPlayhead() {
      const frame = state.playheadFrame;
      const ids = clipsFromFrameOnUnlockedTracks(document(), frame).map((clip) => clip.id);
      host.view.tool = 'select';
      if (ids.length === 0) {
        context.refuse('播放頭後方沒有可移動的 clip。');
        return undefined;
      }
      syncSelectedClipIds(ids);
      context.report('success', `已選取播放頭後方 ${ids.length} 個 clips；拖曳其中一個即可整批往後移。`);
      return { clipIds: ids, frame };
    },

    handleSelectAdjacentClip(direction, trackIds) {
      const groups = clipGroupsInOrder(document(), trackIds);
      if (groups.length === 0) {
        context.refuse('時間軸沒有可選取的 clip。');
        return undefined;
      }
      const forward = direction > 0;
      const selected = new Set(state.selectedClipIds);
      let current = groups.findIndex((group) => group.ids.some((id) => selected.has(id)));
      if (current < 0) {
        const playhead = state.playheadFrame;
        if (forward) current = groups.findIndex((group) => group.startFrame >= playhead);
        else current = groups.map((group) => group.startFrame <= playhead).lastIndexOf(true);
      }
      const target = current < 0 ? (forward ? 0 : groups.length - 1) : current + (forward ? 1 : -1);
      if (target < 0 || target >= groups.length) {
        context.refuse(forward ? '已經是最後一個 clip。' : '已經是第一個 clip。');
        return undefined;
      }
      syncSelectedClipIds(groups[target].ids);
      context.report('success', forward ? '已選取下一個 clip group。' : '已選取上一個 clip group。');
      return groups[target].ids;
    },

    handleJumpToSelectionBoundary(edge, clipIds) {
      let ids =
        clipIds && clipIds.length > 0 ? linkedClipIdsOfMany(document(), existingClipIds(document(), clipIds)) : existingClipIds(document(), state.selectedClipIds);
      if (ids.length === 0) {
        ids = linkedClipIdsOfMany(
          document(),
          clipsAtFrame(document(), state.playheadFrame).map((clip) => clip.id),
        );
      }
      if (ids.length === 0) {
        context.refuse('沒有 clip 可跳轉。');
        return undefined;
      }
      const chosen = new Set(ids);
      const clips = document().clips.filter((clip) => chosen.has(clip.id));
      const frame = edge === 'start' ? Math.min(...clips.map((clip) => clip.timelineStartFrame)) : Math.max(...clips.map((clip) => clipEnd(clip)));
      syncSelectedClipIds(ids);
      host.movePlayhead(frame);
      context.report('success', edge === 'start' ? '已跳到選取 clips 的開頭。' : '已跳到選取 clips 的結尾。');
      return { frame, clipIds: ids };
    },
  };
}
