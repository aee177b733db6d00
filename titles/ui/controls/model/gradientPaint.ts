// The fill gradient panel's records: the gradient presets, the gradient the panel edits, and the
// edits of its presets, type, flow, angle and centre.
import type { TextGradient } from '../../../../project/ui/model/text/paintLayers.ts';

export interface GradientPreset {
  readonly name: string;
  readonly colors: readonly string[];
  readonly stops?: readonly number[];
  readonly angle: number;
}

export const GRADIENT_PRESETS: readonly GradientPreset[] = [
  { name: '白→青', colors: ['#FFFFFF', '#4DD6B4'], angle: 120 },
  { name: '金→白', colors: ['#F5D76E', '#FFF8E7'], angle: 110 },
  { name: '粉→紫', colors: ['#FF9EC6', '#B388FF'], angle: 130 },
  { name: '青→藍', colors: ['#7FDBFF', '#3D7EFF'], angle: 120 },
  { name: '橘→粉', colors: ['#FFB347', '#FF6B9D'], angle: 125 },
  { name: '綠→青', colors: ['#8EE6A8', '#2BC9B4'], angle: 120 },
  { name: '金色硬切', colors: ['#FFF6A8', '#FFF6A8', '#FFAE1A', '#FF9A14'], stops: [0, 48, 52, 100], angle: 180 },
  { name: '彩虹', colors: ['#FF5A5A', '#FFC46B', '#8EE6A8', '#7FDBFF', '#B388FF'], angle: 90 },
  { name: '銀色金屬', colors: ['#FFFFFF', '#C9CED6', '#7A818C', '#E6E9EE'], stops: [0, 45, 55, 100], angle: 180 },
];

export type GradientType = 'linear' | 'radial' | 'conic';
export type GradientFlow = 'sentence' | 'perChar';

export const GRADIENT_FLOW_LABELS: { readonly [F in GradientFlow]: string } = { sentence: '整句連續', perChar: '每個字各自一組' };

/** What the panel edits when the paint has no gradient yet. */
export const STARTING_GRADIENT: TextGradient = { enabled: true, colors: ['#FFFFFF', '#4DD6B4'], angle: 120 };

export function panelGradient(gradient: TextGradient | undefined): TextGradient {
  return gradient ?? STARTING_GRADIENT;
}

export function gradientTypeOf(gradient: Pick<TextGradient, 'type'>): GradientType {
  return gradient.type ?? 'linear';
}

/** The panel's gradient with the change, switched on; a linear type and a sentence flow leave their keys out. */
export function editGradient(
  gradient: TextGradient | undefined,
  change: Partial<Omit<TextGradient, 'type' | 'flow'>> & { type?: GradientType; flow?: GradientFlow },
): TextGradient {
  const { type, flow, ...rest } = change;
  const next: { -readonly [K in keyof TextGradient]?: TextGradient[K] } = { ...panelGradient(gradient), ...rest, enabled: true };
  if (type !== undefined) {
    if (type === 'linear') {
      delete next.type;
      delete next.centerX;
      delete next.centerY;
    } else next.type = type;
  }
  if (flow !== undefined) {
    if (flow === 'perChar') next.flow = 'perChar';
    else delete next.flow;
  }
  return next as TextGradient;
}

/** A preset's colours, stops and angle, keeping the gradient's flow, type and centre; switched on. */
export function applyGradientPreset(gradient: TextGradient | undefined, preset: GradientPreset): TextGradient {
  const { flow, type, centerX, centerY } = gradient ?? {};
  return {
    enabled: true,
    colors: preset.colors,
    ...(preset.stops ? { stops: preset.stops } : {}),
    angle: preset.angle,
    ...(flow ? { flow } : {}),
    ...(type ? { type } : {}),
    ...(centerX === undefined ? {} : { centerX }),
    ...(centerY === undefined ? {} : { centerY }),
  };
}
