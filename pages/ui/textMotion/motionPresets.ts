// The ready-made text animations offered for a text clip's enter, loop and exit slots, the one-click
// combinations of all three, and the rules that turn a choice into clip changes while keeping the
// user's per-character settings. The quick bar of the inspector and Text Studio's motion panels share them.
import type { Clip } from '../../../project/ui/model/clip.ts';
import {
  normalizeEnterAnimation,
  normalizeExitAnimation,
  normalizeLoopAnimation,
  normalizeUnitFields,
  type TextAnimationEasing,
  type UnitFields,
} from '../../../project/ui/model/text/textAnimation.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { replaceUnitFields } from './units.ts';

export type MotionSlot = 'enter' | 'loop' | 'exit';
export const MOTION_SLOTS: readonly MotionSlot[] = ['enter', 'loop', 'exit'];

export interface MotionPreset {
  readonly type: string;
  readonly label: string;
  readonly hint: string;
  readonly duration: number;
  readonly easing?: TextAnimationEasing;
  readonly intensity: number;
}

const preset = (type: string, label: string, hint: string, duration: number, easing: TextAnimationEasing | undefined, intensity: number): MotionPreset => ({
  type,
  label,
  hint,
  duration,
  ...(easing ? { easing } : {}),
  intensity,
});

export const enterPresets: readonly MotionPreset[] = [
  preset('lightWipeIn', '掃光 wipe', '文字留在原位，光帶由左向右掃過揭字', 0.7, 'linear', 100),
  preset('popIn', '彈出', '綜藝最常用，重點字跳出來', 0.3, 'easeOutBack', 120),
  preset('stampIn', '蓋章', '從大砸下，震撼 / 結論', 0.35, 'linear', 80),
  preset('dropIn', '掉落', '從上方掉下來彈兩下', 0.6, 'linear', 100),
  preset('shakeIn', '抖入', '邊抖邊出現，驚訝 / 生氣', 0.45, 'linear', 100),
  preset('spinIn', '旋轉', '轉一圈放大登場', 0.5, 'linear', 80),
  preset('bounceIn', '彈跳', '由下往上彈起', 0.45, 'easeOutBack', 140),
  preset('typewriter', '打字', '逐字出現，旁白 / 思考', 0.8, 'linear', 80),
  preset('slideInUp', '上滑', '字幕標準進場', 0.35, 'easeOutCubic', 100),
  preset('slideInLeft', '左滑', '從左側滑入', 0.35, 'easeOutCubic', 140),
  preset('zoomIn', '放大', '輕微放大淡入', 0.4, 'easeOutCubic', 80),
  preset('blurIn', '模糊', '由糊變清楚，電影感', 0.5, 'easeOutCubic', 120),
  preset('fadeIn', '淡入', '最低調', 0.35, 'easeOutCubic', 80),
];

export const loopPresets: readonly MotionPreset[] = [
  preset('pulse', '呼吸', '穩定放大縮小，持續吸睛', 1.2, undefined, 70),
  preset('heartbeat', '心跳', '咚咚兩下，心動 / 緊張', 0.9, undefined, 80),
  preset('jitter', '抖動', '持續微震，害怕 / 生氣', 0.6, undefined, 80),
  preset('sway', '搖擺', '左右擺動，俏皮', 1, undefined, 80),
  preset('float', '漂浮', '上下飄，輕鬆 / 夢幻', 1.6, undefined, 70),
  preset('bounce', '跳跳', '一直跳，興奮 / 開心', 0.6, undefined, 70),
  preset('neon', '霓虹', '亮度閃動，配霓虹字', 1.6, undefined, 70),
  preset('breathe', '明暗', '忽明忽暗，提醒', 1.4, undefined, 70),
  preset('twinkle', '閃亮', '一閃一閃，配星星、亮點', 1.4, undefined, 80),
];

export const exitPresets: readonly MotionPreset[] = [
  preset('popOut', '收彈', '微放大後消失', 0.2, 'easeInBack', 80),
  preset('zoomOut', '縮小', '縮小淡出', 0.25, 'easeInCubic', 120),
  preset('dropOut', '下墜', '往下掉出畫面，失落 / 搞笑', 0.45, 'linear', 100),
  preset('spinOut', '旋轉', '轉著縮小消失', 0.4, 'linear', 80),
  preset('flickerOut', '閃滅', '閃幾下才消失', 0.4, 'linear', 80),
  preset('slideOutDown', '下滑', '字幕標準退場', 0.25, 'easeInCubic', 100),
  preset('slideOutLeft', '左滑', '往左滑出', 0.25, 'easeInCubic', 140),
  preset('blurOut', '模糊', '變糊消失', 0.35, 'easeInCubic', 120),
  preset('fadeOut', '淡出', '最低調', 0.25, 'easeInOutCubic', 80),
];

export const SLOT_PRESETS: Readonly<Record<MotionSlot, readonly MotionPreset[]>> = { enter: enterPresets, loop: loopPresets, exit: exitPresets };

export interface MotionCombo {
  readonly id: string;
  readonly label: string;
  readonly hint: string;
  readonly enter: string | null;
  readonly loop: string | null;
  readonly exit: string | null;
  readonly units?: Partial<Record<MotionSlot, UnitFields>>;
  readonly durations?: Partial<Record<MotionSlot, number>>;
}

const combo = (
  id: string,
  label: string,
  hint: string,
  enter: string | null,
  loop: string | null,
  exit: string | null,
  extra: Partial<MotionCombo> = {},
): MotionCombo => ({
  id,
  label,
  hint,
  enter,
  loop,
  exit,
  ...extra,
});

export const motionCombos: readonly MotionCombo[] = [
  combo('combo_variety', '綜藝彈跳', '彈出 → 呼吸 → 收彈', 'popIn', 'pulse', 'popOut'),
  combo('combo_impact', '震撼重擊', '蓋章 → 抖動 → 閃滅', 'stampIn', 'jitter', 'flickerOut'),
  combo('combo_cute', '可愛俏皮', '彈跳 → 搖擺 → 縮小', 'bounceIn', 'sway', 'zoomOut'),
  combo('combo_heart', '心動暴擊', '放大 → 心跳 → 淡出', 'zoomIn', 'heartbeat', 'fadeOut'),
  combo('combo_funny', '搞笑掉落', '掉落 → 跳跳 → 下墜', 'dropIn', 'bounce', 'dropOut'),
  combo('combo_dreamy', '夢幻漂浮', '模糊 → 漂浮 → 模糊', 'blurIn', 'float', 'blurOut'),
  combo('combo_narration', '旁白打字', '打字 → 無 → 淡出', 'typewriter', null, 'fadeOut'),
  combo('combo_subtitle', '標準字幕', '上滑 → 無 → 下滑', 'slideInUp', null, 'slideOutDown'),
];

const CHAR: UnitFields = { unit: 'char' };
export const unitMotionCombos: readonly MotionCombo[] = [
  combo('combo_char_drop', '逐字掉落', '每個字從上面掉下來彈一下 → 淡出', 'dropIn', null, 'fadeOut', { units: { enter: CHAR }, durations: { enter: 0.55 } }),
  combo('combo_char_pop', '逐字彈出', '一個字一個字跳出來 → 逐字收彈', 'popIn', null, 'popOut', {
    units: { enter: CHAR, exit: CHAR },
    durations: { enter: 0.45, exit: 0.3 },
  }),
  combo('combo_char_wave', '逐字波浪', '逐字彈跳進場 → 字一個個輪流跳 → 淡出', 'bounceIn', 'bounce', 'fadeOut', {
    units: { enter: CHAR, loop: CHAR },
    durations: { enter: 0.5 },
  }),
  combo('combo_char_fall', '逐字下墜', '淡入 → 最後一個個往下掉出去', 'fadeIn', null, 'dropOut', { units: { exit: CHAR }, durations: { exit: 0.6 } }),
  combo('combo_word_stamp', '逐詞蓋章', '一個詞一個詞砸下來（例如 泡芙／餓／了麼）', 'stampIn', null, 'fadeOut', {
    units: { enter: { unit: 'word' } },
    durations: { enter: 0.6 },
  }),
  combo('combo_center_blur', '中間散開', '從中間的字往兩邊逐字清楚', 'blurIn', null, 'blurOut', {
    units: { enter: { unit: 'char', order: 'center' } },
    durations: { enter: 0.6 },
  }),
];

const SLOT_KEYS = { enter: 'enterAnimation', loop: 'loopAnimation', exit: 'exitAnimation' } as const;
type SlotKey = (typeof SLOT_KEYS)[MotionSlot];

/** Changes to a clip's animation slots: a record replaces the slot, null switches it off. */
export type AnimationPatch = Partial<Record<SlotKey, Readonly<Record<string, unknown>> | null>>;

function presetRecord(slot: MotionSlot, type: string): Record<string, unknown> {
  const found = SLOT_PRESETS[slot].find((candidate) => candidate.type === type);
  const { type: _type, label: _label, hint: _hint, ...timing } = found ?? { type };
  return { enabled: true, type, ...timing };
}

export function enterAnimationFromPreset(type: string) {
  return normalizeEnterAnimation(presetRecord('enter', type));
}
export function exitAnimationFromPreset(type: string) {
  return normalizeExitAnimation(presetRecord('exit', type));
}
export function loopAnimationFromPreset(type: string) {
  return normalizeLoopAnimation(presetRecord('loop', type));
}

/** A slot's animation record for a preset type (a type with no preset gets the normaliser's defaults). */
export function animationFromPreset(slot: MotionSlot, type: string): Readonly<Record<string, unknown>> {
  if (slot === 'enter') return enterAnimationFromPreset(type) as unknown as Record<string, unknown>;
  if (slot === 'exit') return exitAnimationFromPreset(type) as unknown as Record<string, unknown>;
  return loopAnimationFromPreset(type) as unknown as Record<string, unknown>;
}

/** One slot set to a preset, or switched off. */
export function slotPatch(slot: MotionSlot, type: string | null | undefined): AnimationPatch {
  return { [SLOT_KEYS[slot]]: type ? animationFromPreset(slot, type) : null };
}

export function comboPatch(entry: MotionCombo): AnimationPatch {
  const patch: Record<string, Readonly<Record<string, unknown>> | null> = {};
  for (const slot of MOTION_SLOTS) {
    const type = entry[slot];
    if (!type) {
      patch[SLOT_KEYS[slot]] = null;
      continue;
    }
    const duration = entry.durations?.[slot];
    const record = animationFromPreset(slot, type);
    patch[SLOT_KEYS[slot]] = replaceUnitFields(duration === undefined ? record : { ...record, duration }, entry.units?.[slot]);
  }
  return patch;
}

function enabledAnimation(clip: Clip, slot: MotionSlot): Readonly<Record<string, unknown>> | undefined {
  const value = clip[SLOT_KEYS[slot]];
  return isRecord(value) && value.enabled === true ? value : undefined;
}

/** The unit fields of each enabled slot; none for a slot that is off. */
export function slotUnits(clip: Clip): Record<MotionSlot, UnitFields | undefined> {
  const units = (slot: MotionSlot) => {
    const animation = enabledAnimation(clip, slot);
    return animation ? normalizeUnitFields(animation) : undefined;
  };
  return { enter: units('enter'), loop: units('loop'), exit: units('exit') };
}

export function activeMotionTypes(clip: Clip): Record<MotionSlot, string | null> {
  const typeOf = (slot: MotionSlot) => {
    const animation = enabledAnimation(clip, slot);
    return animation && typeof animation.type === 'string' ? animation.type : null;
  };
  return { enter: typeOf('enter'), loop: typeOf('loop'), exit: typeOf('exit') };
}

export function isComboActive(entry: MotionCombo, clip: Clip): boolean {
  const types = activeMotionTypes(clip);
  const units = slotUnits(clip);
  return MOTION_SLOTS.every((slot) => types[slot] === entry[slot] && (units[slot]?.unit ?? null) === (entry.units?.[slot]?.unit ?? null));
}

/** A preset chosen for a slot: the slot's own units win; a whole-card slot takes the units picked while it was off. */
export function presetPatchForSlot(clip: Clip, slot: MotionSlot, type: string, remembered: UnitFields | undefined): AnimationPatch {
  const current = slotUnits(clip)[slot];
  const rememberedUnits = normalizeUnitFields(remembered ?? {});
  const units = current?.unit || !rememberedUnits.unit ? current : rememberedUnits;
  return { [SLOT_KEYS[slot]]: replaceUnitFields(animationFromPreset(slot, type), units) };
}

/** New units for a slot that is on; a slot that is off is left alone. */
export function unitsPatchForSlot(clip: Clip, slot: MotionSlot, units: UnitFields | undefined): AnimationPatch {
  const animation = enabledAnimation(clip, slot);
  return animation ? { [SLOT_KEYS[slot]]: replaceUnitFields(animation, units) } : {};
}

export function mergeAnimationPatch(clip: Clip, patch: AnimationPatch): Clip {
  const next: Record<string, unknown> = { ...clip };
  for (const key of Object.values(SLOT_KEYS)) {
    if (!(key in patch)) continue;
    const value = patch[key];
    if (value === null || value === undefined) delete next[key];
    else next[key] = value;
  }
  return next as Clip;
}
