// Loop animations: a title that keeps moving while it is on screen (breathing scale, floating,
// swaying, neon flicker…). Every value comes from the frame alone, so the same frame looks the same
// in the preview and in an exported text card.
import { isRecord } from '../../../project/ui/model/records.ts';
import { LOOP_TYPES, normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';

export { LOOP_TYPES, normalizeLoopAnimation, type LoopType, type TextLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';

/** A whole-text or per-character look at one frame. */
export interface LoopStyle {
  readonly opacity: number;
  readonly transform?: string;
  readonly filter?: string;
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
