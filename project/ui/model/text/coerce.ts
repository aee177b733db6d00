// Coercion rules of the title records, on top of the project document's record readers. Title
// records keep only the keys they name, so every normaliser builds a fresh record in a fixed key
// order from these rules.
import { clamp, nonBlankText, oneOf } from '../records.ts';

/** JavaScript's own number conversion, without the throw for symbols. */
function convert(value: unknown): number {
  if (typeof value === 'symbol') return Number.NaN;
  if (typeof value === 'bigint') return Number(value);
  try {
    return Number(value);
  } catch {
    return Number.NaN;
  }
}

/** Text: a string with something in it, trimmed; anything else gives the fallback. */
export function text(value: unknown, fallback: string): string {
  return nonBlankText(value) ?? fallback;
}

/** Lenient number: missing or null gives the fallback; numeric text counts; then clamped. */
export function lenient(value: unknown, min: number, max: number, fallback: number): number {
  if (value === undefined || value === null) return fallback;
  const number = convert(value);
  return Number.isFinite(number) ? clamp(number, min, max) : fallback;
}

/** Strict number: only a finite number counts; then clamped. */
export function strict(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? clamp(value, min, max) : fallback;
}

/** Plain number: missing gives the fallback, null counts as 0; then clamped. */
export function plain(value: unknown, min: number, max: number, fallback: number): number {
  if (value === undefined) return fallback;
  const number = convert(value);
  return Number.isFinite(number) ? clamp(number, min, max) : fallback;
}

/** A number as plain conversion reads it (null is 0), or NaN. */
export function plainValue(value: unknown): number {
  return value === undefined ? Number.NaN : convert(value);
}

export function choice<T extends string>(value: unknown, choices: readonly T[], fallback: T): T {
  return oneOf(value, choices) ?? fallback;
}

const HEX6 = /^#[0-9a-fA-F]{6}$/;

export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && HEX6.test(value);
}

/** "#" and exactly six hex digits in any case; anything else gives the fallback. */
export function hexColor(value: unknown, fallback: string): string {
  return isHexColor(value) ? value : fallback;
}

/** The value when neither missing nor null, as a boolean; else the fallback. */
export function flag(value: unknown, fallback: boolean): boolean {
  return value === undefined || value === null ? fallback : Boolean(value);
}

/** Rounds to one decimal (halves up) and limits to 0..100: the form of gradient stops. */
export function percentStop(value: number): number {
  return clamp(Math.round(value * 10) / 10, 0, 100);
}

/** A non-empty string cut to its first 80 characters, else undefined: the layer target id. */
export function targetId(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value.slice(0, 80) : undefined;
}

/** The record without its undefined values, keeping the order of the rest (the stored key order). */
export function compact<T extends object>(record: T): T {
  const clean: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) if (value !== undefined) clean[key] = value;
  return clean as T;
}
