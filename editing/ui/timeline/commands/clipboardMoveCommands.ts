// Copy, paste and duplicate; nudges and moves to the neighbouring track; trims to the playhead; and
// the reports of the slip, slide, roll and ripple-trim commands.
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import {
  assetLengthsFor,
  copyClips,
  lockedTrackMessage,
  moveClipsByTrackOffset,
  pasteClips,
  shiftClips,
  touchesLockedTrack,
  trimClipsToFrame,
  type ClipClipboard,
  type TrimSide,
} from '../ops/index.ts';
import { catchRefusal, getBladeClipIdsAtFrame, resolveCommandClipIds, selectedClipIdsOf, trackIdsOf } from './commandClips.ts';
import { rippleTrimAtFrame, rollEditAtPlayheadByFrames, slideSelectedClipsByFrames, slipSelectedClipsByFrames, type RollOptions } from './playheadEdits.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface ClipboardMoveCommands {
  handleCopySelectedClips(): void;
  handlePasteClipClipboard(frame?: number): void;
  handleDuplicateSelectedClips(frame?: number): void;
  handleNudgeSelectedClips(delta: number): void;
  handleMoveSelectedClipsToAdjacentTrack(direction: number): void;
  handleSlipSelectedClips(delta: number, clipIds?: readonly string[]): void;
  handleSlideSelectedClips(delta: number, clipIds?: readonly string[]): void;
  handleRollEditAtPlayhead(delta: number, options?: RollOptions): void;
  handleTrimSelectedClipsToPlayhead(side: TrimSide): void;
  handleRippleTrimSelectedClipsToPlayhead(side: TrimSide): void;
}

const later = (delta: number, positive: string, negative: string): string => (delta > 0 ? positive : negative);

export function createClipboardMoveCommands(context: TimelineEditContext): ClipboardMoveCommands {
  const { state } = context;
  const refuseThrown = (message: string) => void context.refuse(message);

  function paste(clipboard: ClipClipboard | undefined, frame: number): void {
    const result = pasteClips(state.document, clipboard, frame, context.now());
    if (!result.ok || !result.clips) {
      context.refuse(result.message);
      return;
    }
    if (context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds)) context.report('success', result.message);
  }

  function lockedSelection(ids: readonly string[]): boolean {
    const project = state.document;
    if (!touchesLockedTrack(project, ids)) return false;
    context.refuse(lockedTrackMessage(project, trackIdsOf(project.clips, ids)));
    return true;
  }

  return {
    handleCopySelectedClips() {
      const clipboard = copyClips(state.document, selectedClipIdsOf(state));
      if (!clipboard) {
        context.refuse('沒有可複製的 clip。');
        return;
      }
      state.clipClipboard = clipboard;
      context.report('success', `已複製 ${clipboard.clips.length} 個 clips。`);
    },

    handlePasteClipClipboard(frame = state.playheadFrame) {
      paste(state.clipClipboard, frame);
    },

    handleDuplicateSelectedClips(frame) {
      const ids = selectedClipIdsOf(state);
      const copies = copyClips(state.document, ids);
      if (!copies) {
        context.refuse('沒有可複製的 clip。');
        return;
      }
      paste(copies, frame ?? Math.max(...copies.clips.map(clipEndFrame)));
    },

    handleNudgeSelectedClips(delta) {
      catchRefusal(refuseThrown, () => {
        const ids = resolveCommandClipIds(state);
        if (lockedSelection(ids)) return;
        const result = shiftClips(state.document.clips, ids, delta);
        if (!result.changed) {
          context.refuse(result.reason ?? '沒有移動任何 clip。');
          return;
        }
        if (!context.commitTimelineClips(result.clips, result.selectedClipId, ids)) return;
        const size = Math.abs(Math.round(delta));
        context.report('success', `已${later(delta, '右移', '左移')} ${ids.length} 個 clips ${size} frame。`);
      });
    },

    handleMoveSelectedClipsToAdjacentTrack(direction) {
      catchRefusal(refuseThrown, () => {
        const ids = resolveCommandClipIds(state);
        const anchor = ids.includes(state.selectedClipId) ? state.selectedClipId : ids[0];
        const project = state.document;
        const result = moveClipsByTrackOffset(project.clips, ids, project.tracks, anchor, direction);
        if (!result.changed) {
          context.refuse(result.reason ?? '沒有可移動的同類型軌道。');
          return;
        }
        if (!context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds)) return;
        context.report('success', direction < 0 ? '已把選取 clip 移到上一條同類型軌道。' : '已把選取 clip 移到下一條同類型軌道。');
      });
    },

    handleSlipSelectedClips(delta, clipIds) {
      catchRefusal(refuseThrown, () => {
        const { clipIds: ids, adjustedDelta: d } = slipSelectedClipsByFrames(context, delta, clipIds);
        context.report('success', `已 slip ${ids.length} 個 clips ${later(d, '往後', '往前')} ${Math.abs(d)} frame。`);
      });
    },

    handleSlideSelectedClips(delta, clipIds) {
      catchRefusal(refuseThrown, () => {
        const { clipIds: ids, adjustedDelta: d } = slideSelectedClipsByFrames(context, delta, clipIds);
        context.report('success', `已 slide ${ids.length} 個 clips ${later(d, '往右', '往左')} ${Math.abs(d)} frame。`);
      });
    },

    handleRollEditAtPlayhead(delta, options) {
      catchRefusal(refuseThrown, () => {
        const { clipIds: ids, adjustedDelta: d, frame } = rollEditAtPlayheadByFrames(context, delta, options);
        context.report('success', `已把 frame ${frame} 的剪點 ${later(d, '往右', '往左')} roll ${Math.abs(d)} frame，影響 ${ids.length} 個 clips。`);
      });
    },

    handleTrimSelectedClipsToPlayhead(side) {
      const project = state.document;
      const playhead = state.playheadFrame;
      let ids = selectedClipIdsOf(state);
      if (ids.length === 0) ids = getBladeClipIdsAtFrame(project, playhead);
      if (ids.length === 0) {
        context.refuse('沒有可修剪的 clip。');
        return;
      }
      if (lockedSelection(ids)) return;
      const result = trimClipsToFrame(project.clips, ids, side, playhead, assetLengthsFor(project, ids));
      if (!result.changed) {
        context.refuse(result.reason ?? '沒有修剪任何 clip。');
        return;
      }
      if (!context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds)) return;
      const edge = side === 'start' ? '開頭' : '結尾';
      context.report('success', `已把 ${ids.length} 個 clips 的${edge}修到 frame ${playhead}。`);
    },

    handleRippleTrimSelectedClipsToPlayhead(side) {
      catchRefusal(refuseThrown, () => {
        const { clipIds: ids, frame } = rippleTrimAtFrame(context, side, { clipIds: selectedClipIdsOf(state) });
        context.report('success', `已 ripple trim ${ids.length} 個 clips 的${side === 'start' ? '開頭' : '結尾'}到 frame ${frame}。`);
      });
    },
  };
}
