// The inspector's quick motion bar: the unit tool, the stored collapsed flag and where the bar sits.
// The slot presets and one-click combinations themselves live with the text motion records, so Text
// Studio's motion panels use the same ones; they are re-exported here for the bar.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeUnitFields, type UnitFields } from '../../../../pages/ui/textMotion/index.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';

export {
  MOTION_SLOTS,
  SLOT_PRESETS,
  activeMotionTypes,
  comboPatch,
  enterAnimationFromPreset,
  enterPresets,
  exitAnimationFromPreset,
  exitPresets,
  isComboActive,
  loopAnimationFromPreset,
  loopPresets,
  mergeAnimationPatch,
  motionCombos,
  presetPatchForSlot,
  slotPatch,
  slotUnits,
  unitMotionCombos,
  unitsPatchForSlot,
  type AnimationPatch,
  type MotionCombo,
  type MotionPreset,
  type MotionSlot,
} from '../../../../pages/ui/textMotion/motionPresets.ts';

// The unit tool: how the card moves, and in which order.
export type UnitMode = 'card' | 'single' | 'sequence' | 'word' | 'line';
export const unitModes: readonly { readonly mode: UnitMode; readonly label: string; readonly tooltip: string }[] = [
  { mode: 'card', label: '字卡', tooltip: '整張字卡（字、框、裝飾）一起動' },
  { mode: 'single', label: '單字', tooltip: '每個字同時各自動' },
  { mode: 'sequence', label: '逐字', tooltip: '一個字接一個字動' },
  { mode: 'word', label: '逐詞', tooltip: '一個詞接一個詞動（例如 泡芙／餓／了麼）' },
];
export const LINE_MODE = { mode: 'line' as const, label: '逐行', tooltip: '一行接一行動' };
export const MODE_CAPTIONS: Readonly<Record<Exclude<UnitMode, 'card'>, string>> = { single: '單字', sequence: '逐字', word: '逐詞', line: '逐行' };

export type ShownOrder = 'forward' | 'alternate' | 'random' | 'center' | 'backward';
export const unitOrders: readonly { readonly order: ShownOrder; readonly label: string; readonly tooltip: string }[] = [
  { order: 'forward', label: '順序', tooltip: '從第一個字到最後一個字' },
  { order: 'alternate', label: '交錯', tooltip: '先第 1、3、5…個字，再第 2、4、6…個字' },
  { order: 'random', label: '亂數', tooltip: '打亂順序（每次播放都一樣）' },
  { order: 'center', label: '中間', tooltip: '從中間往兩邊' },
];
export const BACKWARD_ORDER = { order: 'backward' as const, label: '從右到左', tooltip: '從最後一個字到第一個字' };

export function unitMode(units: UnitFields | undefined): UnitMode {
  if (units?.unit === 'word') return 'word';
  if (units?.unit === 'line') return 'line';
  if (units?.unit === 'char') return units.stagger === 0 ? 'single' : 'sequence';
  return 'card';
}

/** The unit fields a mode gives, starting from the units shown. */
export function unitsForMode(mode: UnitMode, shown: UnitFields | undefined): UnitFields {
  const order = shown?.order ? { order: shown.order } : {};
  switch (mode) {
    case 'card':
      return {};
    case 'single':
      return { unit: 'char', stagger: 0 };
    case 'sequence':
      return normalizeUnitFields({ unit: 'char', ...(shown?.stagger !== undefined && shown.stagger > 0 ? { stagger: shown.stagger } : {}), ...order });
    case 'word':
      return normalizeUnitFields({ unit: 'word', ...order });
    case 'line':
      return normalizeUnitFields({ unit: 'line', ...order });
  }
}

/** The units with a new order; forward is written as no order. */
export function unitsWithOrder(shown: UnitFields | undefined, order: ShownOrder): UnitFields {
  const { order: _order, ...rest } = shown ?? {};
  return normalizeUnitFields(order === 'forward' ? rest : { ...rest, order });
}

// The text quick bar's stored collapsed flag and where the bar sits over the viewer.
export const QUICK_BAR_COLLAPSED_KEY = 'korvel.text-quick-bar.collapsed.v1';

export function readQuickBarCollapsed(): boolean {
  try {
    return globalThis.localStorage?.getItem(QUICK_BAR_COLLAPSED_KEY) === '1';
  } catch {
    return false;
  }
}

export function writeQuickBarCollapsed(collapsed: boolean): void {
  try {
    globalThis.localStorage?.setItem(QUICK_BAR_COLLAPSED_KEY, collapsed ? '1' : '0');
  } catch {
    // The choice is only a convenience; a full or blocked storage keeps the bar as it is.
  }
}

const numberOr0 = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** Docked, or at the far side of the picture from the text so the bar never covers it. */
export function quickBarPlacement(clip: Clip, docked: boolean): 'docked' | 'top' | 'bottom' {
  if (docked) return 'docked';
  const style: Readonly<Record<string, unknown>> = isRecord(clip.textStyle) ? clip.textStyle : {};
  const transform: Readonly<Record<string, unknown>> = isRecord(clip.transform) ? clip.transform : {};
  return numberOr0(style.yPercent) + numberOr0(transform.yPercent) >= 50 ? 'top' : 'bottom';
}

/** The target line's excerpt: the first 16 characters of the text (or label), "…" when longer. */
export function quickBarExcerpt(clip: Clip): string {
  const text = typeof clip.text === 'string' && clip.text !== '' ? clip.text : clip.label;
  const characters = Array.from(text);
  return characters.length > 16 ? `${characters.slice(0, 16).join('')}…` : text;
}
