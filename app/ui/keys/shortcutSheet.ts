// The shortcut sheet's rows: the editor's keys beside Premiere Pro's (its Mac defaults), with whether
// they are the same, added in this version, different, or ours only. Key texts are the symbols; the
// sheet reads them out for this keyboard when it draws them.

import { platformShortcutText } from './keyTable.ts';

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

export const SHEET_ROWS: readonly SheetRow[] = [
  r('播放', '播放／停止', 'Space', 'Space', 'same'),
  r('播放', '倒轉／停／快轉（連按加速）', 'J / K / L', 'J / K / L', 'same'),
  r('播放', '前一格／後一格', '← / →', '← / →', 'same'),
  r('播放', '上一個／下一個剪接點', '↑ / ↓', '↑ / ↓', 'same'),
  r('播放', '跳到開頭／結尾', 'Home / End', 'Home / End', 'same'),
  r('播放', '播放剪接點前後', '\\ 或 ⇧K', '⇧K', 'added', '⇧K 這版補上'),
  r('入出點與標記', '設入點／出點', 'I / O', 'I / O', 'same'),
  r('入出點與標記', '跳到入點／出點', '⇧I / ⇧O', '⇧I / ⇧O', 'added'),
  r('入出點與標記', '用選取片段設入出點', 'X', 'X', 'same'),
  r('入出點與標記', '加標記', 'M', 'M', 'same'),
  r('入出點與標記', '下一個／上一個標記', '⇧M / ⌘⇧M', '⇧M / ⌘⇧M', 'added'),
  r('入出點與標記', '抬起／擷取入出點範圍', "; / '", "; / '", 'same'),
  r('工具', '選取工具', 'V', 'V', 'same'),
  r('工具', '刀片工具', 'B（再按一次回選取）', 'C', 'different', 'Premiere 的刀片是 C；柯維迅裁的 C 是滾動工具，刀片用 B。想改可以到軟體設定的「快捷鍵」'),
  r('工具', '在播放頭切一刀', '⌘B', '⌘K', 'different', '⌘K 在柯維迅裁是「指令」（叫 AI／找功能）'),
  r('工具', '吸附開關', 'N', 'S', 'different', 'S 在柯維迅裁是「滑移剪輯」'),
  r('剪輯', '插入／覆蓋（素材→時間軸）', ', / .', ', / .', 'same'),
  r('剪輯', '漣漪修剪前段／後段到播放頭', 'Q / W', 'Q / W', 'same'),
  r('剪輯', '刪除（留空隙）', 'Delete', 'Delete', 'same'),
  r('剪輯', '漣漪刪除', '⇧Delete', '⇧Delete', 'same'),
  r('剪輯', '選播放頭下的片段', 'D', 'D', 'same'),
  r('剪輯', '選播放頭之後／之前', 'A / ⇧A', 'A / ⇧A（軌道選取工具）', 'same'),
  r('剪輯', '停用／啟用片段', '⇧E', '⇧E', 'added'),
  r('剪輯', '片段移到上／下一軌', '⌥↑ / ⌥↓', '⌥↑ / ⌥↓', 'same'),
  r('剪輯', '片段左右移一格（⇧ 移 10 格）', '⌥← / ⌥→', '⌥← / ⌥→', 'same'),
  r('剪輯', '對應畫格（打開原始素材）', 'F', 'F', 'same'),
  r('剪輯', '連結／解除連結', '⌘L / ⇧⌘L', '⌘L', 'same'),
  r('剪輯', '靜止畫格', '⇧F', '（選單）', 'ours'),
  r('剪輯', '加／移除轉場', '⇧T', '⌘D', 'different', '⌘D 在柯維迅裁是「複製片段」'),
  r('剪輯', '插入空白', '⇧G', '—', 'ours'),
  r('剪輯', '合併空隙', 'G', '—', 'ours', 'Premiere 的 G 是音量'),
  r('編輯', '復原／重做', '⌘Z / ⇧⌘Z', '⌘Z / ⇧⌘Z', 'same'),
  r('編輯', '拷貝／貼上片段', '⌘C / ⌘V', '⌘C / ⌘V', 'same'),
  r('編輯', '複製效果／貼上效果（貼上屬性）', '⌥⌘C / ⌥⌘V', '⌥⌘V', 'same'),
  r('編輯', '全選', '⌘A', '⌘A', 'same'),
  r('檢視', '放大／縮小時間軸', '= / -', '= / -', 'same'),
  r('檢視', '快捷鍵對照表', '? 或 ⌥⌘K', '⌥⌘K（鍵盤快速鍵）', 'added'),
  r('柯維迅裁才有', '多機切機位', '1～9', '1～9（多機監看）', 'same'),
  r('柯維迅裁才有', '加文字', 'T', '（文字工具 T）', 'same'),
  r('柯維迅裁才有', 'AI 工作台', '⇧⌘A', '—', 'ours'),
  r('柯維迅裁才有', '畫重點給 AI 看', 'P', '—', 'ours', 'Premiere 的 P 是鋼筆'),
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
