import { describe, expect, it } from 'vitest';
import { normalizeTextGradient, type TextGradient } from '../../../../project/ui/model/text/paintLayers.ts';
import { GRADIENT_PRESETS, STARTING_GRADIENT, applyGradientPreset, editGradient } from './gradientPaint.ts';

const preset = (name: string) => GRADIENT_PRESETS.find((entry) => entry.name === name)!;
const radial: TextGradient = { enabled: false, colors: ['#000000', '#ffffff'], angle: 30, type: 'radial', centerX: 20, centerY: 70, flow: 'perChar' };

describe('gradient panel edits', () => {
  it('applies "金色硬切" to a radial gradient keeping its type, centre and flow', () => {
    expect(applyGradientPreset(radial, preset('金色硬切'))).toEqual({
      enabled: true,
      colors: ['#FFF6A8', '#FFF6A8', '#FFAE1A', '#FF9A14'],
      stops: [0, 48, 52, 100],
      angle: 180,
      flow: 'perChar',
      type: 'radial',
      centerX: 20,
      centerY: 70,
    });
  });

  it('applies a preset without stops as an evenly spread gradient, and every preset survives normalising', () => {
    expect(applyGradientPreset(undefined, preset('彩虹'))).toEqual({ enabled: true, colors: preset('彩虹').colors, angle: 90 });
    for (const entry of GRADIENT_PRESETS) expect(normalizeTextGradient(applyGradientPreset(undefined, entry))).toEqual(applyGradientPreset(undefined, entry));
  });

  it('edits the starting gradient when there is none, and switches it on', () => {
    expect(editGradient(undefined, { angle: 45 })).toEqual({ ...STARTING_GRADIENT, angle: 45 });
    expect(editGradient({ ...STARTING_GRADIENT, enabled: false }, { colors: ['#000000', '#111111'] }).enabled).toBe(true);
  });

  it('leaves the keys of a linear type and a sentence flow out', () => {
    const linear = editGradient(radial, { type: 'linear', flow: 'sentence' });
    expect(linear).toEqual({ enabled: true, colors: radial.colors, angle: 30 });
    expect(editGradient(linear, { type: 'conic', flow: 'perChar' })).toMatchObject({ type: 'conic', flow: 'perChar' });
  });
});
