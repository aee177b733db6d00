// A chunk's own motion as its editor changes it: the enter, hold and exit menus, the number fields
// (clamped, two decimals, a non-number keeps the old value) and the default motion. Every record
// goes through the chunk motion normaliser on the way out.
import {
  animationLabel,
  CHUNK_ENTER_TYPES,
  CHUNK_EXIT_TYPES,
  LOOP_TYPES,
  type EnterType,
  type ExitType,
  type LoopType,
} from '../../../../../project/ui/model/text/textAnimation.ts';
import { defaultChunkMotion, normalizeChunkMotion, type TextChunkMotion } from '../../../../../project/ui/model/text/textChunks.ts';

export { defaultChunkMotion };

export interface MenuChoice<T extends string> {
  readonly value: T | '';
  readonly label: string;
}

export const CHUNK_ENTER_CHOICES: readonly MenuChoice<EnterType>[] = [
  { value: '', label: '無（一開始就在）' },
  ...CHUNK_ENTER_TYPES.map((type) => ({ value: type, label: animationLabel(true, type) })),
];
export const CHUNK_EXIT_CHOICES: readonly MenuChoice<ExitType>[] = [
  { value: '', label: '無（直接結束）' },
  ...CHUNK_EXIT_TYPES.map((type) => ({ value: type, label: animationLabel(true, type) })),
];
export const CHUNK_HOLD_CHOICES: readonly MenuChoice<LoopType>[] = [{ value: '', label: '無（靜止）' }, ...LOOP_TYPES.map(([type, label]) => ({ value: type, label }))];

/** The limits of the chunk motion's number fields, in seconds. */
export const CHUNK_TIME_LIMITS = {
  enterDuration: { min: 0.1, max: 5 },
  enterDelay: { min: 0, max: 10 },
  exitDuration: { min: 0.1, max: 5 },
} as const;

/** A typed number: the old value when it is not a number, else clamped and rounded to two decimals. */
export function chunkMotionNumber(typed: string, old: number, min: number, max: number): number {
  const value = typed.trim() === '' ? NaN : Number(typed);
  if (!Number.isFinite(value)) return old;
  return Math.round(Math.min(max, Math.max(min, value)) * 100) / 100;
}

/** A slot's menu value: its type when it is on, else "" (none). */
export function chunkSlotChoice(motion: TextChunkMotion | undefined, slot: 'enter' | 'hold' | 'exit'): string {
  const record = slot === 'enter' ? motion?.enterAnimation : slot === 'exit' ? motion?.exitAnimation : motion?.loopAnimation;
  return record?.enabled ? record.type : '';
}

const SLOT_KEYS = { enter: 'enterAnimation', hold: 'loopAnimation', exit: 'exitAnimation' } as const;

/** The motion with a slot's type chosen: a type switches the slot on with it, "" switches it off. */
export function withChunkSlotType(motion: TextChunkMotion, slot: 'enter' | 'hold' | 'exit', type: string): TextChunkMotion {
  const key = SLOT_KEYS[slot];
  const old = motion[key] as Record<string, unknown> | undefined;
  const next = type === '' ? { ...old, enabled: false } : { ...old, enabled: true, type };
  return normalizeChunkMotion({ ...motion, [key]: next });
}

/** The motion with one timing of the enter or exit animation changed. */
export function withChunkTiming(motion: TextChunkMotion, slot: 'enter' | 'exit', key: 'duration' | 'delay', value: number): TextChunkMotion {
  const field = SLOT_KEYS[slot];
  return normalizeChunkMotion({ ...motion, [field]: { ...(motion[field] as Record<string, unknown> | undefined), [key]: value } });
}

/** The timings the fields show: the animation's own, or the defaults of a new one. */
export function chunkTimings(motion: TextChunkMotion | undefined): { readonly enterDuration: number; readonly enterDelay: number; readonly exitDuration: number } {
  const normal = normalizeChunkMotion({ enterAnimation: motion?.enterAnimation ?? {}, exitAnimation: motion?.exitAnimation ?? {} });
  return {
    enterDuration: normal.enterAnimation?.duration ?? 0.4,
    enterDelay: normal.enterAnimation?.delay ?? 0,
    exitDuration: normal.exitAnimation?.duration ?? 0.3,
  };
}
