// The editor's transport, view, marker, range, tool, selection and link operations as actions over the
// editor session, and the actions that open the page's dialogs and libraries over the root's services.
import type { EditorSession } from '../editor/editorSession.ts';
import { selectAllInFocusedField } from '../timeline/ops/index.ts';
import { numberArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction, uiServiceAction as uiRecord } from '../../../pages/ground/actions/serviceAction.ts';
import { placeSourceWithEditKey } from './timelineMenuActions.ts';
import { markSource } from '../../../preview/ui/monitor/monitorSession.ts';
import type { ActionRecord, KeyBinding } from './types.ts';

const editorAction = serviceAction('editor');

const hasClips = (editor: EditorSession): boolean => editor.state.document.clips.length > 0;
const hasSelection = (editor: EditorSession): boolean => editor.state.selectedClipIds.length > 0;
const hasRange = (editor: EditorSession): boolean => {
  const { inFrame, outFrame } = editor.view.marks;
  return inFrame !== null && outFrame !== null && inFrame !== outFrame;
};
const hasMarkers = (editor: EditorSession): boolean => editor.state.document.markers.length > 0;
const repeatArg = (args: Readonly<Record<string, unknown>>): boolean => args.repeat === true;

/** Arrow keys step the playhead; with a cut chosen they roll it, by ten frames with Shift (a roll only). */
function stepKeys(arrow: string, sign: number): readonly KeyBinding[] {
  return [
    { chord: arrow, args: { frames: sign } },
    { chord: `shift+${arrow}`, args: { frames: 10 * sign, rollOnly: true } },
  ];
}

function stepOrRoll(editor: EditorSession, args: Readonly<Record<string, unknown>>): void {
  const frames = numberArg(args, 'frames', 1);
  if (editor.ranges.rollSelectedEditPoint(frames)) return;
  if (args.rollOnly !== true) editor.transport.handleStepTimelinePlayhead(frames);
}

export const transportActions: readonly ActionRecord[] = [
  editorAction({ id: 'play_toggle', label: '播放／停止', keys: [{ chord: 'space' }], run: (e) => e.transport.handleTogglePlayback() }),
  editorAction({ id: 'shuttle_reverse', label: '倒轉（連按加速）', keys: [{ chord: 'j' }], run: (e, args) => e.transport.handleShuttle('reverse', repeatArg(args)) }),
  editorAction({ id: 'shuttle_stop', label: '停', keys: [{ chord: 'k' }], run: (e) => e.transport.handleShuttleStop() }),
  editorAction({ id: 'shuttle_forward', label: '快轉（連按加速）', keys: [{ chord: 'l' }], run: (e, args) => e.transport.handleShuttle('forward', repeatArg(args)) }),
  editorAction({ id: 'step_back', label: '前一格', keys: stepKeys('left', -1), run: (e, args) => stepOrRoll(e, args) }),
  editorAction({ id: 'step_forward', label: '後一格', keys: stepKeys('right', 1), run: (e, args) => stepOrRoll(e, args) }),
  editorAction({ id: 'previous_edit', label: '上一個剪接點', keys: [{ chord: 'up' }], run: (e) => e.ranges.handleJumpToPreviousEdit() }),
  editorAction({ id: 'next_edit', label: '下一個剪接點', keys: [{ chord: 'down' }], run: (e) => e.ranges.handleJumpToNextEdit() }),
  editorAction({ id: 'go_start', label: '跳到開頭', keys: [{ chord: 'home' }], run: (e) => e.transport.handleTimelinePlayheadChange(0) }),
  editorAction({ id: 'go_end', label: '跳到結尾', keys: [{ chord: 'end' }], run: (e) => e.transport.handleTimelinePlayheadChange(e.transport.timelineEnd()) }),
  editorAction({
    id: 'play_around_cut',
    label: '播放剪接點前後',
    keys: [{ chord: 'backslash' }, { chord: 'shift+k' }],
    run: (e) => void e.transport.handlePlayAroundCut(),
  }),
  editorAction({ id: 'play_in_out', label: '播放範圍', enabled: hasRange, run: (e) => void e.transport.handlePlayTimelineRange(false) }),
  editorAction({ id: 'loop_in_out', label: '循環播放範圍', enabled: hasRange, run: (e) => void e.transport.handlePlayTimelineRange(true) }),
  editorAction({
    id: 'zoom_in',
    label: '時間軸放大',
    keys: [{ chord: 'equal' }, { chord: 'shift+equal' }],
    run: (e) => e.transport.requestTimelineZoomStep('in'),
  }),
  editorAction({ id: 'zoom_out', label: '時間軸縮小', keys: [{ chord: 'minus' }], run: (e) => e.transport.requestTimelineZoomStep('out') }),
  editorAction({
    id: 'fit_all',
    label: '顯示整條時間軸',
    keys: [{ chord: 'cmd+0', menuOnly: true }],
    menu: [{ event: 'view-fit-all-requested' }],
    run: (e) => void e.transport.requestTimelineFit('all'),
  }),
  editorAction({
    id: 'fit_selection',
    label: '縮放到選取範圍',
    keys: [{ chord: 'cmd+shift+0', menuOnly: true }],
    menu: [{ event: 'view-fit-selection-requested' }],
    run: (e) => void e.transport.requestTimelineFit('selection'),
  }),
  editorAction({
    id: 'toggle_snap',
    label: '吸附開關',
    keys: [{ chord: 'n' }],
    menu: [{ event: 'view-toggle-snap-requested' }],
    run: (e) => e.transport.handleTimelineSnapEnabledChange(!e.view.snapEnabled),
  }),
  editorAction({
    id: 'toggle_follow',
    label: '播放頭跟隨',
    menu: [{ event: 'view-toggle-follow-requested' }],
    run: (e) => e.transport.handleTimelineFollowPlayheadEnabledChange(!e.view.followPlayhead),
  }),
  ...(['centerPoint', 'crosshair', 'thirdGrid'] as const).map((guide) =>
    editorAction({
      id: `toggle_guide_${guide}`,
      label: { centerPoint: '中心點', crosshair: '十字線', thirdGrid: '三分線' }[guide],
      menu: [
        {
          event: (
            { centerPoint: 'view-toggle-center-point-requested', crosshair: 'view-toggle-crosshair-requested', thirdGrid: 'view-toggle-third-grid-requested' } as const
          )[guide],
        },
      ],
      run: (e) => {
        e.view.previewGuides = { ...e.view.previewGuides, [guide]: !e.view.previewGuides[guide] };
        e.timeline.context.services.changed?.();
      },
    }),
  ),
  editorAction({
    id: 'toggle_magnetic_snap',
    label: '預覽磁吸',
    menu: [{ event: 'view-toggle-magnetic-snap-requested' }],
    run: (e) => {
      e.view.magneticSnap = !e.view.magneticSnap;
      e.timeline.context.services.changed?.();
    },
  }),
  editorAction({ id: 'source_insert', label: '插入（素材→時間軸）', keys: [{ chord: 'comma' }], run: (e) => placeSourceWithEditKey(e, 'insert') }),
  editorAction({ id: 'source_overwrite', label: '覆蓋（素材→時間軸）', keys: [{ chord: 'period' }], run: (e) => placeSourceWithEditKey(e, 'overwrite') }),
];

/** I and O mark the monitor shown: the source range while the source monitor shows an asset, else the timeline. */
function markActiveMonitor(editor: EditorSession, which: 'in' | 'out'): void {
  if (editor.view.monitorMode === 'source' && markSource(editor, which)) return;
  if (which === 'in') editor.ranges.handleMarkTimelineIn();
  else editor.ranges.handleMarkTimelineOut();
}

export const markActions: readonly ActionRecord[] = [
  editorAction({ id: 'mark_in', label: '設入點', keys: [{ chord: 'i' }], run: (e) => markActiveMonitor(e, 'in') }),
  editorAction({ id: 'mark_out', label: '設出點', keys: [{ chord: 'o' }], run: (e) => markActiveMonitor(e, 'out') }),
  editorAction({ id: 'go_in', label: '跳到入點', keys: [{ chord: 'shift+i' }], run: (e) => e.ranges.handleGoToMark('in') }),
  editorAction({ id: 'go_out', label: '跳到出點', keys: [{ chord: 'shift+o' }], run: (e) => e.ranges.handleGoToMark('out') }),
  editorAction({
    id: 'range_to_selection',
    label: '以選取片段設定範圍',
    keys: [{ chord: 'x' }],
    menu: [{ event: 'timeline-range-to-selection-requested' }],
    enabled: hasClips,
    run: (e) => void e.ranges.handleSetTimelineRangeToSelection(),
  }),
  editorAction({ id: 'clear_range', label: '清除 In／Out 範圍', menu: [{ event: 'timeline-clear-range-requested' }], run: (e) => e.ranges.handleClearTimelineRange() }),
  editorAction({
    id: 'extract_range',
    label: '抽出範圍（後面往前補）',
    keys: [{ chord: 'quote' }],
    menu: [{ event: 'timeline-extract-range-requested' }],
    run: (e) => e.ranges.handleRippleDeleteTimelineRange(),
  }),
  editorAction({
    id: 'lift_range',
    label: '提起範圍（留空）',
    keys: [{ chord: 'semicolon' }],
    menu: [{ event: 'timeline-lift-range-requested' }],
    run: (e) => e.ranges.handleLiftDeleteTimelineRange(),
  }),
  editorAction({
    id: 'add_marker',
    label: '新增標記',
    keys: [{ chord: 'm' }],
    menu: [{ event: 'text-add-marker-requested' }],
    run: (e) => e.markers.handleAddMarkerAtPlayhead(),
  }),
  editorAction({ id: 'next_marker', label: '下一個標記', keys: [{ chord: 'shift+m' }], enabled: hasMarkers, run: (e) => e.markers.handleJumpToNextMarker() }),
  editorAction({ id: 'previous_marker', label: '上一個標記', keys: [{ chord: 'cmd+shift+m' }], enabled: hasMarkers, run: (e) => e.markers.handleJumpToPreviousMarker() }),
  editorAction({ id: 'delete_marker', label: '刪除播放頭處標記', enabled: hasMarkers, run: (e) => e.markers.handleDeleteMarkerAtPlayhead() }),
];

export const toolActions: readonly ActionRecord[] = [
  editorAction({ id: 'tool_select', label: '選取工具', keys: [{ chord: 'v' }], run: (e) => e.ranges.handleSelectTool() }),
  editorAction({ id: 'tool_razor', label: '刀片工具', keys: [{ chord: 'b' }], run: (e) => e.ranges.handleToggleRazorTool() }),
  editorAction({ id: 'tool_ripple', label: '波紋工具', keys: [{ chord: 'e' }], run: (e) => e.ranges.handleToggleTrimTool('E') }),
  // C is the roll tool for the key, a remapped key and the menu alike.
  editorAction({ id: 'tool_roll', label: '滾動工具', keys: [{ chord: 'c' }], run: (e) => e.ranges.handleToggleTrimTool('C') }),
  editorAction({ id: 'tool_slip', label: '外滑工具', keys: [{ chord: 'y' }], run: (e) => e.ranges.handleToggleTrimTool('Y') }),
  editorAction({ id: 'tool_slide', label: '內滑工具', keys: [{ chord: 'u' }], run: (e) => e.ranges.handleToggleTrimTool('U') }),
];

export const selectionActions: readonly ActionRecord[] = [
  editorAction({ id: 'select_at_playhead', label: '選播放頭下的片段', keys: [{ chord: 'd' }], run: (e) => void e.selection.handleSelectClipsAtPlayhead() }),
  editorAction({ id: 'select_after_playhead', label: '選播放頭之後', keys: [{ chord: 'a' }], run: (e) => void e.selection.handleSelectClipsAfterPlayhead() }),
  editorAction({ id: 'select_before_playhead', label: '選播放頭之前', keys: [{ chord: 'shift+a' }], run: (e) => void e.selection.handleSelectClipsFromFrame(-1) }),
  editorAction({
    id: 'select_adjacent_clip',
    label: '選下一個／上一個片段',
    keys: [
      { chord: 'tab', args: { direction: 1 } },
      { chord: 'shift+tab', args: { direction: -1 } },
    ],
    run: (e, args) => void e.selection.handleSelectAdjacentClip(numberArg(args, 'direction', 1)),
  }),
  editorAction({
    id: 'select_all',
    label: '全選',
    keys: [{ chord: 'cmd+a' }],
    menu: [{ event: 'edit-select-all-requested', args: () => ({ fromMenu: true }) }],
    run: (e, args) => {
      // From the menu, a focused field takes the command for its own text.
      if (args.fromMenu === true && selectAllInFocusedField()) return;
      e.selection.handleSelectAllClips();
    },
  }),
  editorAction({
    id: 'clear_selection',
    label: '取消選取',
    keys: [{ chord: 'escape' }],
    menu: [{ event: 'edit-clear-selection-requested' }],
    run: (e) => e.selection.handleClearSelection(),
  }),
  editorAction({
    id: 'add_text',
    label: '新增文字片段',
    keys: [{ chord: 't' }, { chord: 'cmd+t', menuOnly: true }],
    menu: [{ event: 'text-add-text-requested' }],
    run: (e) => e.ranges.handleAddTextClipAtPlayhead(),
  }),
  editorAction({
    id: 'add_video_track',
    label: '新增影片軌',
    menu: [{ event: 'timeline-add-video-track-requested' }],
    run: (e) => e.ranges.handleAddTimelineTrack('video'),
  }),
  editorAction({
    id: 'add_audio_track',
    label: '新增聲音軌',
    menu: [{ event: 'timeline-add-audio-track-requested' }],
    run: (e) => e.ranges.handleAddTimelineTrack('audio'),
  }),
  editorAction({
    id: 'text_font_size',
    label: '文字大小',
    keys: [
      { chord: 'shift+bracketleft', args: { delta: -4 } },
      { chord: 'shift+bracketright', args: { delta: 4 } },
    ],
    run: (e, args) => void e.ranges.stepSelectedTextFontSize(numberArg(args, 'delta', 4)),
  }),
  editorAction({
    id: 'toggle_enable',
    label: '停用／啟用片段',
    keys: [{ chord: 'shift+e' }],
    enabled: hasSelection,
    run: (e) => e.ranges.handleToggleSelectedClipsEnabled(),
  }),
  editorAction({
    id: 'link_clips',
    label: '連結片段',
    keys: [{ chord: 'cmd+l' }],
    menu: [{ event: 'edit-link-requested' }],
    run: (e) => void e.ranges.linkSelectedClips(),
  }),
  editorAction({
    id: 'unlink_clips',
    label: '解除連結',
    keys: [{ chord: 'cmd+shift+l' }],
    menu: [{ event: 'edit-unlink-requested' }],
    run: (e) => void e.ranges.unlinkSelectedClips(),
  }),
];

export const uiActions: readonly ActionRecord[] = [
  uiRecord('command_palette', '指令與快捷鍵', 'openPalette', { keys: [{ chord: 'cmd+k', menuOnly: true }], menu: [{ event: 'command-palette-requested' }] }),
  uiRecord('shortcut_sheet', '快捷鍵對照表', 'openShortcutSheet', { keys: [{ chord: 'cmd+alt+k' }] }),
  uiRecord('open_settings', '軟體設定...', 'openSettings', { keys: [{ chord: 'cmd+comma' }], menu: [{ event: 'settings-open-requested' }] }),
  uiRecord('ai_workbench', 'AI 剪接對話', 'openAiWorkbench', { keys: [{ chord: 'cmd+shift+a' }], menu: [{ event: 'window-ai-api-panel-requested' }] }),
  uiRecord('style_library', '樣式庫', 'showStyleLibrary', { keys: [{ chord: 'cmd+shift+y' }], menu: [{ event: 'text-style-library-requested' }] }),
  uiRecord('text_preset_library', '管理文字樣式（匯入／匯出）…', 'openTextStyleLibrary'),
  serviceAction('ui')({
    id: 'text_style_apply',
    label: '套用文字樣式…',
    enabled: (ui) => typeof ui.openTextStyleApply === 'function',
    run: (ui, args) => ui.openTextStyleApply?.(typeof args.clipId === 'string' ? args.clipId : undefined),
  }),
  uiRecord('text_motion_library', '文字動作庫…', 'openTextMotionLibrary', { keys: [{ chord: 'cmd+shift+u' }], menu: [{ event: 'text-motion-library-requested' }] }),
  uiRecord('text_packs', 'My Packs…', 'openTextPacks'),
  serviceAction('ui')({
    id: 'open_text_studio',
    label: '開啟字卡工作室',
    enabled: (ui) => typeof ui.openTextStudio === 'function',
    run: (ui, args) => ui.openTextStudio?.(typeof args.clipId === 'string' ? args.clipId : undefined, typeof args.section === 'string' ? args.section : undefined),
  }),
  uiRecord('ai_annotate', 'AI 圈選修改', 'toggleAnnotation', { keys: [{ chord: 'p' }] }),
  uiRecord('freeze_frame', '在播放頭插入靜止畫格（2 秒）', 'insertFreezeFrame', { keys: [{ chord: 'shift+f' }] }),
  uiRecord('match_frame', '對應畫格', 'matchFrame', { keys: [{ chord: 'f' }] }),
  uiRecord('mouse_guide', '時間軸滑鼠操作說明', 'openMouseGuide'),
  uiRecord('scopes', '示波器（波形／RGB／向量）', 'toggleScopes'),
];
