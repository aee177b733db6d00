// Loop animations: a title that keeps moving while it is on screen (breathing scale, floating,
// swaying, neon flicker…). Every value comes from the frame alone, so the same frame looks the same
// in the preview and in an exported text card.
import { isRecord } from '../../../project/ui/model/records.ts';
import { lenient } from '../../../project/ui/model/text/coerce.ts';
import { normalizeUnitFields, type UnitFields } from './units.ts';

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

/** A whole-text or per-character look at one frame. */
export interface LoopStyle {
  readonly opacity: number;
  readonly transform?: string;
  readonly filter?: string;
}

const TYPES = LOOP_TYPES.map(([type]) => type) as readonly string[];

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
    type: TYPES.includes(stored.type as string) ? (stored.type as LoopType) : 'pulse',
    duration: lenient(stored.duration, 0.3, 8, 1.6),
    intensity: lenient(stored.intensity, 0, 100, 60),
    ...normalizeUnitFields(stored),
  };
}

/** The loop's name when it is on ("循環" for a type this version does not know), else "關閉". */
export function loopAnimationLabel(value: unknown): string {
  if (!isRecord(value) || value.enabled !== true) return '關閉';
  return LOOP_TYPES.find(([type]) => type === value.type)?.[1] ?? '循環';
}

/** A number rounded to the given decimals, written without a trailing zero or a negative zero. */
export function decimals(value: number, places: number): string {
  const factor = 10 ** places;
  const rounded = Math.round(value * factor) / factor;
  return String(rounded === 0 ? 0 : rounded);
}

/** A fixed fraction 0..1 of a key, so layers and chunks with different keys twinkle out of step. */
export function twinkleOffset(key: string): number {
  let hash = 0;
  if (key !== '') {
    hash = 0x811c9dc5;
    for (let index = 0; index < key.length; index += 1) hash = Math.imul(hash ^ key.charCodeAt(index), 0x01000193) >>> 0;
  }
  hash = Math.imul(hash ^ (hash >>> 15), 739982445) >>> 0;
  return (hash % 10007) / 10007;
}

const STILL: LoopStyle = { opacity: 1 };

/** The loop's opacity, transform (design pixels) and filter at a frame counted from the clip start. */
export function loopAnimationStyle(value: unknown, frame: number, fps = 30, seedKey = ''): LoopStyle {
  const loop = normalizeLoopAnimation(value);
  if (!loop.enabled || loop.intensity <= 0) return STILL;
  const rate = fps > 0 ? fps : 30;
  const first = Math.round((loop.startOffset ?? 0) * rate);
  const end = loop.endOffset === undefined ? Number.POSITIVE_INFINITY : Math.round(loop.endOffset * rate);
  if (frame < first || frame >= end) return STILL;
  const t = (frame - first) / rate;
  const d = loop.duration;
  const theta = ((t % d) / d) * 2 * Math.PI;
  const m = Math.sin(theta);
  const g = loop.intensity / 100;
  const px = (value: number) => `${decimals(value, 2)}px`;
  const deg = (value: number) => `${decimals(value, 2)}deg`;
  switch (loop.type) {
    case 'pulse':
      return { opacity: 1, transform: `scale(${decimals(1 + 0.055 * m * g, 4)})` };
    case 'float':
      return { opacity: 1, transform: `translateY(${px(-12 * m * g)})` };
    case 'sway':
      return { opacity: 1, transform: `rotate(${deg(4.5 * m * g)})` };
    case 'breathe':
      return { opacity: Math.max(0.35, 1 - ((m + 1) / 2) * 0.35 * g) };
    case 'heartbeat': {
      const w = (t % d) / d;
      const beat = Math.exp(-(((w - 0.12) / 0.06) ** 2)) + 0.6 * Math.exp(-(((w - 0.32) / 0.06) ** 2));
      return { opacity: 1, transform: `scale(${decimals(1 + beat * 0.16 * g, 4)})` };
    }
    case 'bounce':
      return { opacity: 1, transform: `translateY(${px(-Math.abs(Math.sin(theta / 2)) * 22 * g)})` };
    case 'twinkle': {
      const w = (((t / d + twinkleOffset(seedKey)) % 1) + 1) % 1;
      const flash = Math.exp(-(((w - 0.35) / 0.13) ** 2));
      return {
        opacity: 1 - 0.55 * g * (1 - flash),
        transform: `scale(${decimals(1 - 0.3 * g + 0.55 * g * flash, 4)}) rotate(${deg((flash - 0.3) * 30 * g)})`,
        filter: `brightness(${decimals(1 + 0.8 * g * flash, 3)}) drop-shadow(0 0 ${decimals(16 * g * flash, 1)}px rgba(255, 255, 240, ${decimals(0.9 * flash, 3)}))`,
      };
    }
    case 'neon':
      return {
        opacity: 1,
        filter: `brightness(${decimals(0.82 + Math.abs(Math.sin(3.5 * theta) * Math.cos(1.5 * theta)) * 0.5 * g, 3)}) saturate(${decimals(1 + 0.7 * g, 3)})`,
      };
    default:
      return {
        opacity: 1,
        transform: `translate(${px(3.2 * g * Math.sin(7.3 * theta))}, ${px(2.6 * g * Math.cos(5.1 * theta))}) rotate(${deg(1.4 * g * Math.sin(4.7 * theta))})`,
      };
  }
}
