// The editor's range, tool, edit-point and link operations: In/Out marks and the range edits, the tool
// keys, jumping between edit points, linking clips and turning clips on and off.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { addTrack } from '../../../project/ui/model/tracks.ts';
import type { TimelineEditCommands } from '../timeline/commands/index.ts';
import { makeTimelineMarks, markedRange } from '../timeline/marks/timelineMarks.ts';
import {
  clipsAtFrame,
  existingClipIds,
  liftRange,
  linkedClipIdsOfMany,
  lockedTrackMessage,
  nextCutFrame,
  previousCutFrame,
  resolveTrackIds,
  rippleDeleteRange,
  touchesLockedTrack,
} from '../timeline/ops/index.ts';
import { clipEnd } from '../timeline/ops/common.ts';
import type { EditorViewState, TimelineTool } from './editorView.ts';
import { addTextClip } from './textClip.ts';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import { insertSceneEffect, sceneEffects } from '../inspector/model/sceneEffects.ts';

export interface RangeToolHost {
  readonly timeline: TimelineEditCommands;
  readonly view: EditorViewState;
  movePlayhead(frame: number): void;
  changed(): void;
  /** The symbols of an action's key as its record holds it; empty when it has none. */
  actionKey(action: string): string;
}

/** "（⇧E）" after a message, naming the key of the action; nothing when the action has no key. */
function keyNote(host: RangeToolHost, action: string): string {
  const key = host.actionKey(action);
  return key === '' ? '' : `（${key}）`;
}

/** The trim tools the tool keys switch to: key, label and what the tool does. */
export const TRIM_TOOL_KEYS: Readonly<Record<string, { readonly tool: TimelineTool; readonly label: string; readonly hint: string }>> = {
  E: { tool: 'ripple', label: '波紋', hint: '拖曳片段邊緣修剪，後面的片段自動跟著前移或後推（選取工具下 Shift＋拖邊緣也可以）' },
  C: { tool: 'roll', label: '滾動', hint: '拖曳兩段相接的邊緣，同時改前一段 Out 與後一段 In，總長不變' },
  Y: { tool: 'slip', label: '外滑', hint: '拖曳片段，位置與長度不變，只換用素材的另一段內容（選取工具下 ⌘⌥＋拖片段也可以）' },
  U: { tool: 'slide', label: '內滑', hint: '拖曳片段，內容不變，整段在前後片段之間左右滑動（選取工具下 ⌥⇧＋拖片段也可以）' },
};

export interface RangeToolOperations {
  setTimelineRange(inFrame: number | null, outFrame: number | null): void;
  handleMarkTimelineIn(): void;
  handleMarkTimelineOut(): void;
  handleClearTimelineRange(): void;
  handleGoToMark(which: 'in' | 'out'): void;
  handleSetTimelineRangeToSelection(
    clipIds?: readonly string[],
    frame?: number,
  ): { readonly inFrame: number; readonly outFrame: number; readonly clipIds: readonly string[] } | undefined;
  handleRippleDeleteTimelineRange(): void;
  handleLiftDeleteTimelineRange(): void;
  handleJumpToNextEdit(): void;
  handleJumpToPreviousEdit(): void;
  handleSelectTool(): void;
  handleToggleRazorTool(): void;
  handleToggleTrimTool(key: string): void;
  linkSelectedClips(clipIds?: readonly string[]): { readonly clipIds: readonly string[]; readonly linkGroupId: string } | undefined;
  unlinkSelectedClips(clipIds?: readonly string[]): { readonly clipIds: readonly string[] } | undefined;
  handleToggleSelectedClipsEnabled(): void;
  /** Rolls the chosen cut when its two clips touch on its track; answers whether it did. */
  rollSelectedEditPoint(frames: number): boolean;
  /** Steps the font size of every selected text clip by `delta`, from the first one's size; answers whether any was selected. */
  stepSelectedTextFontSize(delta: number): boolean;
  /** Adds the first free video or audio track; not an undo step. */
  handleAddTimelineTrack(kind: 'video' | 'audio'): void;
  /** Adds a text clip "文字" at the playhead as one undo step and selects it. */
  handleAddTextClipAtPlayhead(): void;
  /** Inserts a scene effect's stickers (and camera move) at the playhead as one undo step. */
  handleInsertSceneEffect(sceneId: string): void;
}

export function createRangeToolOperations(host: RangeToolHost): RangeToolOperations {
  const { timeline, view } = host;
  const { context } = timeline;
  const { state } = context;

  function setTimelineRange(inFrame: number | null, outFrame: number | null): void {
    view.marks = makeTimelineMarks(inFrame, outFrame);
    host.changed();
  }

  /** The given clips, else the selection, else the clips at the frame, with their link groups. */
  function chosenClipIds(clipIds: readonly string[] | undefined, frame: number, expandSelection: boolean): readonly string[] {
    const document = state.document;
    if (clipIds && clipIds.length > 0) return linkedClipIdsOfMany(document, existingClipIds(document, clipIds));
    const selected = existingClipIds(document, state.selectedClipIds);
    if (selected.length > 0) return expandSelection ? linkedClipIdsOfMany(document, selected) : selected;
    return linkedClipIdsOfMany(
      document,
      clipsAtFrame(document, frame).map((clip) => clip.id),
    );
  }

  function rangeEdit(mode: 'extract' | 'lift'): void {
    const range = markedRange(view.marks);
    if (!range) return;
    const document = state.document;
    const trackIds = resolveTrackIds(document);
    const locked = document.tracks.filter((track) => trackIds.includes(track.id) && track.locked === true);
    if (locked.length > 0) {
      context.refuse(lockedTrackMessage(document, trackIds));
      return;
    }
    const stamp = context.now();
    const result =
      mode === 'extract'
        ? rippleDeleteRange(document.clips, range.inFrame, range.outFrame, trackIds, (clip, frame) => `clip_${clip.id}_after_${frame}_${stamp}`)
        : liftRange(document.clips, range.inFrame, range.outFrame, trackIds, (clip, frame) => `clip_${clip.id}_after_lift_${frame}_${stamp}`);
    if (!result.changed) return;
    const selectedId = result.selectedClipId;
    const selected = selectedId ? linkedClipIdsOfMany({ clips: result.clips }, [selectedId]) : [];
    if (!timeline.commitTimelineClips(result.clips, selectedId ?? '', selected)) return;
    view.playbackRange = undefined;
    setTimelineRange(null, null);
    host.movePlayhead(range.inFrame);
  }

  function jumpToEdit(find: typeof nextCutFrame): void {
    const frame = find(state.document, state.playheadFrame);
    if (frame !== undefined) host.movePlayhead(frame);
  }

  function setTool(tool: TimelineTool): void {
    view.tool = tool;
    host.changed();
  }

  /** The clips named (else the selection) that exist, once each. */
  function linkTargets(clipIds: readonly string[] | undefined): readonly string[] {
    return [...new Set(existingClipIds(state.document, clipIds ?? state.selectedClipIds))];
  }

  return {
    setTimelineRange,
    handleMarkTimelineIn: () => setTimelineRange(state.playheadFrame, view.marks.outFrame),
    handleMarkTimelineOut: () => setTimelineRange(view.marks.inFrame, state.playheadFrame),
    handleClearTimelineRange() {
      view.playbackRange = undefined;
      setTimelineRange(null, null);
    },
    handleGoToMark(which) {
      const frame = which === 'in' ? view.marks.inFrame : view.marks.outFrame;
      if (frame === null) context.refuse(`還沒設${which === 'in' ? `入點${keyNote(host, 'mark_in')}` : `出點${keyNote(host, 'mark_out')}`}。`);
      else host.movePlayhead(frame);
    },
    handleSetTimelineRangeToSelection(clipIds, frame = state.playheadFrame) {
      const ids = chosenClipIds(clipIds, frame, false);
      if (ids.length === 0) {
        context.refuse('沒有 clip 可設定 In/Out。');
        return undefined;
      }
      const chosen = new Set(ids);
      const clips = state.document.clips.filter((clip) => chosen.has(clip.id));
      const inFrame = Math.min(...clips.map((clip) => clip.timelineStartFrame));
      const outFrame = Math.max(...clips.map((clip) => clipEnd(clip)));
      context.setSelection(ids[0], ids);
      setTimelineRange(inFrame, outFrame);
      context.report('success', `已設定選取 clip 範圍：${ids.length} 個 clips。`);
      return { inFrame, outFrame, clipIds: ids };
    },
    handleRippleDeleteTimelineRange: () => rangeEdit('extract'),
    handleLiftDeleteTimelineRange: () => rangeEdit('lift'),
    handleJumpToNextEdit: () => jumpToEdit(nextCutFrame),
    handleJumpToPreviousEdit: () => jumpToEdit(previousCutFrame),
    handleSelectTool() {
      setTool('select');
      context.report('success', '已切換選取工具。');
    },
    handleToggleRazorTool() {
      setTool(view.tool === 'razor' ? 'select' : 'razor');
      context.report('success', '已切換刀片工具：點時間軸 clip 可直接切開。');
    },
    handleToggleTrimTool(key) {
      const entry = TRIM_TOOL_KEYS[key.toUpperCase()];
      if (!entry) return;
      setTool(view.tool === entry.tool ? 'select' : entry.tool);
      context.report('success', `${key.toUpperCase()}：${entry.label}工具 — ${entry.hint}（再按一次回到選取工具）。`);
    },
    linkSelectedClips(clipIds) {
      const ids = linkTargets(clipIds);
      if (ids.length < 2) {
        context.refuse('至少選取 2 個 clips 才能 Link。');
        return undefined;
      }
      if (touchesLockedTrack(state.document, ids)) {
        context.refuse(lockedTrackMessage(state.document, [...new Set(state.document.clips.filter((clip) => ids.includes(clip.id)).map((clip) => clip.trackId))]));
        return undefined;
      }
      const linkGroupId = `link_manual_${context.now()}`;
      const chosen = new Set(ids);
      const clips = state.document.clips.map((clip) => (chosen.has(clip.id) ? { ...clip, linkGroupId } : clip));
      if (!timeline.commitTimelineClips(clips, ids[0], ids)) return undefined;
      context.report('success', `已 Link ${ids.length} 個 clips。`);
      return { clipIds: ids, linkGroupId };
    },
    unlinkSelectedClips(clipIds) {
      const ids = linkTargets(clipIds);
      if (ids.length === 0) {
        context.refuse('沒有選取 clip。');
        return undefined;
      }
      const document = state.document;
      if (touchesLockedTrack(document, ids)) {
        context.refuse(lockedTrackMessage(document, [...new Set(document.clips.filter((clip) => ids.includes(clip.id)).map((clip) => clip.trackId))]));
        return undefined;
      }
      const trackType = new Map(document.tracks.map((track) => [track.id, track.type]));
      const byId = new Map(document.clips.map((clip) => [clip.id, clip]));
      const chosen = new Set(ids);
      const clips = document.clips.map((clip) => {
        let next = clip;
        // A video clip whose sound lives in a linked audio clip of its asset stays silent once unlinked.
        const silent =
          trackType.get(clip.trackId) === 'video' &&
          clip.audioDetached !== true &&
          linkedClipIdsOfMany(document, [clip.id]).some((id) => {
            const partner = byId.get(id);
            return partner !== undefined && partner.assetId === clip.assetId && trackType.get(partner.trackId) === 'audio';
          });
        if (silent) next = { ...next, audioDetached: true };
        if (chosen.has(clip.id)) next = { ...next, linkGroupId: null };
        return next;
      });
      if (!timeline.commitTimelineClips(clips, ids[0], ids)) return undefined;
      context.report('success', `已取消連結 ${ids.length} 個片段，可以分開移動畫面和聲音。`);
      return { clipIds: ids };
    },
    rollSelectedEditPoint(frames) {
      const point = view.rollEditPoint;
      if (!point) return false;
      const left = state.document.clips.find((clip) => clip.id === point.leftClipId);
      const right = state.document.clips.find((clip) => clip.id === point.rightClipId);
      if (!left || !right || left.trackId !== point.trackId || right.trackId !== point.trackId || clipEnd(left) !== right.timelineStartFrame) return false;
      timeline.handleRollEditAtPlayhead(frames, { frame: right.timelineStartFrame, trackIds: [point.trackId] });
      return true;
    },
    stepSelectedTextFontSize(delta) {
      const chosen = new Set(existingClipIds(state.document, state.selectedClipIds));
      const texts = state.document.clips.filter((clip) => chosen.has(clip.id) && typeof clip.text === 'string');
      if (texts.length === 0) return false;
      const stored = (texts[0].textStyle as { readonly fontSize?: unknown } | undefined)?.fontSize ?? 200;
      const current = typeof stored === 'number' && Number.isFinite(stored) ? stored : Number.NaN;
      const size = Number.isNaN(current) ? 8 : Math.max(8, Math.min(2000, Math.round(current + delta)));
      const ids = new Set(texts.map((clip) => clip.id));
      const clips = state.document.clips.map((clip) => (ids.has(clip.id) ? { ...clip, textStyle: { ...clip.textStyle, fontSize: size } as Clip['textStyle'] } : clip));
      timeline.commitTimelineClips(clips, state.selectedClipId, state.selectedClipIds, { coalesceKey: 'text-font-size' });
      return true;
    },
    handleAddTimelineTrack(kind) {
      const added = addTrack(state.document, kind, undefined, new Date(context.now()));
      if (!added.ok) {
        context.refuse(added.reason);
        return;
      }
      context.replaceDocument(added.project);
      context.report('success', `已新增 ${added.track.id.toUpperCase()}。`);
    },
    handleAddTextClipAtPlayhead() {
      const before = state.document;
      const added = addTextClip(before, { text: '文字', timelineStartFrame: state.playheadFrame, source: 'user' }, new Date(context.now()));
      if (!added.ok) {
        context.refuse(added.reason || '新增文字失敗。');
        return;
      }
      if (touchesLockedTrack(added.project, [added.clip.id])) {
        context.refuse(lockedTrackMessage(added.project, [added.clip.trackId]));
        return;
      }
      context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
      context.replaceDocument(added.project);
      context.setSelection(added.clip.id, [added.clip.id]);
      view.monitorMode = 'timeline';
      host.changed();
      context.report('success', '已新增文字 clip。');
    },
    handleInsertSceneEffect(sceneId: string) {
      const scene = sceneEffects.find((entry) => entry.id === sceneId);
      if (!scene) return;
      const before = state.document;
      const result = insertSceneEffect(before, scene, state.playheadFrame, canvasSizeForStyleGuide(before.styleGuide), context.now());
      if (!result.ok) {
        context.refuse(result.error);
        return;
      }
      const changedIds = result.project.clips.filter((clip) => !before.clips.includes(clip)).map((clip) => clip.id);
      if (touchesLockedTrack(result.project, changedIds)) {
        context.refuse(lockedTrackMessage(result.project, [...new Set(result.project.clips.filter((clip) => changedIds.includes(clip.id)).map((clip) => clip.trackId))]));
        return;
      }
      context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
      context.replaceDocument(result.project);
      context.setSelection(result.clipIds[0] ?? state.selectedClipId, result.clipIds.length > 0 ? [...result.clipIds] : state.selectedClipIds);
      view.monitorMode = 'timeline';
      host.changed();
      context.report('success', result.message);
    },
    handleToggleSelectedClipsEnabled() {
      const chosen = new Set(existingClipIds(state.document, state.selectedClipIds));
      if (chosen.size === 0) return;
      const selected = state.document.clips.filter((clip) => chosen.has(clip.id));
      const disable = selected.some((clip) => clip.disabled !== true);
      const clips = state.document.clips.map((clip) => (chosen.has(clip.id) ? { ...clip, disabled: disable } : clip));
      if (!timeline.commitTimelineClips(clips, state.selectedClipId || [...chosen][0], [...chosen])) return;
      context.report('success', `${disable ? '已停用' : '已啟用'} ${chosen.size} 段${keyNote(host, 'toggle_enable')}。`);
    },
  };
}
