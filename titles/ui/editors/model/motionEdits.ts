// Edits of a title's motion: the unit fields (unit, order, stagger) of an enter, exit or loop
// animation as the unit editor and the unit chooser change them, and the loop animation as its
// editor changes it. Every result goes through the records' own normalisers.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import {
  LOOP_TYPES,
  normalizeLoopAnimation,
  normalizeUnitFields,
  type LoopType,
  type TextLoopAnimation,
  type UnitFields,
} from '../../../../project/ui/model/text/textAnimation.ts';
import { replaceUnitFields } from '../../../../pages/ui/textMotion/units.ts';

export type EditorUnit = 'whole' | 'char' | 'word' | 'line';
export type EditorOrder = 'forward' | 'alternate' | 'random' | 'backward' | 'center';

/** The unit choice with its labels and tooltips, in the order the editor shows it. */
export const UNIT_CHOICES: readonly { readonly unit: EditorUnit; readonly label: string; readonly tooltip: string }[] = [
  { unit: 'whole', label: '整段', tooltip: '整段一起動' },
  { unit: 'char', label: '逐字', tooltip: '逐字錯開動' },
  { unit: 'word', label: '逐詞', tooltip: '逐詞錯開動' },
  { unit: 'line', label: '逐行', tooltip: '逐行錯開動' },
];

export const ORDER_CHOICES: readonly { readonly order: EditorOrder; readonly label: string }[] = [
  { order: 'forward', label: '從左到右' },
  { order: 'alternate', label: '交錯' },
  { order: 'random', label: '隨機' },
  { order: 'backward', label: '從右到左' },
  { order: 'center', label: '從中間往外' },
];

/** The stagger a user gets when turning automatic spacing off. */
export const MANUAL_STAGGER = 0.06;

/** The unit fields as the editor shows them: whole and forward when not stored. */
export function unitView(value: unknown): { readonly unit: EditorUnit; readonly order: EditorOrder; readonly stagger?: number } {
  const fields = normalizeUnitFields(value);
  return { unit: fields.unit ?? 'whole', order: fields.order ?? 'forward', ...(fields.stagger === undefined ? {} : { stagger: fields.stagger }) };
}

export interface UnitEdit {
  readonly unit?: EditorUnit;
  readonly order?: EditorOrder;
  /** A number sets the stagger; null makes it automatic again. */
  readonly stagger?: number | null;
}

/** The record with an edit of its unit fields, normalised by the unit rules (whole stores none of them). */
export function editUnitFields<T extends object>(value: T, edit: UnitEdit): T {
  const view = unitView(value);
  const stagger = edit.stagger === null ? undefined : (edit.stagger ?? view.stagger);
  return replaceUnitFields(value, { unit: edit.unit ?? view.unit, order: edit.order ?? view.order, stagger });
}

/** The stagger as the editor's slider shows it. */
export function staggerText(stagger: number | undefined): string {
  return stagger === undefined ? '自動' : `${stagger.toFixed(2)} 秒`;
}

// ---- The unit chooser of the motion options ("怎麼動") -------------------------------------------

export type MotionUnitMode = 'card' | 'single' | 'sequence' | 'word' | 'line';

export interface MotionUnits {
  readonly unit: EditorUnit;
  readonly stagger?: number;
  readonly order: EditorOrder;
}

/** The chooser's modes: the whole card, every character at once, characters one after another, words, lines. */
export const MOTION_UNIT_MODES: readonly { readonly mode: MotionUnitMode; readonly label: string; readonly hint: string }[] = [
  { mode: 'card', label: '整張', hint: '整張字卡一起動' },
  { mode: 'single', label: '逐字同時', hint: '每個字各自動，同時開始' },
  { mode: 'sequence', label: '逐字依序', hint: '一個字接一個字動' },
  { mode: 'word', label: '逐詞', hint: '一個詞接一個詞動' },
  { mode: 'line', label: '逐行', hint: '一行接一行動' },
];

/** The mode a unit setting shows as: characters with no stagger at all move together. */
export function motionUnitMode(units: MotionUnits): MotionUnitMode {
  if (units.unit === 'whole') return 'card';
  if (units.unit === 'char') return units.stagger === 0 ? 'single' : 'sequence';
  return units.unit;
}

/** The unit setting of a mode; the order stays where the mode has one, the stagger goes back to automatic. */
export function motionUnitsFor(mode: MotionUnitMode, current: MotionUnits): MotionUnits {
  if (mode === 'card') return { unit: 'whole', order: 'forward' };
  if (mode === 'single') return { unit: 'char', stagger: 0, order: 'forward' };
  return { unit: mode === 'sequence' ? 'char' : mode, order: current.order };
}

export function motionUnitModeHasOrder(mode: MotionUnitMode): boolean {
  return mode === 'sequence' || mode === 'word' || mode === 'line';
}

export type MotionSlot = 'enter' | 'loop' | 'exit';
const SLOT_KEYS: { readonly [slot in MotionSlot]: 'enterAnimation' | 'loopAnimation' | 'exitAnimation' } = {
  enter: 'enterAnimation',
  loop: 'loopAnimation',
  exit: 'exitAnimation',
};

/** The partial clip that gives the slot's animation these unit settings; empty while the slot is off. */
export function setSlotUnits(clip: Clip, slot: MotionSlot, units: MotionUnits): Partial<Clip> {
  const key = SLOT_KEYS[slot];
  const animation = clip[key];
  if (!isRecord(animation) || animation.enabled !== true) return {};
  return { [key]: replaceUnitFields(animation, units) };
}

/** The unit settings of each slot whose animation is on. */
export function slotUnitsOf(clip: Clip): { readonly [slot in MotionSlot]?: MotionUnits } {
  const result: { [slot in MotionSlot]?: MotionUnits } = {};
  for (const slot of ['enter', 'loop', 'exit'] as const) {
    const animation = clip[SLOT_KEYS[slot]];
    if (isRecord(animation) && animation.enabled === true) result[slot] = unitView(animation);
  }
  return result;
}

// ---- The loop animation editor -----------------------------------------------------------------

export const LOOP_DISCLOSURE = '停留時一直重複的動作';
export const LOOP_TUNING_DISCLOSURE = '細調';
export const LOOP_TUNING_EMPTY = '先在上面選一個停留動作，這裡就能細調速度和強度。';
export const LOOP_OFF_CARD = { title: '關閉', sample: '保持不動', summary: '不加入循環動作' } as const;

export const LOOP_CARDS: readonly { readonly type: LoopType; readonly title: string; readonly sample: string; readonly summary: string }[] = LOOP_TYPES.map(
  ([type, title, sample, summary]) => ({
    type,
    title,
    sample,
    summary,
  }),
);

/** The editor's summary: "關閉", the loop type's name, or "循環" for a type it does not know. */
export function loopSummary(value: unknown): string {
  if (!isRecord(value) || value.enabled !== true) return '關閉';
  return LOOP_TYPES.find(([type]) => type === value.type)?.[1] ?? '循環';
}

/** The loop with an edit merged over the loop defaults and switched on. */
export function editLoop(value: unknown, edit: Partial<TextLoopAnimation>): TextLoopAnimation {
  const stored = isRecord(value) ? value : {};
  return normalizeLoopAnimation({ ...stored, ...edit, enabled: true });
}

/** The clip with a record under a key, or without that key when the record is undefined. */
export function withClipKey(clip: Clip, key: string, value: unknown): Clip {
  if (value === undefined) {
    if (!(key in clip)) return clip;
    const { [key]: _removed, ...rest } = clip;
    return rest as Clip;
  }
  return { ...clip, [key]: value };
}

export type { UnitFields };
