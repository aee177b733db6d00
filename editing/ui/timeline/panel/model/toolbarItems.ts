// The timeline toolbar's items, which of them the user shows (kept in browser storage), and where
// the customise panel opens. Pure apart from the storage it is handed.
import type { PreferenceStorage } from '../../../../../project/ui/model/timeDisplay.ts';

export const TOOLBAR_VISIBILITY_KEY = 'korvel.timelineToolbar.visible.v1';

export type ToolbarItemId =
  | 'razor'
  | 'ripple'
  | 'roll'
  | 'slip'
  | 'slide'
  | 'selectAfter'
  | 'bladeAll'
  | 'split'
  | 'addText'
  | 'addMarker'
  | 'undoRedo'
  | 'markInOut'
  | 'sourceMode'
  | 'deleteMode'
  | 'zoom'
  | 'fit'
  | 'snap'
  | 'follow'
  | 'commandPalette'
  | 'aiWorkbench'
  | 'premiereSync'
  | 'aeSync';

export interface ToolbarItem {
  readonly id: ToolbarItemId;
  readonly label: string;
  readonly hint: string;
  readonly shown: boolean;
}

export const TOOLBAR_ITEMS: readonly ToolbarItem[] = [
  { id: 'razor', label: '刀片工具 B', hint: '點片段切開', shown: true },
  { id: 'ripple', label: '波紋工具 E', hint: '選取工具下 ⇧＋拖邊緣也可以', shown: false },
  { id: 'roll', label: '滾動工具 C', hint: '選取工具下拖剪接點正中間也可以', shown: false },
  { id: 'slip', label: '外滑工具 Y', hint: '選取工具下 ⌘⌥＋拖片段也可以', shown: false },
  { id: 'slide', label: '內滑工具 U', hint: '選取工具下 ⌥⇧＋拖片段也可以', shown: false },
  { id: 'selectAfter', label: '選取後段 A', hint: '選播放頭之後全部', shown: true },
  { id: 'bladeAll', label: '全部切斷 ⌘⇧K', hint: '播放頭位置所有軌道一起切', shown: true },
  { id: 'split', label: '切開選取的 ⌘B', hint: '只切選取的片段', shown: false },
  { id: 'addText', label: '新增文字 T', hint: '在播放頭加一段文字', shown: false },
  { id: 'addMarker', label: '加標記 M', hint: '在播放頭加標記', shown: false },
  { id: 'undoRedo', label: '復原／重做', hint: '⌘Z／⌘⇧Z', shown: false },
  { id: 'markInOut', label: '入點／出點 I／O', hint: '設定入出點範圍', shown: false },
  { id: 'sourceMode', label: '拖曳：覆蓋／插入', hint: '拖片段放下時蓋掉還是往後推', shown: true },
  { id: 'deleteMode', label: '刪除：留空隙／補起來', hint: '按 Delete 時的行為', shown: true },
  { id: 'zoom', label: '放大／縮小 −＋', hint: '時間軸縮放', shown: true },
  { id: 'fit', label: '填滿時間軸', hint: '整條片子填滿時間軸', shown: true },
  { id: 'snap', label: '吸附 N', hint: '自動對齊剪接點、播放頭', shown: true },
  { id: 'follow', label: '跟隨', hint: '播放時時間軸跟著捲', shown: true },
  { id: 'commandPalette', label: '⌘K 指令一覽', hint: '所有指令與快捷鍵', shown: false },
  { id: 'aiWorkbench', label: 'AI 工作台 ⇧⌘A', hint: '跟 AI 說要怎麼剪', shown: true },
  { id: 'premiereSync', label: '同步 Pr', hint: '把目前序列同步到 Premiere（單向）', shown: true },
  { id: 'aeSync', label: '同步 AE', hint: '把目前序列送到 After Effects，每次建一個新合成', shown: true },
];

export type ToolbarVisibility = Readonly<Record<ToolbarItemId, boolean>>;

export function defaultToolbarVisibility(): ToolbarVisibility {
  return Object.fromEntries(TOOLBAR_ITEMS.map((item) => [item.id, item.shown])) as ToolbarVisibility;
}

/** The defaults overlaid with the stored booleans of known items; anything else is ignored. */
export function readToolbarVisibility(storage: PreferenceStorage | undefined): ToolbarVisibility {
  const visibility: Record<string, boolean> = { ...defaultToolbarVisibility() };
  try {
    const stored: unknown = JSON.parse(storage?.getItem(TOOLBAR_VISIBILITY_KEY) ?? 'null');
    if (stored !== null && typeof stored === 'object' && !Array.isArray(stored)) {
      for (const item of TOOLBAR_ITEMS) {
        const value = (stored as Record<string, unknown>)[item.id];
        if (typeof value === 'boolean') visibility[item.id] = value;
      }
    }
  } catch {
    // Unreadable storage or JSON keeps the defaults.
  }
  return visibility as ToolbarVisibility;
}

export function writeToolbarVisibility(storage: PreferenceStorage | undefined, visibility: ToolbarVisibility): void {
  try {
    storage?.setItem(TOOLBAR_VISIBILITY_KEY, JSON.stringify(visibility));
  } catch {
    // A failed write only loses the choice for the next start.
  }
}

export const CUSTOMISE_PANEL_WIDTH = 330;

export interface CustomisePanelPlacement {
  readonly left: number;
  readonly maxHeight: number;
  /** Distance from the window's top when the panel opens downwards. */
  readonly top?: number;
  /** Distance from the window's bottom when the panel opens upwards. */
  readonly bottom?: number;
}

/** Where the customise panel opens beside the button rectangle, inside a window of the given size. */
export function customisePanelPlacement(
  button: { readonly top: number; readonly bottom: number; readonly right: number },
  windowWidth: number,
  windowHeight: number,
): CustomisePanelPlacement {
  const left = Math.max(8, Math.min(button.right - CUSTOMISE_PANEL_WIDTH, windowWidth - CUSTOMISE_PANEL_WIDTH - 8));
  const below = windowHeight - button.bottom - 14;
  const above = button.top - 14;
  const upwards = below < 300 && above > below;
  const maxHeight = Math.min(460, Math.max(200, upwards ? above : below));
  return upwards ? { left, maxHeight, bottom: windowHeight - (button.top - 6) } : { left, maxHeight, top: button.bottom + 6 };
}
