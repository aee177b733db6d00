import { describe, expect, it } from 'vitest';
import type { VideoEffect } from '../../../../project/ui/model/clipVideo';
import { moveAppliedEffect, swapAppliedEffect } from './appliedEffects';

const curves = { type: 'curves', id: 'curves', enabled: true, channels: {} } as unknown as VideoEffect;
const exec = { type: 'plugin', id: 'plugin-test.invert-c1', pluginId: 'test.invert', enabled: true, params: {} } as VideoEffect;
const match = { type: 'effect', id: 'korvel.match', enabled: true, params: {} } as VideoEffect;
const cutout = { type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent' } as VideoEffect;
// Curves sit in the second slot and never move.
const stack = [exec, curves, match, cutout];
const ids = (effects: readonly VideoEffect[]) => effects.map((effect) => (effect.type === 'plugin' ? effect.pluginId : effect.id));

describe('moving applied effects', () => {
  it.each([
    ['first to last', 'test.invert', 2, ['korvel.match', 'curves', 'person-cutout', 'test.invert']],
    ['last to first', 'person-cutout', 0, ['person-cutout', 'curves', 'test.invert', 'korvel.match']],
    ['an index past the end is clamped', 'test.invert', 9, ['korvel.match', 'curves', 'person-cutout', 'test.invert']],
    ['a negative, fractional index is rounded and clamped', 'person-cutout', -0.4, ['person-cutout', 'curves', 'test.invert', 'korvel.match']],
    ['the middle one down by 0.6 rounds to the next place', 'korvel.match', 1.6, ['test.invert', 'curves', 'person-cutout', 'korvel.match']],
  ])('%s', (_name, id, index, want) => {
    expect(ids(moveAppliedEffect(stack, id, index))).toEqual(want);
  });

  it('returns the same list for an unknown id, the same place or a non-number', () => {
    expect(moveAppliedEffect(stack, 'nothing', 0)).toBe(stack);
    expect(moveAppliedEffect(stack, 'korvel.match', 1)).toBe(stack);
    expect(moveAppliedEffect(stack, 'korvel.match', Number.NaN)).toBe(stack);
  });
});

describe('swapping applied effects', () => {
  it.each([
    ['down by one', 'test.invert', 1, ['korvel.match', 'curves', 'test.invert', 'person-cutout']],
    ['up by one', 'person-cutout', -1, ['test.invert', 'curves', 'person-cutout', 'korvel.match']],
    ['two places', 'test.invert', 2, ['person-cutout', 'curves', 'korvel.match', 'test.invert']],
  ])('%s', (_name, id, delta, want) => {
    expect(ids(swapAppliedEffect(stack, id, delta))).toEqual(want);
  });

  it.each([
    ['first upwards', 'test.invert', -1],
    ['last downwards', 'person-cutout', 1],
    ['unknown id', 'nothing', 1],
  ])('leaves the list unchanged: %s', (_name, id, delta) => {
    expect(swapAppliedEffect(stack, id, delta)).toBe(stack);
  });
});
