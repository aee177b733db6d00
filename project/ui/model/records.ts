// Small coercion helpers shared by every normaliser of the project document. Stored documents come
// from files, agents and older versions, so every reader accepts any value and falls back to defaults.

import { isRecord, type JsonRecord } from '../../../pages/ground/json/records.ts';

// The JSON object guard is ground code; the document's readers offer it beside their own.
export { asRecord, isRecord, type JsonRecord } from '../../../pages/ground/json/records.ts';

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The value when it is a finite number, else the fallback. */
export function finiteOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** Converts a stored number or numeric text; anything else (null included) is not a number. */
export function toNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string') return value.trim() === '' ? Number.NaN : Number(value);
  if (typeof value === 'boolean') return value ? 1 : 0;
  return Number.NaN;
}

/** A stored value converted to a number and limited to min..max; not a finite number gives the fallback. */
export function clampedNumber(value: unknown, min: number, max: number, fallback: number): number {
  const number = toNumber(value);
  return Number.isFinite(number) ? clamp(number, min, max) : fallback;
}

/** A whole frame ≥ 0: a stored finite number of at least 0, rounded; anything else gives the fallback. */
export function nonNegativeFrame(value: unknown, fallback: number): number {
  return isFiniteNumber(value) && value >= 0 ? Math.round(value) : fallback;
}

/** Trimmed text when the value is text with something in it, else undefined. */
export function nonBlankText(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  return trimmed === '' ? undefined : trimmed;
}

export function oneOf<T extends string>(value: unknown, choices: readonly T[]): T | undefined {
  return typeof value === 'string' && (choices as readonly string[]).includes(value) ? (value as T) : undefined;
}

/** Cuts a text to its first n UTF-16 code units (the way the pages count characters). */
export function cutText(text: string, length: number): string {
  return text.length > length ? text.slice(0, length) : text;
}

/**
 * Hands back the stored record when the normalised one has the same keys in the same order and the
 * same values (by identity). Normalisers build bottom-up, so an already normal record keeps its
 * identity all the way up and undo snapshots can share it.
 */
export function reuseRecord<T extends object>(stored: unknown, normalised: T): T {
  if (!isRecord(stored)) return normalised;
  const storedKeys = Object.keys(stored);
  const normalKeys = Object.keys(normalised);
  if (storedKeys.length !== normalKeys.length) return normalised;
  const values = normalised as Record<string, unknown>;
  for (let index = 0; index < normalKeys.length; index += 1) {
    const key = normalKeys[index];
    if (storedKeys[index] !== key || !Object.is(stored[key], values[key])) return normalised;
  }
  return stored as T;
}

/** A stored list as a saved file holds it: the same list, or a copy whose holes are null. */
export function withoutHoles(list: readonly unknown[]): readonly unknown[] {
  for (let index = 0; index < list.length; index += 1) {
    if (!(index in list)) return Array.from(list, (entry: unknown) => (entry === undefined ? null : entry));
  }
  return list;
}

/** The list counterpart of `reuseRecord`. */
export function reuseList<T>(stored: unknown, normalised: readonly T[]): readonly T[] {
  if (!Array.isArray(stored) || stored.length !== normalised.length) return normalised;
  for (let index = 0; index < normalised.length; index += 1) {
    if (!Object.is(stored[index], normalised[index])) return normalised;
  }
  return stored as readonly T[];
}

/** A copy without the named keys (the same object when none of them is present). */
export function omitKeys<T extends object>(record: T, keys: readonly string[]): T {
  if (!keys.some((key) => Object.prototype.hasOwnProperty.call(record, key))) return record;
  const copy: Record<string, unknown> = { ...(record as Record<string, unknown>) };
  for (const key of keys) delete copy[key];
  return copy as T;
}

export function hasKey(record: JsonRecord, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(record, key);
}

/**
 * The stored record with some keys replaced: a key whose new value is undefined is left out, other
 * stored keys keep their place, new keys follow in the order given. Hands back the stored record
 * itself when nothing differs.
 */
export function withUpdates<T extends object>(stored: JsonRecord, updates: { readonly [key: string]: unknown }): T {
  const result: Record<string, unknown> = {};
  let changed = false;
  for (const key in stored) {
    if (!Object.prototype.hasOwnProperty.call(stored, key)) continue;
    if (Object.prototype.hasOwnProperty.call(updates, key)) {
      const value = updates[key];
      if (value === undefined) {
        changed = true;
        continue;
      }
      if (!Object.is(value, stored[key])) changed = true;
      result[key] = value;
    } else result[key] = stored[key];
  }
  for (const key in updates) {
    if (Object.prototype.hasOwnProperty.call(stored, key)) continue;
    const value = updates[key];
    if (value === undefined) continue;
    changed = true;
    result[key] = value;
  }
  return (changed ? result : stored) as T;
}

/** Deep equality of JSON-like values, key order included. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((value, index) => deepEqual(value, b[index]));
  }
  if (!isRecord(a) || !isRecord(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  return keysA.length === keysB.length && keysA.every((key, index) => keysB[index] === key && deepEqual(a[key], b[key]));
}

/** The stored value when a normaliser that always builds afresh produced an equal record. */
export function reuseEqual<T>(stored: unknown, normalised: T): T {
  return deepEqual(stored, normalised) ? (stored as T) : normalised;
}
