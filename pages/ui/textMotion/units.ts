// Animation units: an enter, exit or loop animation may run on the whole text or on its characters,
// words or lines one after another. This module splits a text into units, orders them, and times
// each unit inside the animation's duration.
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeUnitFields } from '../../../project/ui/model/text/textAnimation.ts';

export const ANIMATION_UNITS = [
  ['whole', '整段'],
  ['char', '逐字'],
  ['word', '逐詞'],
  ['line', '逐行'],
] as const;
export type AnimationUnit = (typeof ANIMATION_UNITS)[number][0];

export const UNIT_ORDERS = [
  ['forward', '從左到右'],
  ['backward', '從右到左'],
  ['center', '從中間往外'],
  ['random', '隨機'],
  ['alternate', '交錯'],
] as const;
export type UnitOrder = (typeof UNIT_ORDERS)[number][0];

// The stored unit fields belong to the animation records of the clip model.
export { normalizeUnitFields, type UnitFields } from '../../../project/ui/model/text/textAnimation.ts';

/** An animation runs per unit when it is on and its unit is not the whole text. */
export function hasUnits(animation: unknown): boolean {
  return isRecord(animation) && animation.enabled === true && normalizeUnitFields(animation).unit !== undefined;
}

/** The animation without its unit fields. */
export function resetUnitFields<T extends object>(animation: T): T {
  const { unit: _unit, stagger: _stagger, order: _order, ...rest } = animation as T & { unit?: unknown; stagger?: unknown; order?: unknown };
  return rest as T;
}

/** The animation with the unit fields of another record in place of its own. */
export function replaceUnitFields<T extends object>(animation: T, source: unknown): T {
  return { ...resetUnitFields(animation), ...normalizeUnitFields(source) };
}

export interface UnitSplit {
  /** One unit index per code point of the text. */
  readonly indexByChar: readonly number[];
  readonly count: number;
}

const SPACE = /\s/u;

let wordSegmenter: Intl.Segmenter | null | undefined;

function wordSegments(text: string): readonly { readonly segment: string; readonly isWordLike: boolean }[] {
  wordSegmenter ??= typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter('zh-Hant', { granularity: 'word' }) : null;
  if (wordSegmenter) {
    return Array.from(wordSegmenter.segment(text), (part) => ({ segment: part.segment, isWordLike: part.isWordLike === true }));
  }
  return (text.match(/\s+|\S+/gu) ?? []).map((segment) => ({ segment, isWordLike: !SPACE.test(segment) }));
}

const MEMO_LIMIT = 512;
const splits = new Map<string, UnitSplit>();

/** Splits a text into animation units: one index per code point, and the number of units. */
export function splitIntoUnits(text: string, unit: unknown, breakOffsets: readonly number[] = []): UnitSplit {
  // A title is split again on every frame it is drawn; the split depends only on these three.
  const key = `${String(unit)}\u0000${breakOffsets.join(',')}\u0000${text}`;
  const known = splits.get(key);
  if (known) return known;
  const split = computeUnits(text, unit, breakOffsets);
  if (splits.size >= MEMO_LIMIT) splits.delete(splits.keys().next().value as string);
  splits.set(key, split);
  return split;
}

function computeUnits(text: string, unit: unknown, breakOffsets: readonly number[]): UnitSplit {
  const characters = Array.from(text);
  if (characters.length === 0) return { indexByChar: [], count: 0 };
  const indexByChar: number[] = [];
  if (unit === 'char') {
    let index = -1;
    for (const character of characters) {
      if (!SPACE.test(character)) index += 1;
      indexByChar.push(Math.max(0, index));
    }
  } else if (unit === 'word') {
    let index = -1;
    for (const { segment, isWordLike } of wordSegments(text)) {
      if (isWordLike) index += 1;
      for (const _character of segment) indexByChar.push(Math.max(0, index));
    }
  } else if (unit === 'line') {
    const breaks = new Set(breakOffsets);
    let index = 0;
    let lineHasText = false;
    let offset = 0;
    for (const character of characters) {
      if (breaks.has(offset) && lineHasText) {
        index += 1;
        lineHasText = false;
      }
      indexByChar.push(index);
      if (character === '\n') {
        if (lineHasText) index += 1;
        lineHasText = false;
      } else if (!SPACE.test(character)) {
        lineHasText = true;
      }
      offset += character.length;
    }
  } else {
    return { indexByChar: characters.map(() => 0), count: 1 };
  }
  return { indexByChar, count: Math.max(1, Math.max(...indexByChar) + 1) };
}

const shuffles = new Map<number, readonly number[]>();

/** A fixed shuffle of 0..n−1: the same n always gives the same order. */
export function fixedShuffle(n: number): readonly number[] {
  const known = shuffles.get(n);
  if (known) return known;
  const order = Array.from({ length: n }, (_, index) => index);
  let seed = (2654435769 ^ n) | 0;
  for (let i = n - 1; i >= 1; i -= 1) {
    seed = (Math.imul(seed ^ (seed >>> 15), 739982445) + 1831565813) | 0;
    const j = Math.abs(seed) % (i + 1);
    [order[i], order[j]] = [order[j], order[i]];
  }
  if (shuffles.size > 256) shuffles.clear();
  shuffles.set(n, order);
  return order;
}

/** The step at which a unit starts in the given order. */
export function unitStep(index: number, count: number, order: unknown): number {
  if (count <= 1) return 0;
  const a = Math.min(count - 1, Math.max(0, index));
  switch (order) {
    case 'backward':
      return count - 1 - a;
    case 'center':
      return Math.floor(Math.abs(a - (count - 1) / 2));
    case 'random':
      return fixedShuffle(count)[a];
    case 'alternate':
      return a % 2 === 0 ? a / 2 : Math.ceil(count / 2) + (a - 1) / 2;
    default:
      return a;
  }
}

/** The highest step of any unit. */
export function lastUnitStep(count: number, order: unknown): number {
  if (count <= 1) return 0;
  return order === 'center' ? Math.floor((count - 1) / 2) : count - 1;
}

export interface UnitTiming {
  /** Seconds between the starts of consecutive steps. */
  readonly stagger: number;
  /** Seconds one unit's animation lasts. */
  readonly unitDuration: number;
}

const SHORTEST = 1 / 120;

/** How the animation's duration is shared out over steps 0..S. */
export function unitTiming(duration: number, steps: number, stagger?: number): UnitTiming {
  if (steps <= 0) return { stagger: 0, unitDuration: Math.max(duration, SHORTEST) };
  if (stagger === undefined) {
    const unitDuration = Math.max(duration * 0.5, SHORTEST);
    return { stagger: (duration - unitDuration) / steps, unitDuration };
  }
  return { stagger, unitDuration: Math.max(duration - stagger * steps, Math.min(duration, 0.15), SHORTEST) };
}

/** Progress 0..1 of the unit at a step, t seconds into the animation. */
export function unitProgress(t: number, step: number, timing: UnitTiming): number {
  const start = step * timing.stagger;
  if (t < start) return 0;
  return Math.min(1, Math.max(0, (t - start) / timing.unitDuration));
}

/** Seconds from the first unit's start to the last unit's end. */
export function unitTotalDuration(duration: number, steps: number, stagger?: number): number {
  const timing = unitTiming(duration, steps, stagger);
  return Math.max(0, steps) * timing.stagger + timing.unitDuration;
}
