// Video settings of a clip: its effect stack (curves, exec plug-ins, native plug-ins, person
// cut-out) and its blend mode.
import { clamp, isFiniteNumber, isRecord, nonBlankText, reuseList, reuseRecord, toNumber, type JsonRecord } from './records.ts';

export const BLEND_MODES = ['normal', 'screen', 'add', 'lighten', 'multiply', 'darken', 'overlay', 'hardLight', 'difference'] as const;
export type BlendMode = (typeof BLEND_MODES)[number];

export interface CurvePoint {
  readonly x: number;
  readonly y: number;
}
export type CurveChannel = 'rgb' | 'r' | 'g' | 'b' | 'a';
const CURVE_CHANNELS: readonly CurveChannel[] = ['rgb', 'r', 'g', 'b', 'a'];

export interface CurvesEffect {
  readonly type: 'curves';
  readonly id: string;
  readonly enabled: boolean;
  readonly channels: { readonly [C in CurveChannel]: readonly CurvePoint[] };
  readonly [key: string]: unknown;
}

export type PluginParamValue = number | boolean | readonly number[];
export interface PluginEffect {
  readonly type: 'plugin';
  readonly pluginId: string;
  readonly id: string;
  readonly enabled: boolean;
  readonly params: { readonly [name: string]: PluginParamValue };
  readonly [key: string]: unknown;
}

export type NativeParamValue = number | boolean | string | readonly [number, number];
export interface RegionTrack {
  readonly key: string;
  readonly points: readonly (readonly [number, number, number])[];
  readonly confidence: number;
  readonly [key: string]: unknown;
}
export interface NativeEffect {
  readonly type: 'effect';
  readonly id: string;
  readonly version?: number;
  readonly enabled: boolean;
  readonly params: { readonly [name: string]: NativeParamValue };
  readonly regionTrack?: RegionTrack;
  readonly [key: string]: unknown;
}

export interface PersonMatte {
  readonly path: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly [key: string]: unknown;
}
export interface PersonCutoutEffect {
  readonly type: 'personCutout';
  readonly id: string;
  readonly enabled: boolean;
  readonly background: 'transparent';
  readonly inverted?: true;
  readonly matte?: PersonMatte;
  readonly [key: string]: unknown;
}

export type VideoEffect = CurvesEffect | PluginEffect | NativeEffect | PersonCutoutEffect;

export interface ClipVideoSettings {
  readonly effects: readonly VideoEffect[];
  readonly blendMode?: Exclude<BlendMode, 'normal'>;
  readonly [key: string]: unknown;
}

const MERGE_DISTANCE = 0.0001;
const IDENTITY_CURVE: readonly CurvePoint[] = [
  { x: 0, y: 0 },
  { x: 1, y: 1 },
];

function curveCoordinate(value: unknown): number {
  const number = toNumber(value);
  return Number.isFinite(number) ? clamp(number, 0, 1) : 0;
}

/** Points limited to 0..1, sorted by x, near neighbours merged, ends forced to x 0 and x 1. */
function normalizeCurve(stored: unknown): readonly CurvePoint[] {
  const points = Array.from(Array.isArray(stored) ? stored : [], (point: unknown) => (isRecord(point) ? point : {}))
    .map((point) => ({ x: curveCoordinate(point.x), y: curveCoordinate(point.y) }))
    .sort((a, b) => a.x - b.x);
  const merged: CurvePoint[] = [];
  for (const point of points) {
    const last = merged[merged.length - 1];
    if (last && point.x - last.x < MERGE_DISTANCE) merged[merged.length - 1] = { x: last.x, y: point.y };
    else merged.push(point);
  }
  if (merged.length === 0) return reuseCurve(stored, IDENTITY_CURVE);
  // A point within merging distance of an end moves onto it, so normalising twice changes nothing.
  const first = merged[0];
  if (first.x > 0 && first.x < MERGE_DISTANCE) merged[0] = { x: 0, y: first.y };
  else if (first.x > 0) merged.unshift({ x: 0, y: 0 });
  const last = merged[merged.length - 1];
  if (last.x < 1 && 1 - last.x < MERGE_DISTANCE && merged.length > 1) merged[merged.length - 1] = { x: 1, y: last.y };
  else if (last.x < 1) merged.push({ x: 1, y: 1 });
  return reuseCurve(stored, merged);
}

function reuseCurve(stored: unknown, points: readonly CurvePoint[]): readonly CurvePoint[] {
  if (!Array.isArray(stored) || stored.length !== points.length) return points;
  const same = points.every((point, index) => {
    const old: unknown = stored[index];
    return isRecord(old) && (reuseRecord(old, point) as unknown) === old;
  });
  return same ? (stored as readonly CurvePoint[]) : points;
}

/**
 * Tangents of the monotone cubic through the points (Fritsch–Carlson): zero on flat stretches and at
 * turning points, and scaled down where they would make the curve overshoot (limit 3).
 */
function curveTangents(points: readonly CurvePoint[]): number[] {
  const count = points.length;
  const secants: number[] = [];
  for (let index = 0; index < count - 1; index += 1) {
    const width = points[index + 1].x - points[index].x;
    secants.push(width > 0 ? (points[index + 1].y - points[index].y) / width : 0);
  }
  const tangents = points.map((_, index) => {
    if (index === 0) return secants[0];
    if (index === count - 1) return secants[count - 2];
    const before = secants[index - 1];
    const after = secants[index];
    return before * after <= 0 ? 0 : (before + after) / 2;
  });
  for (let index = 0; index < count - 1; index += 1) {
    const secant = secants[index];
    if (secant === 0) {
      tangents[index] = 0;
      tangents[index + 1] = 0;
      continue;
    }
    const alpha = tangents[index] / secant;
    const beta = tangents[index + 1] / secant;
    const length = Math.hypot(alpha, beta);
    if (length > 3) {
      tangents[index] = (3 / length) * alpha * secant;
      tangents[index + 1] = (3 / length) * beta * secant;
    }
  }
  return tangents;
}

/** The value of a curve at x (0..1): a monotone cubic through its points, held flat past the ends. */
export function evaluateCurve(points: readonly CurvePoint[], x: number): number {
  if (points.length === 0) return clamp(x, 0, 1);
  const first = points[0];
  const last = points[points.length - 1];
  if (points.length === 1 || x <= first.x) return first.y;
  if (x >= last.x) return last.y;
  let segment = 0;
  while (segment < points.length - 2 && x > points[segment + 1].x) segment += 1;
  const start = points[segment];
  const end = points[segment + 1];
  const width = end.x - start.x;
  if (!(width > 0)) return end.y;
  const tangents = curveTangents(points);
  const t = (x - start.x) / width;
  const t2 = t * t;
  const t3 = t2 * t;
  const value = (2 * t3 - 3 * t2 + 1) * start.y + (t3 - 2 * t2 + t) * width * tangents[segment] + (-2 * t3 + 3 * t2) * end.y + (t3 - t2) * width * tangents[segment + 1];
  return clamp(value, 0, 1);
}

/** A pixel (channels 0..1) through a curves effect: red, green and blue through their own curve and then rgb; alpha through its own. */
export function applyCurves(channels: CurvesEffect['channels'], pixel: readonly [number, number, number, number]): [number, number, number, number] {
  const [red, green, blue, alpha] = pixel;
  const colour = (value: number, own: readonly CurvePoint[]): number => evaluateCurve(channels.rgb, evaluateCurve(own, value));
  return [colour(red, channels.r), colour(green, channels.g), colour(blue, channels.b), evaluateCurve(channels.a, alpha)];
}

function normalizeCurves(stored: JsonRecord): CurvesEffect {
  const storedChannels = isRecord(stored.channels) ? stored.channels : {};
  const channels: Record<string, unknown> = { ...storedChannels };
  for (const channel of CURVE_CHANNELS) channels[channel] = normalizeCurve(storedChannels[channel]);
  return {
    ...stored,
    type: 'curves',
    id: nonBlankText(stored.id) === undefined ? 'curves' : (stored.id as string),
    enabled: stored.enabled === true,
    channels: reuseRecord(stored.channels, channels as unknown as CurvesEffect['channels']),
  };
}

function normalizePluginParams(stored: unknown): { [name: string]: PluginParamValue } {
  const params: { [name: string]: PluginParamValue } = {};
  if (!isRecord(stored)) return params;
  for (const [name, value] of Object.entries(stored)) {
    if (isFiniteNumber(value) || typeof value === 'boolean') params[name] = value;
    else if (Array.isArray(value) && value.length >= 3) {
      const [a, b, c] = value as unknown[];
      if (isFiniteNumber(a) && isFiniteNumber(b) && isFiniteNumber(c)) {
        params[name] = value.length === 3 ? (value as readonly number[]) : [a, b, c];
      }
    }
  }
  return reuseRecord(stored, params);
}

function normalizePluginEffectRecord(stored: JsonRecord): PluginEffect | undefined {
  const pluginId = nonBlankText(stored.pluginId);
  if (pluginId === undefined) return undefined;
  return {
    ...stored,
    type: 'plugin',
    pluginId: stored.pluginId as string,
    id: nonBlankText(stored.id) === undefined ? `plugin-${stored.pluginId as string}` : (stored.id as string),
    enabled: stored.enabled === true,
    params: normalizePluginParams(stored.params),
  };
}

function normalizeNativeParams(stored: unknown): { [name: string]: NativeParamValue } {
  const params: { [name: string]: NativeParamValue } = {};
  if (!isRecord(stored)) return params;
  for (const [name, value] of Object.entries(stored)) {
    if (isFiniteNumber(value) || typeof value === 'boolean' || typeof value === 'string') params[name] = value;
    else if (Array.isArray(value) && value.length === 2 && Array.from(value).every(isFiniteNumber)) {
      params[name] = value as unknown as readonly [number, number];
    }
  }
  return reuseRecord(stored, params);
}

function normalizeRegionTrack(stored: unknown): RegionTrack | undefined {
  if (!isRecord(stored)) return undefined;
  const key = nonBlankText(stored.key);
  if (key === undefined) return undefined;
  const points: (readonly [number, number, number])[] = [];
  const rows = (Array.isArray(stored.points) ? stored.points : [])
    .filter((row): row is unknown[] => Array.isArray(row) && row.length >= 3 && Array.from(row.slice(0, 3)).every(isFiniteNumber))
    .map((row) => [row[0] as number, clamp(row[1] as number, -1, 1), clamp(row[2] as number, -1, 1)] as const)
    .sort((a, b) => a[0] - b[0]);
  for (const row of rows) {
    if (points.length > 0 && points[points.length - 1][0] === row[0]) continue;
    points.push(row);
  }
  if (points.length === 0) return undefined;
  const sameRows =
    Array.isArray(stored.points) &&
    stored.points.length === points.length &&
    points.every((row, i) => {
      const old: unknown = (stored.points as unknown[])[i];
      return Array.isArray(old) && old.length === 3 && old.every((v, j) => v === row[j]);
    });
  return reuseRecord(stored, {
    ...stored,
    key: stored.key as string,
    points: sameRows ? (stored.points as RegionTrack['points']) : points,
    confidence: Math.round(clamp(isFiniteNumber(stored.confidence) ? stored.confidence : 0, 0, 100)),
  });
}

function normalizeNativeEffect(stored: JsonRecord): NativeEffect | undefined {
  if (nonBlankText(stored.id) === undefined) return undefined;
  const normal: Record<string, unknown> = {
    ...stored,
    type: 'effect',
    enabled: stored.enabled !== false,
    params: normalizeNativeParams(stored.params),
  };
  if (!isFiniteNumber(stored.version)) delete normal.version;
  const regionTrack = normalizeRegionTrack(stored.regionTrack);
  if (regionTrack) normal.regionTrack = regionTrack;
  else delete normal.regionTrack;
  return normal as NativeEffect;
}

function normalizePersonMatte(stored: unknown): PersonMatte | undefined {
  if (!isRecord(stored)) return undefined;
  const usable = typeof stored.path === 'string' && stored.path !== '' && isFiniteNumber(stored.sourceInFrame) && isFiniteNumber(stored.sourceOutFrame);
  return usable ? (stored as PersonMatte) : undefined;
}

function normalizePersonCutout(stored: JsonRecord): PersonCutoutEffect | undefined {
  if (stored.background !== 'transparent') return undefined;
  const normal: Record<string, unknown> = {
    ...stored,
    type: 'personCutout',
    id: nonBlankText(stored.id) === undefined ? 'person-cutout' : stored.id,
    enabled: stored.enabled !== false,
  };
  if (stored.inverted === true) normal.inverted = true;
  else delete normal.inverted;
  const matte = normalizePersonMatte(stored.matte);
  if (matte) normal.matte = matte;
  else delete normal.matte;
  return normal as PersonCutoutEffect;
}

export function normalizeVideoEffect(stored: unknown): VideoEffect | undefined {
  if (!isRecord(stored)) return undefined;
  let normal: VideoEffect | undefined;
  switch (stored.type) {
    case 'curves':
      normal = normalizeCurves(stored);
      break;
    case 'plugin':
      normal = normalizePluginEffectRecord(stored);
      break;
    case 'effect':
      normal = normalizeNativeEffect(stored);
      break;
    case 'personCutout':
      normal = normalizePersonCutout(stored);
      break;
    default:
      return undefined;
  }
  return normal && reuseRecord(stored, normal);
}

/** A stored video record, or undefined when no effect is left and the blend mode is normal. */
export function normalizeClipVideo(stored: unknown): ClipVideoSettings | undefined {
  if (!isRecord(stored)) return undefined;
  const effects: VideoEffect[] = [];
  for (const entry of Array.isArray(stored.effects) ? stored.effects : []) {
    const effect = normalizeVideoEffect(entry);
    if (effect) effects.push(effect);
  }
  const blendMode = (BLEND_MODES as readonly unknown[]).includes(stored.blendMode) ? stored.blendMode : 'normal';
  if (effects.length === 0 && blendMode === 'normal') return undefined;
  const normal: Record<string, unknown> = { ...stored, effects: reuseList(stored.effects, effects) };
  if (blendMode === 'normal') delete normal.blendMode;
  else normal.blendMode = blendMode;
  return reuseRecord(stored, normal as ClipVideoSettings);
}

/** A loaded `plugin` effect: dropped without a plug-in id; id "plugin-" + plug-in id when blank. */
export function normalizePluginEffect(value: unknown): PluginEffect | undefined {
  return isRecord(value) && value.type === 'plugin' ? normalizePluginEffectRecord(value) : undefined;
}

export const isPluginEffect = (effect: VideoEffect): effect is PluginEffect => effect.type === 'plugin';

export function findPluginEffect(effects: readonly VideoEffect[], pluginId: string): PluginEffect | undefined {
  return effects.find((effect): effect is PluginEffect => isPluginEffect(effect) && effect.pluginId === pluginId);
}

export function enabledPluginEffects(effects: readonly VideoEffect[]): readonly PluginEffect[] {
  return effects.filter((effect): effect is PluginEffect => isPluginEffect(effect) && effect.enabled);
}

/**
 * The effects with `effect` in place of the `plugin` effect of the same plug-in, else added at the
 * end (or first, for plug-ins that must see the unprocessed picture).
 */
export function upsertPluginEffect(effects: readonly VideoEffect[], effect: PluginEffect, first = false): readonly VideoEffect[] {
  const at = effects.findIndex((existing) => isPluginEffect(existing) && existing.pluginId === effect.pluginId);
  if (at >= 0) return effects.map((existing, index) => (index === at ? effect : existing));
  return first ? [effect, ...effects] : [...effects, effect];
}

/** The clip with these video effects; no effects removes the list, and the video record when nothing else is left in it. */
export function setClipVideoEffects<C extends { readonly video?: ClipVideoSettings }>(clip: C, effects: readonly VideoEffect[]): C {
  const { effects: _old, ...rest } = clip.video ?? { effects: [] };
  if (effects.length > 0) return { ...clip, video: { ...rest, effects } };
  if (Object.keys(rest).length > 0) return { ...clip, video: rest as ClipVideoSettings };
  const { video: _video, ...withoutVideo } = clip;
  return withoutVideo as C;
}
