// The remappable shortcut table: the editing actions whose keys the user may change, in the order the
// settings list them. A shortcut's default chord is its action's own key in the action records.
import { normalizeChord } from '../../../pages/ground/keys/chord.ts';
import { editorActions } from '../root/editorActionList.ts';

export type ShortcutGroup = 'play' | 'mark' | 'tool' | 'edit' | 'view' | 'extra';

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = ['play', 'mark', 'tool', 'edit', 'view', 'extra'];

export interface RemappableShortcut {
  /** The name the user's overrides are stored under. */
  readonly id: string;
  readonly group: ShortcutGroup;
  /** The action the key runs. */
  readonly action: string;
  readonly defaultChord: string;
  readonly label: string;
  readonly englishLabel: string;
}

/** The first key of the action's record that the page's key map reads. */
function actionChord(action: string): string {
  const record = editorActions.find((candidate) => candidate.id === action);
  const binding = record?.keys?.find((candidate) => candidate.menuOnly !== true);
  const chord = binding && normalizeChord(binding.chord);
  if (!chord) throw new Error(`remappable shortcut names ${action}, which has no key`);
  return chord;
}

const row = (id: string, group: ShortcutGroup, action: string, label: string, englishLabel: string): RemappableShortcut => ({
  id,
  group,
  action,
  defaultChord: actionChord(action),
  label,
  englishLabel,
});

export const REMAPPABLE_SHORTCUTS: readonly RemappableShortcut[] = [
  row('play', 'play', 'play_toggle', '播放／停止', 'Play / Stop'),
  row('shuttleBack', 'play', 'shuttle_reverse', '倒轉（連按加速）', 'Shuttle reverse'),
  row('shuttleStop', 'play', 'shuttle_stop', '停', 'Shuttle stop'),
  row('shuttleForward', 'play', 'shuttle_forward', '快轉（連按加速）', 'Shuttle forward'),
  row('stepBack', 'play', 'step_back', '前一格', 'Step back'),
  row('stepForward', 'play', 'step_forward', '後一格', 'Step forward'),
  row('prevEdit', 'play', 'previous_edit', '上一個剪接點', 'Previous edit'),
  row('nextEdit', 'play', 'next_edit', '下一個剪接點', 'Next edit'),
  row('goStart', 'play', 'go_start', '跳到開頭', 'Go to start'),
  row('goEnd', 'play', 'go_end', '跳到結尾', 'Go to end'),
  row('playAround', 'play', 'play_around_cut', '播放剪接點前後', 'Play around edit'),
  row('markIn', 'mark', 'mark_in', '設入點', 'Mark in'),
  row('markOut', 'mark', 'mark_out', '設出點', 'Mark out'),
  row('goIn', 'mark', 'go_in', '跳到入點', 'Go to in'),
  row('goOut', 'mark', 'go_out', '跳到出點', 'Go to out'),
  row('markClip', 'mark', 'range_to_selection', '用選取片段設入出點', 'Mark clip'),
  row('addMarker', 'mark', 'add_marker', '加標記', 'Add marker'),
  row('nextMarker', 'mark', 'next_marker', '下一個標記', 'Next marker'),
  row('lift', 'mark', 'lift_range', '抬起入出點範圍', 'Lift'),
  row('extract', 'mark', 'extract_range', '擷取入出點範圍', 'Extract'),
  row('selectTool', 'tool', 'tool_select', '選取工具', 'Selection tool'),
  row('bladeTool', 'tool', 'tool_razor', '刀片工具（再按一次回選取）', 'Razor tool'),
  row('rippleTool', 'tool', 'tool_ripple', '波紋工具', 'Ripple edit tool'),
  row('rollTool', 'tool', 'tool_roll', '滾動工具', 'Rolling edit tool'),
  row('slipTool', 'tool', 'tool_slip', '外滑工具', 'Slip tool'),
  row('slideTool', 'tool', 'tool_slide', '內滑工具', 'Slide tool'),
  row('snap', 'tool', 'toggle_snap', '吸附開關', 'Snap'),
  row('insert', 'edit', 'source_insert', '插入（素材→時間軸）', 'Insert'),
  row('overwrite', 'edit', 'source_overwrite', '覆蓋（素材→時間軸）', 'Overwrite'),
  row('rippleTrimStart', 'edit', 'ripple_trim_start', '漣漪修剪前段到播放頭', 'Ripple trim start'),
  row('rippleTrimEnd', 'edit', 'ripple_trim_end', '漣漪修剪後段到播放頭', 'Ripple trim end'),
  row('trimStart', 'edit', 'trim_start', '修剪前段到播放頭', 'Trim start to playhead'),
  row('trimEnd', 'edit', 'trim_end', '修剪後段到播放頭', 'Trim end to playhead'),
  row('delete', 'edit', 'delete', '刪除（留空隙）', 'Delete'),
  row('rippleDelete', 'edit', 'ripple_delete', '漣漪刪除', 'Ripple delete'),
  row('selectAtPlayhead', 'edit', 'select_at_playhead', '選播放頭下的片段', 'Select at playhead'),
  row('selectAfter', 'edit', 'select_after_playhead', '選播放頭之後', 'Select forward'),
  row('selectBefore', 'edit', 'select_before_playhead', '選播放頭之前', 'Select backward'),
  row('toggleEnable', 'edit', 'toggle_enable', '停用／啟用片段', 'Enable / Disable clip'),
  row('matchFrame', 'edit', 'match_frame', '對應畫格', 'Match frame'),
  row('freezeFrame', 'edit', 'freeze_frame', '靜止畫格', 'Freeze frame'),
  row('transition', 'edit', 'toggle_transition', '加／移除轉場', 'Add / Remove transition'),
  row('insertGap', 'edit', 'insert_gap', '插入空白', 'Insert gap'),
  row('closeGap', 'edit', 'close_gap', '合併空隙', 'Close gap'),
  row('zoomIn', 'view', 'zoom_in', '放大時間軸', 'Zoom in'),
  row('zoomOut', 'view', 'zoom_out', '縮小時間軸', 'Zoom out'),
  row('addText', 'extra', 'add_text', '加文字', 'Add text'),
  row('annotate', 'extra', 'ai_annotate', '畫重點給 AI 看', 'Annotate for AI'),
];

const BY_ID: ReadonlyMap<string, RemappableShortcut> = new Map(REMAPPABLE_SHORTCUTS.map((shortcut) => [shortcut.id, shortcut]));

export function remappableShortcut(id: string): RemappableShortcut | undefined {
  return BY_ID.get(id);
}
