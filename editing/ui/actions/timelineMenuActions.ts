// The operations of the timeline's right-click menus, drops and the source monitor as actions: the
// menus, the drop handling, keys and the Agent bus run them through the one registry. Arguments come
// as plain values; `onResult`, where given, hears the operation's answer (the drop's message).
import type { EditorSession } from '../editor/editorSession.ts';
import type { ClipReplaceRequest, ReplaceTiming } from '../timeline/drops/model/clipReplace.ts';
import { parseSourcePayload } from '../timeline/drops/model/sourceDrop.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';
import { takeClipScreenshot } from '../timeline/menus/clipScreenshot.ts';
import { openSpeedCurveDialog } from '../timeline/menus/speedCurveRequest.ts';
import type { SourceEditMode } from '../sourceMonitor/model/placement.ts';
import { numberArg, textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionArgs, ActionRecord } from './types.ts';

const editorAction = serviceAction('editor');
const uiAction = serviceAction('ui');

function textListArg(args: ActionArgs, key: string): readonly string[] | undefined {
  const value = args[key];
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : undefined;
}

function editModeArg(args: ActionArgs): SourceEditMode | undefined {
  const mode = args.editMode;
  return mode === 'place' || mode === 'insert' || mode === 'overwrite' ? mode : undefined;
}

/** Hands the answer to the caller's `onResult`, when it gave one. */
function answer(args: ActionArgs, result: unknown): void {
  const listener = args.onResult;
  if (typeof listener === 'function') listener(result);
}

const hasSourceAsset = (editor: EditorSession): boolean => timelineMenuServices(editor).source.state.sourceAssetId !== null;

/**
 * Comma (insert) and period (overwrite): the edit mode later drops use, and, with an asset open in the
 * source monitor, its marked range placed at the playhead in that mode.
 */
export function placeSourceWithEditKey(editor: EditorSession, mode: 'insert' | 'overwrite'): void {
  editor.transport.handleSourceEditModeChange(mode);
  timelineMenuServices(editor).source.handlePlaceSourceAtPlayhead(mode);
}

/** The source range an action names: asset, In and Out. */
function sourceRangeArgs(args: ActionArgs) {
  return {
    assetId: textArg(args, 'assetId') ?? '',
    sourceInFrame: numberArg(args, 'sourceInFrame', 0),
    sourceOutFrame: numberArg(args, 'sourceOutFrame', 0),
    timelineStartFrame: numberArg(args, 'timelineStartFrame', 0),
  };
}

export const timelineMenuActions: readonly ActionRecord[] = [
  // A media bin card or the source monitor's range released by a pointer drag: the timeline places it
  // where it was let go (or, with Alt over a clip, replaces that clip's medium).
  uiAction({
    id: 'source_release_drop',
    label: '把素材放到時間軸',
    enabled: (ui) => typeof ui.releaseSourceDrop === 'function',
    run: (ui, args) =>
      ui.releaseSourceDrop?.({
        payload: args.payload,
        clientX: numberArg(args, 'clientX', Number.NaN),
        clientY: numberArg(args, 'clientY', Number.NaN),
        altKey: args.altKey === true,
        fromDrag: args.fromDrag === true,
      }),
  }),
  // A pointer drag of source material begins (the timeline shows where it would land) or ends without a release.
  editorAction({
    id: 'source_drag_begin',
    label: '開始拖曳素材',
    run: (editor, args) => {
      const payload = parseSourcePayload(args.payload);
      if (payload) timelineMenuServices(editor).source.handleSourceDragStateChange(true, payload);
    },
  }),
  editorAction({
    id: 'source_drag_end',
    label: '結束拖曳素材',
    run: (editor) => timelineMenuServices(editor).source.handleSourceDragStateChange(false, null),
  }),
  editorAction({
    id: 'source_append',
    label: '把 Source 範圍接到時間軸最後',
    enabled: hasSourceAsset,
    run: (editor) => timelineMenuServices(editor).source.handleAppendSourceToTimeline(),
  }),
  editorAction({
    id: 'source_create_clip',
    label: '把 Source 範圍放到時間軸',
    run: (editor, args) =>
      answer(
        args,
        timelineMenuServices(editor).source.handleCreateClipFromSource({
          ...sourceRangeArgs(args),
          trackId: textArg(args, 'trackId'),
          audioTrackId: textArg(args, 'audioTrackId'),
          editMode: editModeArg(args),
        }),
      ),
  }),
  editorAction({
    id: 'source_create_clip_on_new_track',
    label: '把 Source 範圍放到新的影片軌',
    run: (editor, args) =>
      answer(
        args,
        timelineMenuServices(editor).source.handleCreateClipFromSourceOnNewTrack({
          ...sourceRangeArgs(args),
          trackType: args.trackType === 'audio' ? 'audio' : 'video',
          editMode: editModeArg(args),
        }),
      ),
  }),
  editorAction({
    id: 'source_replace_clip',
    label: '用 Source 素材取代片段',
    run: (editor, args) => {
      const timing: ReplaceTiming = args.timing === 'matchSource' ? 'matchSource' : 'fromStart';
      const request: ClipReplaceRequest = {
        clipId: textArg(args, 'clipId') ?? '',
        assetId: textArg(args, 'assetId') ?? '',
        timing,
        sourceInFrame: numberArg(args, 'sourceInFrame', 0),
        allowShorten: args.allowShorten === true,
      };
      answer(args, timelineMenuServices(editor).source.handleReplaceClipFromSource(request));
    },
  }),
  editorAction({
    id: 'detach_clip_audio',
    label: '影音分離',
    // Edit › 把聲音拆到聲音軌 runs it on the selection.
    menu: [{ event: 'edit-detach-audio-requested' }],
    run: (editor, args) => timelineMenuServices(editor).source.handleDetachClipAudio(textListArg(args, 'clipIds')),
  }),
  editorAction({
    id: 'open_clip_in_source',
    label: '在 Source 打開片段',
    run: (editor, args) => {
      const clipId = textArg(args, 'clipId') ?? editor.state.selectedClipId;
      timelineMenuServices(editor).source.handleOpenClipInSource(clipId, numberArg(args, 'frame', editor.state.playheadFrame));
    },
  }),
  editorAction({
    id: 'open_asset_in_source',
    label: '在 Source 打開素材',
    run: (editor, args) => {
      const asset = editor.state.document.assets.find((entry) => entry.id === textArg(args, 'assetId'));
      if (asset) timelineMenuServices(editor).source.handleOpenAssetInSource(asset);
    },
  }),
  editorAction({
    id: 'match_frame_to_source',
    label: 'Match Frame：在 Source 打開播放頭下的素材',
    run: (editor) => timelineMenuServices(editor).source.handleMatchFrameAtPlayhead(),
  }),
  editorAction({
    id: 'insert_freeze_frame_at',
    label: '建立靜止畫格',
    run: (editor, args) => {
      const frame = args.frame;
      void timelineMenuServices(editor)
        .insertFreezeFrame(textArg(args, 'clipId'), typeof frame === 'number' ? frame : undefined)
        .then((result) => answer(args, result));
    },
  }),
  editorAction({
    id: 'clip_menu_speed',
    label: '片段速度',
    run: (editor, args) => timelineMenuServices(editor).clipMenu.handleClipMenuSpeed(textArg(args, 'clipId') ?? '', numberArg(args, 'speed', 1)),
  }),
  editorAction({
    id: 'clip_menu_speed_ramp',
    label: '速度漸變',
    run: (editor, args) => timelineMenuServices(editor).clipMenu.handleClipMenuSpeedRamp(textArg(args, 'clipId') ?? '', textArg(args, 'rampId') ?? ''),
  }),
  editorAction({
    id: 'clip_menu_speed_curve',
    label: '自己畫速度曲線',
    run: (_editor, args) => openSpeedCurveDialog(textArg(args, 'clipId')),
  }),
  editorAction({
    id: 'clip_menu_toggle_disabled',
    label: '停用／啟用這段',
    run: (editor, args) => timelineMenuServices(editor).clipMenu.handleClipMenuToggleDisabled(textArg(args, 'clipId') ?? ''),
  }),
  editorAction({
    id: 'clip_menu_color',
    label: '顏色標籤',
    run: (editor, args) => timelineMenuServices(editor).clipMenu.handleClipMenuColor(textArg(args, 'clipId') ?? '', textArg(args, 'color') ?? null),
  }),
  editorAction({
    id: 'clip_menu_screenshot',
    label: '截圖',
    run: (editor, args) => {
      const clipId = textArg(args, 'clipId');
      if (clipId === undefined) return;
      const mode = args.mode === 'source' ? 'source' : 'program';
      void takeClipScreenshot(editor, { clipId, frame: numberArg(args, 'frame', editor.state.playheadFrame), mode });
    },
  }),
  editorAction({
    id: 'ripple_delete_gap',
    label: '漣漪刪除空白',
    run: (editor, args) => {
      const trackId = textArg(args, 'trackId');
      if (trackId === undefined) return;
      editor.timeline.handleRippleDeleteTimelineGap({ trackId, startFrame: numberArg(args, 'startFrame', 0), endFrame: numberArg(args, 'endFrame', 0) });
    },
  }),
  editorAction({
    id: 'reveal_clip_media',
    label: '在檔案管理員顯示',
    run: (editor, args) => {
      const path = textArg(args, 'path');
      if (path === undefined) return;
      timelineMenuServices(editor)
        .reveal(path)
        .then(
          () => answer(args, { ok: true }),
          (error: unknown) => answer(args, { ok: false, message: typeof error === 'string' ? error : error instanceof Error ? error.message : String(error) }),
        );
    },
  }),
];
