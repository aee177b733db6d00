// The small values every part of the preview plan is written with: rounded numbers, the plan's
// segment records, transform rows, the media path of an asset and the timing of a clip stretch.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import type { ClipTransform } from '../../../project/ui/model/clipTransform.ts';
import { isFiniteNumber } from '../../../project/ui/model/records.ts';
import { choosePreviewSource } from '../../../pages/ui/playback/previewQuality.ts';

function roundTo(value: number, scale: number): number {
  return Math.round(value * scale) / scale || 0;
}

/** To 4 decimals, halves upward. */
export const dec4 = (value: number): number => roundTo(value, 1e4);
/** To 5 decimals, halves upward. */
export const dec5 = (value: number): number => roundTo(value, 1e5);
/** To 6 decimals, halves upward. */
export const dec6 = (value: number): number => roundTo(value, 1e6);
/** The nearest whole number, halves upward. */
export const nearest = (value: number): number => Math.round(value) || 0;

/** The project frame rate the plan counts with: at least 1, 30 when not a number. */
export function planFrameRate(fps: unknown): number {
  return Math.max(1, isFiniteNumber(fps) ? fps : 30);
}

/** A row of numbers the engine reads as scale, x %, y %, rotation, opacity and optional stretches. */
export type PlanTransformRow = readonly number[];

export interface PlanEffectTrack {
  readonly key: string;
  readonly t: readonly number[];
  readonly x: readonly number[];
  readonly y: readonly number[];
}

export type PlanEffect =
  | { readonly skin: true; readonly params: { readonly [name: string]: unknown } }
  | { readonly plugin: string; readonly params: { readonly [name: string]: unknown }; readonly track?: PlanEffectTrack }
  | { readonly dir: string; readonly params: { readonly [name: string]: unknown } };

export interface PlanMatte {
  readonly lane: number;
  readonly segment: number;
  readonly channel: string;
  readonly inverted: boolean;
}

/** One media segment of a plan lane; times in seconds, frames at the project rate. */
export interface PlanSegment {
  readonly clipId: string;
  readonly path: string;
  readonly sourceStart: number;
  readonly duration: number;
  readonly timelineStart: number;
  readonly speed: number;
  readonly originSourceStart?: number;
  readonly transformStartFrame?: number;
  readonly transforms?: readonly PlanTransformRow[];
  readonly curves?: readonly number[];
  readonly alpha?: 'straight';
  readonly blend?: string;
  readonly effects?: readonly PlanEffect[];
  readonly effectStart?: number;
  readonly colorSource?: 'sdr' | 'hlg' | 'pq';
  readonly matte?: PlanMatte;
  readonly cutout?: { readonly lane: number; readonly segment: number; readonly inverted: boolean };
}

/** The order a segment's keys are written in, so equal plans are equal texts. */
const SEGMENT_KEY_ORDER: readonly (keyof PlanSegment)[] = [
  'clipId',
  'path',
  'sourceStart',
  'originSourceStart',
  'duration',
  'timelineStart',
  'speed',
  'transformStartFrame',
  'transforms',
  'curves',
  'alpha',
  'blend',
  'effects',
  'effectStart',
  'colorSource',
  'matte',
  'cutout',
];

/** The segment with its keys in the written order; keys without a value are left out. */
export function orderedSegment(segment: PlanSegment): PlanSegment {
  const ordered: Record<string, unknown> = {};
  for (const key of SEGMENT_KEY_ORDER) if (segment[key] !== undefined) ordered[key] = segment[key];
  return ordered as unknown as PlanSegment;
}

const IDENTITY_ROW: PlanTransformRow = [1, 0, 0, 0, 1];
/** The identity placement as one row. */
export const identityRows = (): readonly PlanTransformRow[] => [IDENTITY_ROW];

function numberOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

/** The plan row of a clip transform; the two stretches only when either is not 1. */
export function planTransformRow(transform: Partial<ClipTransform> | undefined): PlanTransformRow {
  const t = transform ?? {};
  const opacity = Math.min(1, Math.max(0, numberOr(t.opacity, 1)));
  const row = [dec4(numberOr(t.scale, 1)), dec4(numberOr(t.xPercent, 0)), dec4(numberOr(t.yPercent, 0)), dec4(numberOr(t.rotation, 0)), dec4(opacity)];
  const stretchX = numberOr(t.stretchX, 1);
  const stretchY = numberOr(t.stretchY, 1);
  if (stretchX !== 1 || stretchY !== 1) row.push(dec4(stretchX), dec4(stretchY));
  return row;
}

function resolvesLocally(text: string, projectRoot: unknown): string | undefined {
  if (/^https?:\/\//i.test(text) || text.startsWith('/')) return text;
  if (typeof projectRoot !== 'string' || projectRoot === '') return undefined;
  return `${projectRoot.replace(/\/+$/, '')}/${text.replace(/^\/+/, '')}`;
}

/**
 * The file a plan reads for an asset: the first of `path` and `sourcePath` that resolves to an
 * absolute local path (web addresses and relative paths without a root do not count).
 */
/**
 * The picture file of a video for a plan: its proxy when a preview quality is given that prefers
 * proxies and the proxy resolves, else its own file. Exports give no quality.
 */
export function assetVideoPath(asset: Asset | undefined, projectRoot: unknown, previewQuality: unknown): string | undefined {
  const original = assetMediaPath(asset, projectRoot);
  if (previewQuality === undefined || !asset) return original;
  const proxy = typeof asset.videoProxyPath === 'string' && asset.videoProxyPath !== '' ? assetMediaPath({ path: asset.videoProxyPath }, projectRoot) : undefined;
  return choosePreviewSource(original, proxy, previewQuality);
}

export function assetMediaPath(asset: Pick<Asset, 'path' | 'sourcePath'> | undefined, projectRoot: unknown): string | undefined {
  if (!asset) return undefined;
  for (const candidate of [asset.path, asset.sourcePath]) {
    if (typeof candidate !== 'string' || candidate === '') continue;
    const resolved = resolvesLocally(candidate, projectRoot);
    if (resolved?.startsWith('/')) return resolved;
  }
  return undefined;
}

/** Timing of the clip over the timeline frames [a, b) at frame rate r. */
export function segmentTiming(
  clip: Pick<Clip, 'id' | 'sourceInFrame' | 'timelineStartFrame' | 'speed'>,
  a: number,
  b: number,
  r: number,
): Pick<PlanSegment, 'clipId' | 'sourceStart' | 'duration' | 'timelineStart' | 'speed'> {
  const s = normalizeClipSpeed(clip.speed);
  return {
    clipId: clip.id,
    sourceStart: (clip.sourceInFrame + (a - clip.timelineStartFrame) * s) / r,
    duration: ((b - a) * s) / r,
    timelineStart: a / r,
    speed: s,
  };
}

/**
 * Thins a gain curve: inner points that lie within the tolerance of the line from the last kept
 * point to the next point are dropped; the first and last points always stay.
 */
export function simplifyGainPoints(points: readonly (readonly [number, number])[], tolerance = 0.002): readonly (readonly [number, number])[] {
  if (points.length <= 2) return points;
  const kept: (readonly [number, number])[] = [points[0]];
  for (let index = 1; index < points.length - 1; index += 1) {
    const point = points[index];
    const last = kept[kept.length - 1];
    const next = points[index + 1];
    const span = next[0] - last[0] || 1;
    const expected = last[1] + ((next[1] - last[1]) * (point[0] - last[0])) / span;
    if (Math.abs(point[1] - expected) > tolerance) kept.push(point);
  }
  kept.push(points[points.length - 1]);
  return kept;
}
