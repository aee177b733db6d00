// The timeline panel's own gestures as actions: the toolbar's switches, the track headers, clicks that
// select, the ruler's playhead and range, marker drags and the zoom. The session timeline panel hands
// each callback's values to its action as plain arguments; a request that does not read is ignored.
import type { EditorSession } from '../editor/editorSession.ts';
import { TRIM_TOOL_KEYS } from '../editor/rangeTools.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionArgs, ActionRecord } from './types.ts';

const editorAction = serviceAction('editor');

const TRIM_TOOL_KEY: Readonly<Record<string, string>> = Object.fromEntries(Object.entries(TRIM_TOOL_KEYS).map(([key, entry]) => [entry.tool, key]));

/** The toolbar's tool buttons: the chosen tool, or the select tool when it is already active. */
function chooseTool(session: EditorSession, tool: string): void {
  const current = session.view.tool;
  if (tool === 'select' || tool === current) session.ranges.handleSelectTool();
  else if (tool === 'razor') session.ranges.handleToggleRazorTool();
  else if (TRIM_TOOL_KEY[tool]) session.ranges.handleToggleTrimTool(TRIM_TOOL_KEY[tool]);
}

function frameArg(args: ActionArgs, key: string): number | undefined {
  const value = args[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

function textListArg(args: ActionArgs, key: string): readonly string[] | undefined {
  const value = args[key];
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : undefined;
}

function changed(session: EditorSession): void {
  session.timeline.context.services.changed?.();
}

/**
 * The track header switches a patch may carry: one flag, or a row height; a height that is left
 * empty (the handle's double-click) clears the stored height, so the row takes its default again.
 */
function trackPatchArg(args: ActionArgs): Readonly<Record<string, boolean | number | undefined>> | undefined {
  const patch = args.patch;
  if (typeof patch !== 'object' || patch === null) return undefined;
  const kept: Record<string, boolean | number | undefined> = {};
  for (const [key, value] of Object.entries(patch)) {
    if ((key === 'targeted' || key === 'solo' || key === 'locked' || key === 'muted') && typeof value === 'boolean') kept[key] = value;
    if (key === 'height' && ((typeof value === 'number' && Number.isFinite(value)) || value === undefined || value === null)) kept[key] = value ?? undefined;
  }
  return Object.keys(kept).length > 0 ? kept : undefined;
}

export const timelinePanelActions: readonly ActionRecord[] = [
  editorAction({
    id: 'timeline_choose_tool',
    label: '選擇剪接工具',
    run: (e, args) => {
      const tool = textArg(args, 'tool');
      if (tool !== undefined) chooseTool(e, tool);
    },
  }),
  editorAction({ id: 'split_selected_clip', label: '切開選取的片段', run: (e) => e.timeline.handleSplitSelectedClip() }),
  editorAction({
    id: 'blade_clip_at',
    label: '在這一格切開片段',
    run: (e, args) => {
      const clipId = textArg(args, 'clipId');
      const frame = frameArg(args, 'frame');
      if (clipId !== undefined && frame !== undefined) e.timeline.handleBladeClipAtFrame(clipId, frame, args.allTracks === true);
    },
  }),
  editorAction({
    id: 'timeline_set_snap',
    label: '時間軸吸附',
    run: (e, args) => e.transport.handleTimelineSnapEnabledChange(args.enabled !== false),
  }),
  editorAction({
    id: 'timeline_set_follow',
    label: '播放頭跟隨',
    run: (e, args) => e.transport.handleTimelineFollowPlayheadEnabledChange(args.enabled !== false),
  }),
  editorAction({
    id: 'toggle_ripple_delete_mode',
    label: '波紋刪除模式',
    run: (e) => {
      e.state.rippleDeleteEnabled = !e.state.rippleDeleteEnabled;
      changed(e);
    },
  }),
  editorAction({
    id: 'source_edit_mode',
    label: '素材放進時間軸的方式',
    run: (e, args) => {
      const mode = args.mode;
      if (mode === 'insert' || mode === 'overwrite') e.transport.handleSourceEditModeChange(mode);
    },
  }),
  editorAction({
    id: 'select_clip',
    label: '選取片段',
    run: (e, args) => {
      const clipId = textArg(args, 'clipId');
      if (clipId !== undefined) e.selection.handleSelectClip(clipId);
    },
  }),
  editorAction({
    id: 'select_clips',
    label: '選取多個片段',
    run: (e, args) => {
      const clipIds = textListArg(args, 'clipIds');
      if (clipIds !== undefined) e.selection.handleSelectClips(clipIds);
    },
  }),
  editorAction({
    id: 'select_track_clips',
    label: '選取整條軌道的片段',
    run: (e, args) => {
      const trackId = textArg(args, 'trackId');
      if (trackId !== undefined) e.selection.handleSelectTrackClips(trackId, args.additive === true);
    },
  }),
  editorAction({
    id: 'clear_gap_selection',
    label: '取消選取空隙',
    run: (e) => {
      if (e.state.selectedGap === undefined) return;
      e.state.selectedGap = undefined;
      changed(e);
    },
  }),
  editorAction({
    id: 'choose_roll_edit_point',
    label: '選擇剪接點',
    run: (e, args) => {
      const point = args.point;
      if (point === null || point === undefined) e.view.rollEditPoint = undefined;
      else if (typeof point === 'object') {
        const { key, leftClipId, rightClipId, trackId } = point as Record<string, unknown>;
        if (typeof leftClipId !== 'string' || typeof rightClipId !== 'string' || typeof trackId !== 'string') return;
        e.view.rollEditPoint = { leftClipId, rightClipId, trackId, ...(typeof key === 'string' ? { key } : {}) };
      } else return;
      changed(e);
    },
  }),
  editorAction({
    id: 'set_playhead',
    label: '移動播放頭',
    run: (e, args) => {
      const frame = frameArg(args, 'frame');
      if (frame !== undefined) e.transport.handleTimelinePlayheadChange(frame);
    },
  }),
  editorAction({
    id: 'set_timeline_range',
    label: '設定入出點範圍',
    run: (e, args) => {
      const inFrame = frameArg(args, 'inFrame');
      const outFrame = frameArg(args, 'outFrame');
      if (inFrame !== undefined && outFrame !== undefined) e.ranges.setTimelineRange(inFrame, outFrame);
    },
  }),
  editorAction({
    id: 'timeline_zoom',
    label: '時間軸縮放',
    run: (e, args) => {
      const pixelsPerSecond = frameArg(args, 'pixelsPerSecond');
      if (pixelsPerSecond !== undefined) e.transport.handleTimelineZoomChange(pixelsPerSecond);
    },
  }),
  editorAction({
    id: 'move_marker',
    label: '移動標記',
    run: (e, args) => {
      const markerId = textArg(args, 'markerId');
      const frame = frameArg(args, 'frame');
      if (markerId !== undefined && frame !== undefined) e.timeline.handleTimelineMarkerFrameChange(markerId, frame);
    },
  }),
  editorAction({
    id: 'add_marker_at',
    label: '在這一格新增標記',
    run: (e, args) => {
      const frame = frameArg(args, 'frame');
      if (frame !== undefined) e.markers.handleAddMarkerAtFrame(frame);
    },
  }),
  editorAction({
    id: 'delete_marker_by_id',
    label: '刪除標記',
    run: (e, args) => {
      const markerId = textArg(args, 'markerId');
      if (markerId !== undefined) e.markers.handleDeleteMarker(markerId);
    },
  }),
  editorAction({
    id: 'track_state',
    label: '軌道開關',
    run: (e, args) => {
      const trackId = textArg(args, 'trackId');
      const patch = trackPatchArg(args);
      if (trackId !== undefined && patch !== undefined) e.timeline.handleTrackStateChange(trackId, patch);
    },
  }),
];
