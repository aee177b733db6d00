// The enter and exit animation records of a text clip, read from whatever the clip stores, and the
// impact curves (stamp, drop, shake, spin…) whose motion carries its own easing.
import { decimals } from './loop.ts';

// The records themselves belong to the clip model; the title pages read them from here as well.
export {
  ANIMATION_EASINGS,
  ENTER_TYPES,
  EXIT_TYPES,
  animationLabel,
  normalizeEnterAnimation,
  normalizeExitAnimation,
  type EnterType,
  type ExitType,
  type TextAnimationEasing,
  type TextEnterAnimation,
  type TextExitAnimation,
} from '../../../project/ui/model/text/textAnimation.ts';

/** Enter and exit types whose curves carry their own easing. */
export const IMPACT_ENTER_TYPES: readonly string[] = ['stampIn', 'dropIn', 'shakeIn', 'spinIn'];
export const IMPACT_EXIT_TYPES: readonly string[] = ['dropOut', 'spinOut', 'flickerOut'];

/** The state an impact curve gives at one point. */
export interface ImpactState {
  readonly opacity: number;
  readonly scale: number;
  readonly offsetX: number;
  readonly offsetY: number;
  readonly rotation: number;
}

const clamp01 = (value: number): number => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0);
const cubicIn = (t: number): number => t * t * t;
const cubicOut = (t: number): number => 1 - (1 - t) ** 3;
const backOut = (t: number): number => 1 + 2.70158 * (t - 1) ** 3 + 1.70158 * (t - 1) ** 2;

function bounceOut(t: number): number {
  const n = 7.5625;
  const d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return n * (t - 1.5 / d) ** 2 + 0.75;
  if (t < 2.5 / d) return n * (t - 2.25 / d) ** 2 + 0.9375;
  return n * (t - 2.625 / d) ** 2 + 0.984375;
}

function impactStrength(intensity: unknown): number {
  const value = typeof intensity === 'number' && !Number.isNaN(intensity) ? intensity : 80;
  return Math.max(0, value) / 80;
}

const NEUTRAL: ImpactState = { opacity: 1, scale: 1, offsetX: 0, offsetY: 0, rotation: 0 };

/** The motion of an impact enter at progress t (0..1). */
export function impactEnterCurve(type: unknown, t: number, intensity: unknown): ImpactState {
  const p = clamp01(t);
  const k = impactStrength(intensity);
  switch (type) {
    case 'stampIn': {
      const from = 1 + Math.min(2.4, 1.2 * k);
      const scale = p < 0.6 ? from + (0.92 - from) * cubicIn(p / 0.6) : 0.92 + 0.08 * cubicOut((p - 0.6) / 0.4);
      return { ...NEUTRAL, scale, opacity: Math.min(1, 4 * p) };
    }
    case 'dropIn':
      return { ...NEUTRAL, offsetY: -200 * k * (1 - bounceOut(p)), opacity: Math.min(1, 5 * p) };
    case 'shakeIn':
      return {
        ...NEUTRAL,
        offsetX: 20 * k * (1 - p) * Math.sin(10 * Math.PI * p),
        rotation: 4 * k * (1 - p) * Math.sin(8 * Math.PI * p),
        opacity: Math.min(1, 3 * p),
      };
    case 'spinIn':
      return { ...NEUTRAL, rotation: -Math.min(360, 180 * k) * (1 - cubicOut(p)), scale: 0.3 + 0.7 * backOut(p), opacity: Math.min(1, 2.5 * p) };
    default:
      return { ...NEUTRAL, opacity: p };
  }
}

/** The motion of an impact exit at progress t (0..1). */
export function impactExitCurve(type: unknown, t: number, intensity: unknown): ImpactState {
  const p = clamp01(t);
  const k = impactStrength(intensity);
  switch (type) {
    case 'dropOut':
      return { ...NEUTRAL, offsetY: 200 * k * p ** 3, rotation: 8 * k * p, opacity: 1 - p ** 3 };
    case 'spinOut':
      return { ...NEUTRAL, rotation: Math.min(360, 180 * k) * p ** 3, scale: Math.max(0.05, 1 - 0.8 * p ** 3), opacity: 1 - p };
    case 'flickerOut':
      return { ...NEUTRAL, opacity: (1 - p) * (Math.floor(8 * p) % 2 === 0 ? 1 : 0.15) };
    default:
      return { ...NEUTRAL, opacity: 1 - p };
  }
}

/** The CSS transform of an impact state: translation, rotation and scale, each only when it moves; none when neutral. */
export function impactTransformCss(state: ImpactState): string | undefined {
  const x = decimals(state.offsetX, 3);
  const y = decimals(state.offsetY, 3);
  const rotation = decimals(state.rotation, 3);
  const scale = decimals(state.scale, 3);
  const parts: string[] = [];
  if (x !== '0' || y !== '0') parts.push(`translate(${x}px, ${y}px)`);
  if (rotation !== '0') parts.push(`rotate(${rotation}deg)`);
  if (scale !== '1') parts.push(`scale(${scale})`);
  return parts.length === 0 ? undefined : parts.join(' ');
}
