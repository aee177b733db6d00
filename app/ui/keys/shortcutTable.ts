// The remappable shortcut table: the editing actions whose keys the user may change, with their default
// chords, in the order the settings list them.

export type ShortcutGroup = 'play' | 'mark' | 'tool' | 'edit' | 'view' | 'extra';

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = ['play', 'mark', 'tool', 'edit', 'view', 'extra'];

export interface RemappableShortcut {
  readonly id: string;
  readonly group: ShortcutGroup;
  readonly defaultChord: string;
  readonly label: string;
  readonly englishLabel: string;
}

const row = (id: string, group: ShortcutGroup, defaultChord: string, label: string, englishLabel: string): RemappableShortcut => ({
  id,
  group,
  defaultChord,
  label,
  englishLabel,
});

export const REMAPPABLE_SHORTCUTS: readonly RemappableShortcut[] = [
  row('play', 'play', 'space', '播放／停止', 'Play / Stop'),
  row('shuttleBack', 'play', 'j', '倒轉（連按加速）', 'Shuttle reverse'),
  row('shuttleStop', 'play', 'k', '停', 'Shuttle stop'),
  row('shuttleForward', 'play', 'l', '快轉（連按加速）', 'Shuttle forward'),
  row('stepBack', 'play', 'left', '前一格', 'Step back'),
  row('stepForward', 'play', 'right', '後一格', 'Step forward'),
  row('prevEdit', 'play', 'up', '上一個剪接點', 'Previous edit'),
  row('nextEdit', 'play', 'down', '下一個剪接點', 'Next edit'),
  row('goStart', 'play', 'home', '跳到開頭', 'Go to start'),
  row('goEnd', 'play', 'end', '跳到結尾', 'Go to end'),
  row('playAround', 'play', 'backslash', '播放剪接點前後', 'Play around edit'),
  row('markIn', 'mark', 'i', '設入點', 'Mark in'),
  row('markOut', 'mark', 'o', '設出點', 'Mark out'),
  row('goIn', 'mark', 'shift+i', '跳到入點', 'Go to in'),
  row('goOut', 'mark', 'shift+o', '跳到出點', 'Go to out'),
  row('markClip', 'mark', 'x', '用選取片段設入出點', 'Mark clip'),
  row('addMarker', 'mark', 'm', '加標記', 'Add marker'),
  row('nextMarker', 'mark', 'shift+m', '下一個標記', 'Next marker'),
  row('lift', 'mark', 'semicolon', '抬起入出點範圍', 'Lift'),
  row('extract', 'mark', 'quote', '擷取入出點範圍', 'Extract'),
  row('selectTool', 'tool', 'v', '選取工具', 'Selection tool'),
  row('bladeTool', 'tool', 'b', '刀片工具（再按一次回選取）', 'Razor tool'),
  row('rippleTool', 'tool', 'e', '波紋工具', 'Ripple edit tool'),
  row('rollTool', 'tool', 'c', '滾動工具', 'Rolling edit tool'),
  row('slipTool', 'tool', 'y', '外滑工具', 'Slip tool'),
  row('slideTool', 'tool', 'u', '內滑工具', 'Slide tool'),
  row('snap', 'tool', 'n', '吸附開關', 'Snap'),
  row('insert', 'edit', 'comma', '插入（素材→時間軸）', 'Insert'),
  row('overwrite', 'edit', 'period', '覆蓋（素材→時間軸）', 'Overwrite'),
  row('rippleTrimStart', 'edit', 'q', '漣漪修剪前段到播放頭', 'Ripple trim start'),
  row('rippleTrimEnd', 'edit', 'w', '漣漪修剪後段到播放頭', 'Ripple trim end'),
  row('trimStart', 'edit', 'bracketleft', '修剪前段到播放頭', 'Trim start to playhead'),
  row('trimEnd', 'edit', 'bracketright', '修剪後段到播放頭', 'Trim end to playhead'),
  row('delete', 'edit', 'backspace', '刪除（留空隙）', 'Delete'),
  row('rippleDelete', 'edit', 'shift+backspace', '漣漪刪除', 'Ripple delete'),
  row('selectAtPlayhead', 'edit', 'd', '選播放頭下的片段', 'Select at playhead'),
  row('selectAfter', 'edit', 'a', '選播放頭之後', 'Select forward'),
  row('selectBefore', 'edit', 'shift+a', '選播放頭之前', 'Select backward'),
  row('toggleEnable', 'edit', 'shift+e', '停用／啟用片段', 'Enable / Disable clip'),
  row('matchFrame', 'edit', 'f', '對應畫格', 'Match frame'),
  row('freezeFrame', 'edit', 'shift+f', '靜止畫格', 'Freeze frame'),
  row('transition', 'edit', 'shift+t', '加／移除轉場', 'Add / Remove transition'),
  row('insertGap', 'edit', 'shift+g', '插入空白', 'Insert gap'),
  row('closeGap', 'edit', 'g', '合併空隙', 'Close gap'),
  row('zoomIn', 'view', 'equal', '放大時間軸', 'Zoom in'),
  row('zoomOut', 'view', 'minus', '縮小時間軸', 'Zoom out'),
  row('addText', 'extra', 't', '加文字', 'Add text'),
  row('annotate', 'extra', 'p', '畫重點給 AI 看', 'Annotate for AI'),
];

const BY_ID: ReadonlyMap<string, RemappableShortcut> = new Map(REMAPPABLE_SHORTCUTS.map((shortcut) => [shortcut.id, shortcut]));

export function remappableShortcut(id: string): RemappableShortcut | undefined {
  return BY_ID.get(id);
}
