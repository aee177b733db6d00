// Blade and split commands: cut the clips under the playhead (or a clicked frame) into two pieces.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { bladeableClipIds, clipsAtFrame, linkedClipIds, lockedTrackMessage, splitClipsAtFrame, touchesLockedTrack } from '../ops/index.ts';
import { commandFrame, getBladeClipIdsAtFrame, selectedClipIdsOf, trackIdsOf } from './commandClips.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface CutCommands {
  handleBladeAtPlayhead(): void;
  handleBladeAllTracksAtPlayhead(): void;
  handleBladeClipAtFrame(clipId: string, frame: number, allTracks?: boolean): void;
  getBladeClipIdsAtFrame(project: { readonly clips: readonly Clip[] }, frame: number, trackIds?: readonly string[]): readonly string[];
  handleSplitSelectedClip(): void;
}

export function createCutCommands(context: TimelineEditContext): CutCommands {
  const { state } = context;
  const lockedTracks = () => new Set(state.document.tracks.filter((track) => track.locked === true).map((track) => track.id));

  /** The common blade step: cut the listed clips that lie strictly across the frame. */
  function blade(clipIds: readonly string[], requestedFrame: number, label: string): void {
    const project = state.document;
    const frame = commandFrame(requestedFrame, 0);
    const ids = bladeableClipIds(project, clipIds, frame);
    if (ids.length === 0) {
      context.refuse(`${label}沒有可切開的 clip。`);
      return;
    }
    if (touchesLockedTrack(project, ids)) {
      context.refuse(lockedTrackMessage(project, trackIdsOf(project.clips, ids)));
      return;
    }
    const stamp = context.now();
    const result = splitClipsAtFrame(project.clips, ids, frame, (clip) => `clip_${clip.id}_blade_${frame}_${stamp}`);
    if (!result.changed) {
      context.refuse(`${label}必須在 clip 中間，不能切在開頭或結尾。`);
      return;
    }
    if (!context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds)) return;
    context.setPlayhead(frame);
    context.report('success', `已在 frame ${frame} 切開 ${ids.length} 個 clips。`);
  }

  return {
    getBladeClipIdsAtFrame(project, frame, trackIds) {
      return getBladeClipIdsAtFrame(project, frame, trackIds);
    },

    handleBladeAtPlayhead() {
      const frame = state.playheadFrame;
      const selected = selectedClipIdsOf(state);
      const acrossPlayhead = bladeableClipIds(state.document, selected, frame);
      blade(acrossPlayhead.length > 0 ? selected : getBladeClipIdsAtFrame(state.document, frame), frame, '播放頭');
    },

    handleBladeAllTracksAtPlayhead() {
      const locked = lockedTracks();
      const byId = new Map(state.document.clips.map((clip) => [clip.id, clip]));
      const ids = getBladeClipIdsAtFrame(state.document, state.playheadFrame).filter((id) => !locked.has(byId.get(id)?.trackId ?? ''));
      blade(ids, state.playheadFrame, '播放頭（全部軌道）');
    },

    handleBladeClipAtFrame(clipId, frame, allTracks = false) {
      const project = state.document;
      if (!project.clips.some((clip) => clip.id === clipId)) {
        context.refuse('找不到要切開的 clip。');
        return;
      }
      const at = commandFrame(frame, 0);
      let ids: readonly string[] = [];
      if (allTracks) {
        const locked = lockedTracks();
        ids = clipsAtFrame(project, at)
          .filter((clip) => !locked.has(clip.trackId) && clip.timelineStartFrame < at)
          .map((clip) => clip.id);
      }
      if (ids.length === 0) ids = linkedClipIds(project, clipId);
      blade(ids, at, allTracks ? 'Shift+刀片（全部未鎖定軌道）' : '刀片');
    },

    handleSplitSelectedClip() {
      const project = state.document;
      const ids = selectedClipIdsOf(state);
      if (ids.length === 0) return;
      if (touchesLockedTrack(project, ids)) {
        context.refuse(lockedTrackMessage(project, trackIdsOf(project.clips, ids)));
        return;
      }
      const stamp = context.now();
      const result = splitClipsAtFrame(project.clips, ids, state.playheadFrame, (clip) => `clip_${clip.id}_${stamp}`);
      if (result.changed) context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds);
    },
  };
}
