// The preset choices of one motion slot (enter, hold, exit) in Text Studio: the user's saved motions,
// then one choice per animation type, led by the slot's "none". Also which choice the clip shows as
// active, and saving a slot or the whole enter and exit as a motion preset.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { LOOP_TYPES, normalizeEnterAnimation, normalizeExitAnimation, normalizeUnitFields } from '../../../../../project/ui/model/text/textAnimation.ts';
import { unhideEffect } from '../../../../../pages/ui/textPaint/effectVisibility.ts';
import { animationFromPreset } from '../../../../../pages/ui/textMotion/motionPresets.ts';
import { replaceUnitFields } from '../../../../../pages/ui/textMotion/units.ts';
import {
  addMotionPreset,
  createTextMotionPreset,
  isBuiltInPreset,
  type TextMotionPreset,
  type TextPresetLibrary,
} from '../../../../../pages/ui/textPresets/textPresets.ts';
import { STUDIO_ENTER_TYPES, STUDIO_EXIT_TYPES } from './motionTypes.ts';

export type StudioMotionSlot = 'enter' | 'hold' | 'exit';

export const SLOT_KEY: Readonly<Record<StudioMotionSlot, 'enterAnimation' | 'loopAnimation' | 'exitAnimation'>> = {
  enter: 'enterAnimation',
  hold: 'loopAnimation',
  exit: 'exitAnimation',
};

export const SLOT_LABEL: Readonly<Record<StudioMotionSlot, string>> = { enter: '入場', hold: '停留', exit: '出場' };

export const OPTION_GROUPS = [
  ['mine', '我的預設'],
  ['common', '常用'],
] as const;
export type MotionOptionGroup = (typeof OPTION_GROUPS)[number][0];

export interface MotionSlotOption {
  readonly id: string;
  readonly group: MotionOptionGroup;
  readonly label: string;
  readonly hint: string;
  /** The slot's "none", one animation type (which keeps the slot's unit settings), or a saved preset (which brings its own). */
  readonly kind: 'none' | 'type' | 'preset';
  /** The clip with the slot's animation replaced. */
  readonly apply: (clip: Clip) => Clip;
}

const NONE: Readonly<Record<StudioMotionSlot, { readonly label: string; readonly hint: string }>> = {
  enter: { label: '無・直接出現', hint: '不要入場動畫，字一開始就在畫面上' },
  hold: { label: '無・靜止不動', hint: '不要停留動畫，字停著不動' },
  exit: { label: '無・直接消失', hint: '不要出場動畫，時間到字直接消失' },
};

const PART = { enter: 'enter', hold: 'hold', exit: 'exit' } as const;

function isOn(value: unknown): value is Readonly<Record<string, unknown>> {
  return isRecord(value) && value.enabled === true;
}

/** The clip with the slot switched off: enter and exit keep their record, hold loses its loop. */
export function switchSlotOff(clip: Clip, slot: StudioMotionSlot): Clip {
  const shown = unhideEffect(clip, PART[slot]);
  if (slot === 'hold') {
    const { loopAnimation: _loop, ...rest } = shown;
    return rest as Clip;
  }
  const record = slot === 'enter' ? normalizeEnterAnimation(shown.enterAnimation) : normalizeExitAnimation(shown.exitAnimation);
  return { ...shown, [SLOT_KEY[slot]]: { ...record, enabled: false } };
}

/** The clip with the slot's animation set; the part is shown again when it was hidden. */
function withSlot(clip: Clip, slot: StudioMotionSlot, animation: unknown): Clip {
  return { ...unhideEffect(clip, PART[slot]), [SLOT_KEY[slot]]: animation };
}

/** The slot's animation with the clip's present unit settings, or a remembered choice while the slot is off. */
function keepUnits(clip: Clip, slot: StudioMotionSlot, animation: Readonly<Record<string, unknown>>, remembered: unknown): Record<string, unknown> {
  const current = clip[SLOT_KEY[slot]];
  const source = isOn(current) ? current : remembered;
  return replaceUnitFields(animation, source);
}

function typeDefault(slot: StudioMotionSlot, type: string): Readonly<Record<string, unknown>> {
  return animationFromPreset(slot === 'hold' ? 'loop' : slot, type);
}

/** The user's motion presets that have this slot's animation on (built-ins are not "mine"). */
function userPresetsFor(slot: 'enter' | 'exit', library: TextPresetLibrary): readonly TextMotionPreset[] {
  return library.textMotions.filter((preset) => !isBuiltInPreset(preset) && (slot === 'enter' ? preset.enterAnimation : preset.exitAnimation).enabled);
}

/**
 * The slot's options. `remembered` is the unit choice made while the slot was off: applying a type
 * then takes it; a saved preset keeps its own units.
 */
export function motionSlotOptions(slot: StudioMotionSlot, library: TextPresetLibrary, remembered?: unknown): readonly MotionSlotOption[] {
  const mine: MotionSlotOption[] =
    slot === 'hold'
      ? []
      : userPresetsFor(slot, library).map((preset) => ({
          id: `lib:${preset.presetId}`,
          group: 'mine',
          label: preset.presetName,
          hint: preset.preview.summary.slice(0, 2).join(' · '),
          kind: 'preset',
          apply: (clip) => withSlot(clip, slot, slot === 'enter' ? preset.enterAnimation : preset.exitAnimation),
        }));
  const types =
    slot === 'hold'
      ? LOOP_TYPES.map(([type, label, , hint]) => ({ type: type as string, label: label as string, hint: hint as string }))
      : (slot === 'enter' ? STUDIO_ENTER_TYPES : STUDIO_EXIT_TYPES).map(({ type, label, hint }) => ({ type: type as string, label, hint }));
  const common: MotionSlotOption[] = types.map(({ type, label, hint }) => ({
    id: `common:${type}`,
    group: 'common',
    label,
    hint,
    kind: 'type',
    apply: (clip) => withSlot(clip, slot, keepUnits(clip, slot, typeDefault(slot, type), remembered)),
  }));
  const none: MotionSlotOption = {
    id: 'none',
    group: mine.length > 0 ? 'mine' : 'common',
    ...NONE[slot],
    kind: 'none',
    apply: (clip) => switchSlotOff(clip, slot),
  };
  return [none, ...mine, ...common];
}

/** What makes a slot's animation look the same: "none" when off, else type, unit, stagger, order and duration. */
export function slotSignature(value: unknown, withTiming: boolean): string {
  if (!isOn(value)) return 'none';
  const units = normalizeUnitFields(value);
  const timing = (field: unknown) => (withTiming && typeof field === 'number' ? String(field) : '');
  return [String(value.type), units.unit ?? 'whole', timing(units.stagger), units.order ?? 'forward', timing(value.duration)].join('|');
}

/** An option is active when applying it would leave the slot looking as it does. */
export function isOptionActive(option: MotionSlotOption, clip: Clip, slot: StudioMotionSlot): boolean {
  const withTiming = option.kind === 'preset';
  const current = clip[SLOT_KEY[slot]];
  if (option.kind === 'none') return !isOn(current);
  return slotSignature(option.apply(clip)[SLOT_KEY[slot]], withTiming) === slotSignature(current, withTiming);
}

/** The sample text of a saved motion: the clip's first ten characters, or "文字動作". */
export function motionSampleText(clip: Clip): string {
  const text = typeof clip.text === 'string' ? clip.text.trim() : '';
  return text === '' ? '文字動作' : Array.from(text).slice(0, 10).join('');
}

/** The library with the clip's enter or exit saved as a motion preset holding only that slot. */
export function saveSlotPreset(library: TextPresetLibrary, clip: Clip, slot: 'enter' | 'exit', name: string, time: Date = new Date()): TextPresetLibrary {
  const presetName = name.trim() || `${SLOT_LABEL[slot]} ${library.textMotions.length + 1}`;
  const enter = normalizeEnterAnimation(clip.enterAnimation);
  const exit = normalizeExitAnimation(clip.exitAnimation);
  const preset = createTextMotionPreset(
    presetName,
    slot === 'enter' ? enter : { ...enter, enabled: false },
    slot === 'exit' ? exit : { ...exit, enabled: false },
    time,
    motionSampleText(clip),
  );
  return addMotionPreset(library, preset);
}

/** The library with the clip's enter and exit saved together as a motion preset. */
export function saveMotionPreset(library: TextPresetLibrary, clip: Clip, name: string, time: Date = new Date()): TextPresetLibrary {
  const presetName = name.trim() || `我的動作 ${library.textMotions.length + 1}`;
  const preset = createTextMotionPreset(
    presetName,
    normalizeEnterAnimation(clip.enterAnimation),
    normalizeExitAnimation(clip.exitAnimation),
    time,
    motionSampleText(clip),
  );
  return addMotionPreset(library, preset);
}

/** The clip with a motion preset's enter and exit (normalised). */
export function applyMotionPreset(clip: Clip, preset: TextMotionPreset): Clip {
  return { ...clip, enterAnimation: normalizeEnterAnimation(preset.enterAnimation), exitAnimation: normalizeExitAnimation(preset.exitAnimation) };
}
