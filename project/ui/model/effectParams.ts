// The values of native effect parameters as the pages keep them: coerced by the parameter's type,
// derived wheel and pad pairs, only the values that differ from the defaults stored, presets
// recognised, visibility conditions, and older stored values converted.
import { isFiniteNumber, isRecord } from './records.ts';

export type EffectParamType = 'number' | 'hue' | 'bool' | 'select' | 'lut' | 'color' | 'direction' | 'wheel' | 'pad';
export type EffectParamValue = number | boolean | string | readonly [number, number];
export type EffectParamValues = { readonly [key: string]: EffectParamValue | undefined };

export interface EffectParam {
  readonly key: string;
  readonly type: EffectParamType;
  readonly default?: unknown;
  readonly min?: number;
  readonly max?: number;
  readonly options?: readonly { readonly value: string; readonly label?: string }[];
  readonly showWhen?: { readonly key: string; readonly above?: number; readonly equals?: unknown; readonly notEquals?: unknown };
  readonly from?: {
    readonly amount?: string;
    readonly amountMax?: number;
    readonly hue?: string;
    readonly hueDefault?: number;
    readonly x?: string;
    readonly y?: string;
    readonly range?: number;
  };
}

export interface EffectManifest {
  readonly id: string;
  readonly version?: number;
  readonly params: readonly EffectParam[];
  readonly presets?: readonly { readonly name: string; readonly values: EffectParamValues }[];
}

export interface NativeEffect {
  readonly type: 'effect';
  readonly id: string;
  readonly version?: number;
  readonly enabled: boolean;
  readonly params: EffectParamValues;
  readonly regionTrack?: unknown;
}

export const DIRECTIONS = ['left', 'right', 'up', 'down'] as const;
const COLOR = /^#[0-9a-f]{6}$/i;

/** A pair from a two-number list or a text "x, y" of two finite numbers. */
export function readPair(value: unknown): [number, number] | undefined {
  if (Array.isArray(value) && value.length === 2 && value.every(isFiniteNumber)) return [value[0], value[1]];
  if (typeof value !== 'string') return undefined;
  const parts = value.split(',').map((part) => part.trim());
  if (parts.length !== 2 || parts.some((part) => part === '')) return undefined;
  const numbers = parts.map(Number);
  return numbers.every(Number.isFinite) ? [numbers[0], numbers[1]] : undefined;
}

const clampTo = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** A value of the parameter's type: the given one when it fits, else the default, else the type's zero. */
export function coerceParamValue(param: EffectParam, value: unknown): EffectParamValue {
  switch (param.type) {
    case 'number':
    case 'hue': {
      const min = param.min ?? (param.type === 'hue' ? 0 : -Infinity);
      const max = param.max ?? (param.type === 'hue' ? 360 : Infinity);
      const raw = isFiniteNumber(value) ? value : isFiniteNumber(param.default) ? param.default : 0;
      return clampTo(raw, min, max);
    }
    case 'bool':
      return typeof value === 'boolean' ? value : Boolean(param.default);
    case 'select':
      return typeof value === 'string' && (param.options ?? []).some((option) => option.value === value) ? value : String(param.default ?? '');
    case 'lut':
      return typeof value === 'string' ? value : String(param.default ?? '');
    case 'color':
      return typeof value === 'string' && COLOR.test(value) ? value.toLowerCase() : String(param.default ?? '').toLowerCase();
    case 'direction':
      return typeof value === 'string' && (DIRECTIONS as readonly string[]).includes(value) ? value : String(param.default ?? 'left');
    case 'wheel': {
      const [x, y] = readPair(value) ?? readPair(param.default) ?? [0, 0];
      const length = Math.hypot(x, y);
      return length > 1 ? [x / length, y / length] : [x, y];
    }
    case 'pad': {
      const [x, y] = readPair(value) ?? readPair(param.default) ?? [0, 0];
      return [clampTo(x, -1, 1), clampTo(y, -1, 1)];
    }
  }
}

/** A wheel or pad pair made from the other values it is drawn from; nothing when they are missing. */
export function derivedParamValue(param: EffectParam, values: EffectParamValues): EffectParamValue | undefined {
  const from = param.from;
  if (!from) return undefined;
  if (param.type === 'wheel') {
    const amount = from.amount === undefined ? undefined : values[from.amount];
    if (!isFiniteNumber(amount)) return undefined;
    const most = isFiniteNumber(from.amountMax) && from.amountMax > 0 ? from.amountMax : 100;
    const hueValue = from.hue === undefined ? undefined : values[from.hue];
    const hue = ((isFiniteNumber(hueValue) ? hueValue : (from.hueDefault ?? 0)) * Math.PI) / 180;
    return [(amount / most) * Math.cos(hue), (amount / most) * Math.sin(hue)];
  }
  if (param.type === 'pad') {
    const x = from.x === undefined ? undefined : values[from.x];
    const y = from.y === undefined ? undefined : values[from.y];
    if (!isFiniteNumber(x) && !isFiniteNumber(y)) return undefined;
    const range = isFiniteNumber(from.range) && from.range > 0 ? from.range : 1;
    return [(isFiniteNumber(x) ? x : 0) / range, (isFiniteNumber(y) ? y : 0) / range];
  }
  return undefined;
}

export function wheelToHueAmount(pair: readonly [number, number]): { hue: number; amount: number } {
  const length = Math.hypot(pair[0], pair[1]);
  if (length < 1e-6) return { hue: 0, amount: 0 };
  const degrees = (Math.atan2(pair[1], pair[0]) * 180) / Math.PI;
  return { hue: (degrees + 360) % 360, amount: Math.min(1, length) };
}

export function defaultParamValues(manifest: EffectManifest): Record<string, EffectParamValue> {
  return Object.fromEntries(manifest.params.map((param) => [param.key, coerceParamValue(param, undefined)]));
}

export function resolvedParamValues(manifest: EffectManifest, values: EffectParamValues): Record<string, EffectParamValue> {
  return Object.fromEntries(manifest.params.map((param) => [param.key, coerceParamValue(param, values[param.key] ?? derivedParamValue(param, values))]));
}

function sameValue(a: EffectParamValue, b: EffectParamValue): boolean {
  if (typeof a === 'number' && typeof b === 'number') return Math.abs(a - b) < 1e-9;
  if (Array.isArray(a) && Array.isArray(b)) return Math.abs(a[0] - b[0]) < 1e-9 && Math.abs(a[1] - b[1]) < 1e-9;
  return a === b;
}

/** The values worth storing: those given whose coerced value differs from the coerced default. */
export function storedParamValues(manifest: EffectManifest, values: EffectParamValues): Record<string, EffectParamValue> {
  const stored: Record<string, EffectParamValue> = {};
  for (const param of manifest.params) {
    if (!(param.key in values)) continue;
    const value = coerceParamValue(param, values[param.key]);
    if (!sameValue(value, coerceParamValue(param, undefined))) stored[param.key] = value;
  }
  return stored;
}

export function isParamShown(param: EffectParam, values: EffectParamValues): boolean {
  const when = param.showWhen;
  if (!when) return true;
  const other = values[when.key];
  if (when.above !== undefined) return isFiniteNumber(other) && other > when.above;
  if ('equals' in when) return other === when.equals;
  if ('notEquals' in when) return other !== when.notEquals;
  return true;
}

export function matchingPresetName(manifest: EffectManifest, values: EffectParamValues): string | undefined {
  const current = resolvedParamValues(manifest, values);
  return manifest.presets?.find((preset) => {
    const resolved = resolvedParamValues(manifest, preset.values);
    return manifest.params.every((param) => sameValue(resolved[param.key], current[param.key]));
  })?.name;
}

export function newNativeEffect(manifest: EffectManifest): NativeEffect {
  return { type: 'effect', id: manifest.id, ...(manifest.version === undefined ? {} : { version: manifest.version }), enabled: true, params: {} };
}

export function upsertNativeEffect<E extends { readonly type: string; readonly id?: unknown }>(
  effects: readonly E[],
  effect: NativeEffect,
): readonly (E | NativeEffect)[] {
  const at = effects.findIndex((entry) => entry.type === 'effect' && entry.id === effect.id);
  return at < 0 ? [...effects, effect] : effects.map((entry, index) => (index === at ? effect : entry));
}

/** An effect stored by an older version: numbers for selects and directions, channel lists for colours. */
export function convertStoredEffect(manifest: EffectManifest, stored: unknown): NativeEffect {
  const record = isRecord(stored) ? stored : {};
  const params = isRecord(record.params) ? record.params : {};
  const values: Record<string, EffectParamValue> = {};
  for (const param of manifest.params) {
    let value: unknown = params[param.key] ?? derivedParamValue(param, params as EffectParamValues);
    if (param.type === 'select' && isFiniteNumber(value)) value = param.options?.[Math.round(value)]?.value;
    if (param.type === 'direction' && isFiniteNumber(value)) value = DIRECTIONS[Math.round(value)];
    if (param.type === 'color' && Array.isArray(value) && value.length >= 3 && value.slice(0, 3).every(isFiniteNumber)) {
      value = `#${(value.slice(0, 3) as number[]).map((channel) => clampTo(Math.round(channel), 0, 255).toString(16).padStart(2, '0')).join('')}`;
    }
    if (value !== undefined) values[param.key] = coerceParamValue(param, value);
  }
  return { ...newNativeEffect(manifest), enabled: record.enabled !== false, params: storedParamValues(manifest, values) };
}
