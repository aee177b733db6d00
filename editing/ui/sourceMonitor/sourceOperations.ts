// The editor's source monitor and its placements: which asset the monitor shows with its In/Out
// range and frame, match frame and opening a clip in the source, and the actions that put the marked
// range on the timeline (append, at a frame, on a new track), replace a clip's medium from the source
// and split the sound off video clips. Every change of the document goes through the timeline's
// commit step or a plain history entry, so each action is one undo step.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { detachClipAudio } from '../model/soundPlacement.ts';
import { changesLockedTracks, existingClipIds, lockedTrackMessage, matchFrameAt } from '../timeline/ops/index.ts';
import { sequenceEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { REPLACE_LOCKED, replaceClipAsset, type ClipReplaceRequest, type ClipReplaceResult } from '../timeline/drops/model/clipReplace.ts';
import {
  placementTracks,
  placeSourceRange,
  placeSourceRangeOnNewTrack,
  SOURCE_ASSET_MISSING,
  type NewTrackPlacementRequest,
  type SourceEditMode,
} from './model/placement.ts';
import { clampSourceFrame, defaultSourceFrame, normalizeSourceRange, sourceAssetLength } from '../../../preview/ui/monitor/model/sourceRange.ts';

/** A pending drag of the marked range towards the timeline. */
export interface SourceClipDrag {
  readonly type: 'source-clip';
  readonly assetId: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  /** "pointer" for drags the source monitor finishes itself. */
  readonly interaction?: 'pointer';
}

export interface SourceMonitorState {
  sourceAssetId: string | null;
  sourceFrame: number;
  sourceInFrame: number;
  sourceOutFrame: number;
  sourceInsertDrag: SourceClipDrag | null;
  /** The last range and frame of each asset while the editor runs; never saved. */
  readonly rangeMemory: Map<string, { readonly inFrame: number; readonly outFrame: number; readonly frame: number }>;
}

export interface SourcePlacementAnswer {
  readonly ok: boolean;
  readonly message: string;
  readonly timelineStartFrame?: number;
  readonly timelineEndFrame?: number;
}

export interface CreateFromSourceRequest {
  readonly assetId: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly trackId?: string;
  readonly audioTrackId?: string;
  readonly timelineStartFrame: number;
  readonly editMode?: SourceEditMode;
}

export interface SourceOperationServices {
  /** Selects the asset in the media bin, leaving the timeline selection alone. */
  selectAsset?(assetId: string): void;
  /** Logs an event of a playback trace while one records. */
  traceEvent?(type: string, text: string): void;
}

export interface SourceOperations {
  readonly state: SourceMonitorState;
  setSourceSelection(asset: Asset, options?: { readonly inFrame?: number; readonly outFrame?: number; readonly frame?: number }): void;
  handleOpenAssetInSource(asset: Asset): void;
  handleMatchFrameAtPlayhead(): void;
  handleOpenClipInSource(clipId: string, timelineFrame: number): void;
  handleSourceRangeChange(range: { readonly inFrame: number; readonly outFrame: number }): void;
  handleSourceDragStateChange(active: boolean, drag?: SourceClipDrag | null): void;
  handleAppendSourceToTimeline(): void;
  /** Comma and period: the marked range at the playhead, inserted or overwriting; false with no source asset open. */
  handlePlaceSourceAtPlayhead(mode: 'insert' | 'overwrite'): boolean;
  handleCreateClipFromSource(request: CreateFromSourceRequest): SourcePlacementAnswer;
  handleCreateClipFromSourceOnNewTrack(request: Omit<NewTrackPlacementRequest, 'editMode'> & { readonly editMode?: SourceEditMode }): SourcePlacementAnswer;
  handleReplaceClipFromSource(request: ClipReplaceRequest): ClipReplaceResult;
  handleDetachClipAudio(clipIds?: readonly string[]): void;
}

export const SUBTITLE_IN_SOURCE = '字幕素材不能放進 Source Monitor。';

export function createSourceOperations(session: EditorSession, services: SourceOperationServices = {}): SourceOperations {
  const { timeline, view } = session;
  const { context } = timeline;
  const editor = session.state;
  const state: SourceMonitorState = { sourceAssetId: null, sourceFrame: 0, sourceInFrame: 0, sourceOutFrame: 1, sourceInsertDrag: null, rangeMemory: new Map() };
  const fps = () => (editor.document.fps > 0 ? editor.document.fps : 30);
  const assetById = (id: string) => editor.document.assets.find((asset) => asset.id === id);
  const changed = () => context.services.changed?.();

  /** Moves the playhead, which shows the timeline; the monitor goes back to the source when it showed it. */
  function movePlayheadKeepingMonitor(frame: number, wasSource: boolean): void {
    session.transport.handleTimelinePlayheadChange(frame);
    view.monitorMode = wasSource ? 'source' : 'timeline';
    changed();
  }

  function setSourceSelection(asset: Asset, options: { readonly inFrame?: number; readonly outFrame?: number; readonly frame?: number } = {}): void {
    if (asset.type === 'subtitle') throw new Error(SUBTITLE_IN_SOURCE);
    services.selectAsset?.(asset.id);
    if (state.sourceAssetId !== null) {
      state.rangeMemory.set(state.sourceAssetId, { inFrame: state.sourceInFrame, outFrame: state.sourceOutFrame, frame: state.sourceFrame });
    }
    const length = sourceAssetLength(asset, fps());
    const remembered = options.inFrame === undefined && options.outFrame === undefined ? state.rangeMemory.get(asset.id) : undefined;
    const range = normalizeSourceRange(options.inFrame ?? remembered?.inFrame ?? 0, options.outFrame ?? remembered?.outFrame ?? length, length);
    const wanted =
      options.frame ?? remembered?.frame ?? (state.sourceAssetId === asset.id ? state.sourceFrame : defaultSourceFrame(asset, range.inFrame, range.outFrame));
    state.sourceAssetId = asset.id;
    state.sourceInFrame = range.inFrame;
    state.sourceOutFrame = range.outFrame;
    state.sourceFrame = clampSourceFrame(wanted, length);
    state.sourceInsertDrag = null;
    view.monitorMode = 'source';
    changed();
  }

  function placeWithTracks(request: CreateFromSourceRequest, asset: Asset): SourcePlacementAnswer {
    const tracks = placementTracks(editor.document, asset, request.trackId, request.audioTrackId);
    const mode = request.editMode ?? view.sourceEditMode;
    const placed = placeSourceRange(editor.document, { ...request, trackId: tracks.primaryTrackId, audioTrackId: tracks.audioTrackId, editMode: mode }, context.now());
    if (!placed.ok) return { ok: false, message: placed.message };
    if (!timeline.commitTimelineClips(placed.clips, placed.selectedClipId, placed.selectedClipIds)) return { ok: false, message: editor.statusMessage || placed.message };
    return { ok: true, message: placed.message, timelineStartFrame: placed.timelineStartFrame, timelineEndFrame: placed.timelineEndFrame };
  }

  function handleCreateClipFromSource(request: CreateFromSourceRequest): SourcePlacementAnswer {
    const asset = assetById(request.assetId);
    if (!asset) return { ok: false, message: SOURCE_ASSET_MISSING };
    const wasSource = view.monitorMode === 'source';
    const answer = placeWithTracks(request, asset);
    if (!answer.ok) return answer;
    if (answer.timelineEndFrame !== undefined) movePlayheadKeepingMonitor(answer.timelineEndFrame, wasSource);
    if (wasSource) state.sourceInsertDrag = null;
    context.report('success', answer.message);
    return answer;
  }

  return {
    state,
    setSourceSelection,
    handleOpenAssetInSource(asset) {
      if (asset.type === 'subtitle') {
        context.refuse('字幕素材不能放進 Source Monitor；請選 video、audio 或 image。');
        return;
      }
      setSourceSelection(asset);
      context.report('idle', '');
    },
    handleMatchFrameAtPlayhead() {
      const found = matchFrameAt(editor.document, editor.playheadFrame);
      if (!found) {
        context.refuse('播放頭下方沒有可 Match Frame 的素材。');
        return;
      }
      session.selection.handleSelectClip(found.clip.id);
      setSourceSelection(found.asset, { inFrame: found.clip.sourceInFrame, outFrame: found.clip.sourceOutFrame, frame: found.sourceFrame });
      context.report('success', `已 Match Frame：${found.asset.name} frame ${found.sourceFrame}`);
    },
    handleOpenClipInSource(clipId, timelineFrame) {
      const clip = editor.document.clips.find((entry) => entry.id === clipId);
      const asset = clip ? assetById(clip.assetId) : undefined;
      if (!clip || !asset || !['video', 'audio', 'image'].includes(asset.type)) {
        context.refuse('這個片段沒有可以在 Source 打開的素材。');
        return;
      }
      const speed = typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
      const frame = Math.round(Math.min(clip.sourceOutFrame - 1, clip.sourceInFrame + Math.max(0, timelineFrame - clip.timelineStartFrame) * speed));
      setSourceSelection(asset, { inFrame: clip.sourceInFrame, outFrame: clip.sourceOutFrame, frame });
      context.report('success', `已在 Source 打開：${asset.name}（In／Out＝這段用到的範圍）`);
    },
    handleSourceRangeChange({ inFrame, outFrame }) {
      const asset = state.sourceAssetId === null ? undefined : assetById(state.sourceAssetId);
      const length = asset && asset.durationFrames > 0 ? Math.max(1, asset.durationFrames) : fps() * 5;
      const start = Math.min(length - 1, Math.max(0, Number.isFinite(inFrame) ? inFrame : 0));
      const end = Math.min(length, Math.max(start + 1, Number.isFinite(outFrame) ? outFrame : length));
      const drag = state.sourceInsertDrag;
      state.sourceInsertDrag = drag && drag.assetId === state.sourceAssetId ? { ...drag, sourceInFrame: start, sourceOutFrame: end } : null;
      state.sourceInFrame = start;
      state.sourceOutFrame = end;
      state.sourceFrame = clampSourceFrame(state.sourceFrame, length);
      view.monitorMode = 'source';
      services.traceEvent?.('range', `${state.sourceFrame} ${start}-${end}`);
      changed();
    },
    handleSourceDragStateChange(active, drag) {
      state.sourceInsertDrag = active && drag ? drag : null;
      changed();
    },
    handleAppendSourceToTimeline() {
      const asset = state.sourceAssetId === null ? undefined : assetById(state.sourceAssetId);
      if (!asset) return;
      const wasSource = view.monitorMode === 'source';
      const answer = placeWithTracks(
        {
          assetId: asset.id,
          sourceInFrame: state.sourceInFrame,
          sourceOutFrame: state.sourceOutFrame,
          timelineStartFrame: sequenceEndFrame(editor.document.clips),
          editMode: 'place',
        },
        asset,
      );
      if (!answer.ok) {
        context.refuse(answer.message);
        return;
      }
      state.sourceInsertDrag = null;
      if (answer.timelineEndFrame !== undefined) movePlayheadKeepingMonitor(answer.timelineEndFrame, wasSource);
      context.report('success', answer.message);
    },
    handleCreateClipFromSource,
    handlePlaceSourceAtPlayhead(mode) {
      if (state.sourceAssetId === null || !assetById(state.sourceAssetId)) return false;
      const answer = handleCreateClipFromSource({
        assetId: state.sourceAssetId,
        sourceInFrame: state.sourceInFrame,
        sourceOutFrame: state.sourceOutFrame,
        timelineStartFrame: editor.playheadFrame,
        editMode: mode,
      });
      if (!answer.ok) context.refuse(answer.message);
      return true;
    },
    handleCreateClipFromSourceOnNewTrack(request) {
      const wasSource = view.monitorMode === 'source';
      const placed = placeSourceRangeOnNewTrack(editor.document, { ...request, editMode: request.editMode ?? view.sourceEditMode }, context.now());
      if (!placed.ok) return { ok: false, message: placed.message };
      context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: false });
      context.setSelection(placed.selectedClipId, placed.selectedClipIds);
      context.replaceDocument(placed.project);
      state.sourceInsertDrag = null;
      movePlayheadKeepingMonitor(placed.timelineEndFrame, wasSource);
      context.report('success', placed.message);
      return { ok: true, message: placed.message, timelineStartFrame: placed.timelineStartFrame, timelineEndFrame: placed.timelineEndFrame };
    },
    handleReplaceClipFromSource(request) {
      const clip = editor.document.clips.find((entry) => entry.id === request.clipId);
      if (clip && editor.document.tracks.some((track) => track.id === clip.trackId && track.locked === true)) {
        return { ok: false, kind: 'invalid', message: REPLACE_LOCKED };
      }
      const result = replaceClipAsset(editor.document, request);
      if (result.ok && !timeline.commitTimelineClips(result.clips, result.selectedClipId, result.affectedClipIds)) {
        return { ok: false, kind: 'invalid', message: editor.statusMessage || REPLACE_LOCKED };
      }
      return result;
    },
    handleDetachClipAudio(clipIds) {
      const given = clipIds && clipIds.length > 0 ? clipIds : editor.selectedClipIds.length > 0 ? editor.selectedClipIds : [editor.selectedClipId];
      const ids = existingClipIds(editor.document, given);
      const result = detachClipAudio(editor.document, ids, context.now());
      if (!result.ok) {
        context.refuse(result.message);
        return;
      }
      // The video clips change too (their sound is marked as carried elsewhere): a locked track refuses.
      if (changesLockedTracks(editor.document, result.project.clips)) {
        context.refuse(lockedTrackMessage(editor.document));
        return;
      }
      context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: false });
      context.setSelection(result.selectedClipIds[0] ?? '', result.selectedClipIds);
      context.replaceDocument(result.project);
      const added = result.addedTrackIds.length > 0 ? `（新增 ${result.addedTrackIds.map((id) => id.toUpperCase()).join('、')}）` : '';
      context.report('success', shortcutText(`已把 ${result.detachedCount} 段影片的聲音拆到聲音軌${added}；畫面和聲音連結在一起，要分開移動請按 ⇧⌘L 取消連結。`));
    },
  };
}
