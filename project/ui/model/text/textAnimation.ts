// The animation records of a text clip: the enter and exit animations, the loop animation and the
// unit fields (per character, word or line) they share. The clip normaliser and the title pages read
// them; what they look like at a frame is the title renderer's business.
import { isRecord } from '../records.ts';
import { choice, flag, lenient } from './coerce.ts';

export const ENTER_TYPES = [
  ['fadeIn', '淡入'],
  ['slideInLeft', '左滑入'],
  ['slideInRight', '右滑入'],
  ['slideInUp', '上滑入'],
  ['slideInDown', '下滑入'],
  ['zoomIn', '放大'],
  ['popIn', '彈出'],
  ['lightWipeIn', '掃光 wipe'],
  ['typewriter', '打字機'],
  ['bounceIn', '彈跳'],
  ['blurIn', '模糊進場'],
  ['stampIn', '蓋章重擊'],
  ['dropIn', '掉落彈跳'],
  ['shakeIn', '抖動進場'],
  ['spinIn', '旋轉進場'],
] as const;
export type EnterType = (typeof ENTER_TYPES)[number][0];

export const EXIT_TYPES = [
  ['fadeOut', '淡出'],
  ['slideOutLeft', '左滑出'],
  ['slideOutRight', '右滑出'],
  ['slideOutUp', '上滑出'],
  ['slideOutDown', '下滑出'],
  ['zoomOut', '縮小'],
  ['popOut', '收彈'],
  ['blurOut', '模糊退場'],
  ['dropOut', '下墜'],
  ['spinOut', '旋轉縮小'],
  ['flickerOut', '閃爍消失'],
] as const;
export type ExitType = (typeof EXIT_TYPES)[number][0];

/** The enter and exit types a character chunk's menus offer, in menu order. */
export const CHUNK_ENTER_TYPES: readonly EnterType[] = [
  'fadeIn',
  'popIn',
  'zoomIn',
  'stampIn',
  'dropIn',
  'bounceIn',
  'shakeIn',
  'spinIn',
  'blurIn',
  'slideInLeft',
  'slideInRight',
  'slideInUp',
  'slideInDown',
];
export const CHUNK_EXIT_TYPES: readonly ExitType[] = [
  'fadeOut',
  'popOut',
  'zoomOut',
  'dropOut',
  'spinOut',
  'flickerOut',
  'blurOut',
  'slideOutLeft',
  'slideOutRight',
  'slideOutUp',
  'slideOutDown',
];

export const ANIMATION_EASINGS = ['linear', 'easeInCubic', 'easeOutCubic', 'easeInOutCubic', 'easeOutBack', 'easeInBack'] as const;
export type TextAnimationEasing = (typeof ANIMATION_EASINGS)[number];

/** The unit fields as stored: all absent for the whole text and for the defaults. */
export interface UnitFields {
  readonly unit?: 'char' | 'word' | 'line';
  readonly stagger?: number;
  readonly order?: 'backward' | 'center' | 'random' | 'alternate';
}

const STORED_UNITS = ['char', 'word', 'line'] as const;
const STORED_ORDERS = ['backward', 'center', 'random', 'alternate'] as const;

/** Seconds between units from any stored value; none for null, empty text or a value that is not a number. */
function staggerOf(value: unknown): number | undefined {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return undefined;
  if (typeof value !== 'number' && typeof value !== 'string' && typeof value !== 'boolean') return undefined;
  const number = Number(value);
  return Number.isFinite(number) ? Math.round(Math.min(2, Math.max(0, number)) * 1000) / 1000 : undefined;
}

/** The unit, stagger and order of an animation record, in their stored form. */
export function normalizeUnitFields(value: unknown): UnitFields {
  const stored = isRecord(value) ? value : {};
  const unit = (STORED_UNITS as readonly unknown[]).includes(stored.unit) ? (stored.unit as UnitFields['unit']) : undefined;
  if (!unit) return {};
  const stagger = staggerOf(stored.stagger);
  const order = (STORED_ORDERS as readonly unknown[]).includes(stored.order) ? (stored.order as UnitFields['order']) : undefined;
  return { unit, ...(stagger === undefined ? {} : { stagger }), ...(order ? { order } : {}) };
}

interface AnimationTiming extends UnitFields {
  readonly enabled: boolean;
  readonly startOffset: number;
  readonly duration: number;
  readonly delay: number;
  readonly easing: TextAnimationEasing;
  readonly intensity: number;
}

export interface TextEnterAnimation extends AnimationTiming {
  readonly type: EnterType;
}

export interface TextExitAnimation extends AnimationTiming {
  readonly startMode?: 'absolute';
  readonly type: ExitType;
}

function timing(stored: { readonly [key: string]: unknown }, type: string, defaultDuration: number) {
  return {
    enabled: flag(stored.enabled, false),
    type,
    startOffset: lenient(stored.startOffset, 0, Number.POSITIVE_INFINITY, 0),
    duration: lenient(stored.duration, 0, Number.POSITIVE_INFINITY, defaultDuration),
    delay: lenient(stored.delay, 0, 10, 0),
    easing: choice(stored.easing, ANIMATION_EASINGS, 'easeOutCubic'),
    intensity: lenient(stored.intensity, 0, 300, 80),
    ...normalizeUnitFields(stored),
  };
}

export function normalizeEnterAnimation(input: unknown): TextEnterAnimation {
  const stored = isRecord(input) ? input : {};
  const type = choice(
    stored.type,
    ENTER_TYPES.map(([value]) => value),
    'fadeIn',
  );
  return timing(stored, type, 0.4) as TextEnterAnimation;
}

export function normalizeExitAnimation(input: unknown): TextExitAnimation {
  const stored = isRecord(input) ? input : {};
  const type = choice(
    stored.type,
    EXIT_TYPES.map(([value]) => value),
    'fadeOut',
  );
  return { ...(stored.startMode === 'absolute' ? { startMode: 'absolute' as const } : {}), ...timing(stored, type, 0.3) } as TextExitAnimation;
}

/** The label of an animation type; "無" when it is off, the type itself when it is unknown. */
export function animationLabel(enabled: unknown, type: unknown): string {
  if (enabled !== true) return '無';
  const known = [...ENTER_TYPES, ...EXIT_TYPES].find(([value]) => value === type);
  return known ? known[1] : String(type);
}

export const LOOP_TYPES = [
  ['pulse', '呼吸縮放', '重點提醒', '穩定放大縮小'],
  ['float', '上下漂浮', '輕輕浮動', '柔和上下移動'],
  ['sway', '左右擺動', '有點俏皮', '小角度左右搖'],
  ['breathe', '明暗呼吸', '慢慢亮起', '透明度柔和循環'],
  ['neon', '霓虹閃爍', 'AI ONLINE', '亮度快速閃動'],
  ['jitter', '手持震動', '注意！', '可重現微震動'],
  ['heartbeat', '心跳', '心動了', '咚咚兩下放大'],
  ['bounce', '跳跳', '好開心', '一直往上彈'],
  ['twinkle', '閃亮', '✦', '一閃一閃（變大變亮再縮回，每層錯開）'],
] as const;
export type LoopType = (typeof LOOP_TYPES)[number][0];

export interface TextLoopAnimation extends UnitFields {
  readonly startOffset?: number;
  readonly endOffset?: number;
  readonly enabled: boolean;
  readonly type: LoopType;
  readonly duration: number;
  readonly intensity: number;
}

const LOOP_TYPE_NAMES = LOOP_TYPES.map(([type]) => type) as readonly string[];

function offsetSeconds(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? Math.max(0, value) : undefined;
}

/** A stored loop animation with every field in range; a value that is not a record is a new, switched-off loop. */
export function normalizeLoopAnimation(value: unknown): TextLoopAnimation {
  const stored = isRecord(value) ? value : {};
  const startOffset = offsetSeconds(stored.startOffset);
  const endOffset = offsetSeconds(stored.endOffset);
  return {
    ...(startOffset === undefined ? {} : { startOffset }),
    ...(endOffset === undefined ? {} : { endOffset }),
    enabled: stored.enabled === true,
    type: LOOP_TYPE_NAMES.includes(stored.type as string) ? (stored.type as LoopType) : 'pulse',
    duration: lenient(stored.duration, 0.3, 8, 1.6),
    intensity: lenient(stored.intensity, 0, 100, 60),
    ...normalizeUnitFields(stored),
  };
}
