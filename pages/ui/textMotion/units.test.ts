import { describe, expect, it } from 'vitest';
import {
  fixedShuffle,
  hasUnits,
  lastUnitStep,
  normalizeUnitFields,
  replaceUnitFields,
  resetUnitFields,
  splitIntoUnits,
  unitProgress,
  unitStep,
  unitTiming,
  unitTotalDuration,
} from './index.ts';

describe('splitIntoUnits', () => {
  it.each<[string, string, string, readonly number[], readonly number[], number]>([
    ['characters skip spaces', 'ab cd', 'char', [], [0, 1, 1, 2, 3], 4],
    ['a leading space belongs to the first unit', ' ab', 'char', [], [0, 0, 1], 2],
    ['lines at a break offset', 'ab cd', 'line', [3], [0, 0, 0, 1, 1], 2],
    ['a line feed belongs to the line it ends and blank lines add nothing', 'ab\n\ncd', 'line', [], [0, 0, 0, 1, 1, 1], 2],
    ['a break at the start of the text adds nothing', 'ab', 'line', [0], [0, 0], 1],
    ['words', 'ab cd', 'word', [], [0, 0, 0, 1, 1], 2],
    ['the whole text', 'ab cd', 'whole', [], [0, 0, 0, 0, 0], 1],
    ['an unknown unit is the whole text', 'ab', 'letter', [], [0, 0], 1],
    ['a character outside the basic plane is one unit', 'a😀b', 'char', [], [0, 1, 2], 3],
    ['nothing', '', 'char', [], [], 0],
  ])('%s', (_name, text, unit, breaks, indexByChar, count) => {
    expect(splitIntoUnits(text, unit, breaks)).toEqual({ indexByChar, count });
  });
});

describe('unit order', () => {
  it.each<[string, number, readonly number[], number]>([
    ['forward', 5, [0, 1, 2, 3, 4], 4],
    ['backward', 5, [4, 3, 2, 1, 0], 4],
    // The middle unit starts first, then its neighbours, then the ends.
    ['center', 5, [2, 1, 0, 1, 2], 2],
    ['alternate', 5, [0, 3, 1, 4, 2], 4],
    ['random', 5, [2, 3, 1, 0, 4], 4],
    ['random', 8, [1, 7, 5, 2, 4, 6, 3, 0], 7],
    ['forward', 1, [0], 0],
  ])('%s over %d units', (order, count, steps, last) => {
    expect(Array.from({ length: count }, (_, index) => unitStep(index, count, order))).toEqual(steps);
    expect(lastUnitStep(count, order)).toBe(last);
  });

  it('shuffles the same way every time and keeps every unit', () => {
    const shuffle = fixedShuffle(40);
    expect(fixedShuffle(40)).toEqual(shuffle);
    expect([...shuffle].sort((a, b) => a - b)).toEqual(Array.from({ length: 40 }, (_, index) => index));
  });

  it('clamps an index outside the units', () => {
    expect([unitStep(-3, 5, 'forward'), unitStep(9, 5, 'forward')]).toEqual([0, 4]);
  });
});

describe('unit timing', () => {
  it.each<[string, number, number, number | undefined, number, number]>([
    ['without a stored stagger each unit takes half', 1, 9, undefined, 0.5 / 9, 0.5],
    ['a stored stagger leaves the rest, never below 0.15 s', 1, 9, 0.2, 0.2, 0.15],
    ['a stored stagger that leaves room', 1, 4, 0.1, 0.1, 0.6],
    ['one step takes the whole duration', 1, 0, undefined, 0, 1],
    ['a zero duration still lasts a moment', 0, 0, undefined, 0, 1 / 120],
  ])('%s', (_name, duration, steps, stored, stagger, unitDuration) => {
    const timing = unitTiming(duration, steps, stored);
    expect(timing.stagger).toBeCloseTo(stagger, 12);
    expect(timing.unitDuration).toBeCloseTo(unitDuration, 12);
  });

  it('starts each step later and ends the last with the duration', () => {
    const timing = unitTiming(1, 9);
    expect([unitProgress(0.1, 2, timing), unitProgress(0.5 / 9 + 0.25, 1, timing), unitProgress(5, 9, timing)]).toEqual([0, 0.5, 1]);
    expect(unitTotalDuration(1, 9)).toBeCloseTo(1, 12);
    expect(unitTotalDuration(1, 9, 0.2)).toBeCloseTo(1.95, 12);
  });
});

describe('unit fields', () => {
  it.each<[unknown, unknown]>([
    [
      { unit: 'char', stagger: '0.12345' },
      { unit: 'char', stagger: 0.123 },
    ],
    [{ unit: 'whole', stagger: 0.2, order: 'center' }, {}],
    [
      { unit: 'word', stagger: 5, order: 'center' },
      { unit: 'word', stagger: 2, order: 'center' },
    ],
    [{ unit: 'line', stagger: '', order: 'forward' }, { unit: 'line' }],
    [{ unit: 'char', stagger: null, order: 'sideways' }, { unit: 'char' }],
    [{ unit: 'char', stagger: 'soon' }, { unit: 'char' }],
    ['char', {}],
  ])('%j → %j', (stored, want) => {
    expect(normalizeUnitFields(stored)).toEqual(want);
  });

  it('clears, copies and tests unit fields', () => {
    const animation = { enabled: true, type: 'fadeIn', unit: 'char', stagger: 0.1 };
    expect(resetUnitFields(animation)).toEqual({ enabled: true, type: 'fadeIn' });
    expect(replaceUnitFields(animation, { unit: 'word', order: 'random' })).toEqual({ enabled: true, type: 'fadeIn', unit: 'word', order: 'random' });
    expect([hasUnits(animation), hasUnits({ ...animation, enabled: false }), hasUnits({ enabled: true, unit: 'whole' })]).toEqual([true, false, false]);
  });
});
