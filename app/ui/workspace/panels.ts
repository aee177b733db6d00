// The editor's ten workspace panels: ids, titles and minimum floating sizes, in the fixed order every
// loop over panels follows. Both workspace modes and the native Window menu use these ids.

export const PANEL_IDS = [
  'media-bin',
  'program-monitor',
  'inspector-panel',
  'plugin-panel',
  'text-style-panel',
  'text-motion-panel',
  'timeline-panel',
  'marker-index-panel',
  'side-workspace',
  'export-panel',
] as const;

export type PanelId = (typeof PANEL_IDS)[number];

export interface PanelInfo {
  readonly id: PanelId;
  readonly title: string;
  readonly minW: number;
  readonly minH: number;
}

export const PANELS: readonly PanelInfo[] = [
  { id: 'media-bin', title: '素材庫', minW: 280, minH: 200 },
  { id: 'program-monitor', title: '預覽', minW: 420, minH: 260 },
  { id: 'inspector-panel', title: '檢查器', minW: 280, minH: 200 },
  { id: 'plugin-panel', title: '外掛', minW: 300, minH: 260 },
  { id: 'text-style-panel', title: '樣式庫', minW: 280, minH: 200 },
  { id: 'text-motion-panel', title: '文字動作', minW: 280, minH: 200 },
  { id: 'timeline-panel', title: '時間軸', minW: 420, minH: 180 },
  { id: 'marker-index-panel', title: '標記索引', minW: 340, minH: 260 },
  { id: 'side-workspace', title: 'API', minW: 300, minH: 160 },
  { id: 'export-panel', title: '輸出', minW: 300, minH: 140 },
];

const BY_ID = new Map<string, PanelInfo>(PANELS.map((panel) => [panel.id, panel]));

export function isPanelId(value: unknown): value is PanelId {
  return typeof value === 'string' && BY_ID.has(value);
}

export function panelInfo(id: PanelId): PanelInfo {
  return BY_ID.get(id)!;
}

export function panelTitle(id: PanelId): string {
  return panelInfo(id).title;
}

export type PanelVisibility = Readonly<Record<PanelId, boolean>>;

export const DEFAULT_PANEL_VISIBILITY: PanelVisibility = Object.freeze(
  Object.fromEntries(PANEL_IDS.map((id) => [id, id !== 'marker-index-panel' && id !== 'plugin-panel'])) as Record<PanelId, boolean>,
);

// The built-in layout presets both modes offer.
export const BUILT_IN_PRESET_IDS = ['horizontal', 'vertical', 'sixteen-nine'] as const;
export type BuiltInPresetId = (typeof BUILT_IN_PRESET_IDS)[number];

export function isBuiltInPresetId(value: unknown): value is BuiltInPresetId {
  return typeof value === 'string' && (BUILT_IN_PRESET_IDS as readonly string[]).includes(value);
}

// One entry of a mode's layout picker.
export interface LayoutPresetOption {
  readonly id: string;
  readonly label: string;
  readonly builtIn: boolean;
}

// Ids made of a prefix, the time in base 36 and a running number ("tg_lq3k9x_4").
let runningNumber = 0;
export function makeLayoutId(prefix: string, separator = '_', now: number = Date.now()): string {
  runningNumber += 1;
  return `${prefix}${separator}${now.toString(36)}_${runningNumber}`;
}
