// The shortcut sheet's rows: the editor's keys beside Premiere Pro's (its Mac defaults), with whether
// they are the same, added in this version, different, or ours only. Our keys come from the action
// records, written in symbols; the sheet reads them out for this keyboard when it draws them.

import { editorActions } from '../root/editorActionList.ts';
import { platformShortcutText, sheetChordSymbols } from '../../../pages/ground/keys/keyTable.ts';

export type SheetStatus = 'same' | 'added' | 'different' | 'ours';
export type SheetFilter = SheetStatus | 'all';

export const SHEET_STATUS_LABELS: Readonly<Record<SheetStatus, string>> = { same: '一樣', added: '這版補上', different: '不同', ours: '柯維迅裁才有' };
export const SHEET_FILTERS: readonly { readonly id: SheetFilter; readonly label: string }[] = [
  { id: 'all', label: '全部' },
  { id: 'same', label: '一樣' },
  { id: 'added', label: '這版補上' },
  { id: 'different', label: '不同' },
  { id: 'ours', label: '柯維迅裁才有' },
];

export interface SheetRow {
  readonly group: string;
  readonly action: string;
  readonly ours: string;
  readonly premiere: string;
  readonly status: SheetStatus;
  readonly note: string;
}

const r = (group: string, action: string, ours: string, premiere: string, status: SheetStatus, note = ''): SheetRow => ({ group, action, ours, premiere, status, note });

/** The symbols of an action's keys (`which` picks them by position; all by default), as a keyboard of the other platform names them. */
function keys(action: string, which?: readonly number[]): string {
  const record = editorActions.find((candidate) => candidate.id === action);
  const chords = (record?.keys ?? []).map((binding) => binding.chord);
  const picked = which ? which.map((index) => chords[index]) : chords;
  const texts = picked.map((chord) => (chord === undefined ? undefined : sheetChordSymbols(chord)));
  if (texts.length === 0 || texts.some((text) => text === undefined)) throw new Error(`the shortcut sheet names a key ${action} does not have`);
  return texts.join(' / ');
}

/** The first keys of several actions, one after the other. */
const each = (...actions: readonly string[]): string => actions.map((action) => keys(action, [0])).join(' / ');

export const SHEET_ROWS: readonly SheetRow[] = [
  r('播放', '播放／停止', keys('play_toggle'), 'Space', 'same'),
  r('播放', '倒轉／停／快轉（連按加速）', each('shuttle_reverse', 'shuttle_stop', 'shuttle_forward'), 'J / K / L', 'same'),
  r('播放', '前一格／後一格', each('step_back', 'step_forward'), '← / →', 'same'),
  r('播放', '上一個／下一個剪接點', each('previous_edit', 'next_edit'), '↑ / ↓', 'same'),
  r('播放', '跳到開頭／結尾', each('go_start', 'go_end'), 'Home / End', 'same'),
  r('播放', '播放剪接點前後', `${keys('play_around_cut', [0])} 或 ${keys('play_around_cut', [1])}`, '⇧K', 'added', `${keys('play_around_cut', [1])} 這版補上`),
  r('入出點與標記', '設入點／出點', each('mark_in', 'mark_out'), 'I / O', 'same'),
  r('入出點與標記', '跳到入點／出點', each('go_in', 'go_out'), '⇧I / ⇧O', 'added'),
  r('入出點與標記', '用選取片段設入出點', keys('range_to_selection'), 'X', 'same'),
  r('入出點與標記', '加標記', keys('add_marker'), 'M', 'same'),
  r('入出點與標記', '下一個／上一個標記', each('next_marker', 'previous_marker'), '⇧M / ⌘⇧M', 'added'),
  r('入出點與標記', '抬起／擷取入出點範圍', each('lift_range', 'extract_range'), "; / '", 'same'),
  r('工具', '選取工具', keys('tool_select'), 'V', 'same'),
  r(
    '工具',
    '刀片工具',
    `${keys('tool_razor')}（再按一次回選取）`,
    'C',
    'different',
    `Premiere 的刀片是 C；柯維迅裁的 ${keys('tool_roll')} 是滾動工具，刀片用 ${keys('tool_razor')}。想改可以到軟體設定的「快捷鍵」`,
  ),
  r('工具', '在播放頭切一刀', keys('blade_at_playhead'), '⌘K', 'different', `${keys('command_palette')} 在柯維迅裁是「指令」（叫 AI／找功能）`),
  r('工具', '吸附開關', keys('toggle_snap'), 'S', 'different', `${keys('slide_clips', [1])} 在柯維迅裁是「滑移剪輯」`),
  r('剪輯', '插入／覆蓋（素材→時間軸）', each('source_insert', 'source_overwrite'), ', / .', 'same'),
  r('剪輯', '漣漪修剪前段／後段到播放頭', each('ripple_trim_start', 'ripple_trim_end'), 'Q / W', 'same'),
  r('剪輯', '刪除（留空隙）', keys('delete'), 'Delete', 'same'),
  r('剪輯', '漣漪刪除', keys('ripple_delete', [0]), '⇧Delete', 'same'),
  r('剪輯', '選播放頭下的片段', keys('select_at_playhead'), 'D', 'same'),
  r('剪輯', '選播放頭之後／之前', each('select_after_playhead', 'select_before_playhead'), 'A / ⇧A（軌道選取工具）', 'same'),
  r('剪輯', '停用／啟用片段', keys('toggle_enable'), '⇧E', 'added'),
  r('剪輯', '片段移到上／下一軌', keys('move_clips_to_adjacent_track'), '⌥↑ / ⌥↓', 'same'),
  r('剪輯', '片段左右移一格（⇧ 移 10 格）', keys('nudge_clips', [0, 1]), '⌥← / ⌥→', 'same'),
  r('剪輯', '對應畫格（打開原始素材）', keys('match_frame'), 'F', 'same'),
  r('剪輯', '連結／解除連結', each('link_clips', 'unlink_clips'), '⌘L', 'same'),
  r('剪輯', '靜止畫格', keys('freeze_frame'), '（選單）', 'ours'),
  r('剪輯', '加／移除轉場', keys('toggle_transition'), '⌘D', 'different', `${keys('duplicate_clips')} 在柯維迅裁是「複製片段」`),
  r('剪輯', '插入空白', keys('insert_gap'), '—', 'ours'),
  r('剪輯', '合併空隙', keys('close_gap'), '—', 'ours', 'Premiere 的 G 是音量'),
  r('編輯', '復原／重做', each('undo', 'redo'), '⌘Z / ⇧⌘Z', 'same'),
  r('編輯', '拷貝／貼上片段', each('copy_clips', 'paste_clips'), '⌘C / ⌘V', 'same'),
  r('編輯', '複製效果／貼上效果（貼上屬性）', each('copy_effects', 'paste_effects'), '⌥⌘V', 'same'),
  r('編輯', '全選', keys('select_all'), '⌘A', 'same'),
  r('檢視', '放大／縮小時間軸', each('zoom_in', 'zoom_out'), '= / -', 'same'),
  r('檢視', '快捷鍵對照表', `? 或 ${keys('shortcut_sheet')}`, '⌥⌘K（鍵盤快速鍵）', 'added'),
  r('柯維迅裁才有', '多機切機位', '1～9', '1～9（多機監看）', 'same'),
  r('柯維迅裁才有', '加文字', keys('add_text', [0]), '（文字工具 T）', 'same'),
  r('柯維迅裁才有', 'AI 工作台', keys('ai_workbench'), '—', 'ours'),
  r('柯維迅裁才有', '畫重點給 AI 看', keys('ai_annotate'), '—', 'ours', 'Premiere 的 P 是鋼筆'),
];

/** Rows of the chosen status whose action, keys or note contain the trimmed query, grouped in table order. */
export function filterSheetRows(
  rows: readonly SheetRow[],
  query: string,
  status: SheetFilter,
): readonly { readonly group: string; readonly rows: readonly SheetRow[] }[] {
  const needle = query.trim().toLowerCase();
  const shown = rows.filter(
    (row) =>
      (status === 'all' || row.status === status) &&
      (needle === '' ||
        `${row.action}${row.ours}${row.premiere}${row.note}\u0000${platformShortcutText(row.ours)}\u0000${platformShortcutText(row.note)}`
          .toLowerCase()
          .includes(needle)),
  );
  const groups: { group: string; rows: SheetRow[] }[] = [];
  for (const row of shown) {
    const last = groups[groups.length - 1];
    if (last && last.group === row.group) last.rows.push(row);
    else groups.push({ group: row.group, rows: [row] });
  }
  return groups;
}
