// Region tracks: an effect parameter (a region's centre) following a tracked point, as a list of
// [source seconds, x, y] with x and y in −1..1 (y up), rounded to 4 decimals.
import { isFiniteNumber, isRecord } from '../../model/records.ts';
import type { TrackingPoint, TrackingRegion } from '../../model/textTracking.ts';
import { sourceSecondsAtOffset, type TrackingSource } from './trackingPlan.ts';

export interface RegionTrack {
  readonly key: string;
  readonly points: readonly (readonly [number, number, number])[];
  readonly confidence?: number;
}

const round4 = (value: number): number => Math.round(value * 10000) / 10000;
const unit = (value: number): number => Math.min(1, Math.max(-1, value));

/** A stored region track, or nothing without a key or a usable point; times strictly increase. */
export function normalizeRegionTrack(value: unknown): RegionTrack | undefined {
  if (!isRecord(value) || typeof value.key !== 'string' || value.key.trim() === '' || !Array.isArray(value.points)) return undefined;
  const points: [number, number, number][] = [];
  for (const entry of value.points) {
    if (!Array.isArray(entry) || entry.length < 3 || !entry.slice(0, 3).every(isFiniteNumber)) continue;
    const [time, x, y] = entry as number[];
    if (points.length > 0 && time <= points[points.length - 1][0]) continue;
    points.push([round4(time), round4(unit(x)), round4(unit(y))]);
  }
  if (points.length === 0) return undefined;
  const confidence = isFiniteNumber(value.confidence) ? Math.round(Math.min(100, Math.max(0, value.confidence))) : undefined;
  return { key: value.key, points, ...(confidence === undefined ? {} : { confidence }) };
}

export function isRegionTrack(value: unknown): value is RegionTrack {
  return normalizeRegionTrack(value) !== undefined;
}

/** The centre at a source time: held before the first and after the last point, linear between. */
export function regionTrackValueAt(track: RegionTrack, seconds: number): [number, number] {
  const { points } = track;
  if (seconds <= points[0][0]) return [points[0][1], points[0][2]];
  const last = points[points.length - 1];
  if (seconds >= last[0]) return [last[1], last[2]];
  let low = 0;
  let high = points.length - 1;
  while (high - low > 1) {
    const middle = (low + high) >> 1;
    if (points[middle][0] <= seconds) low = middle;
    else high = middle;
  }
  const [t0, x0, y0] = points[low];
  const [t1, x1, y1] = points[high];
  const f = (seconds - t0) / (t1 - t0);
  return [x0 + (x1 - x0) * f, y0 + (y1 - y0) * f];
}

/** Every point moved by (dx, dy), kept within −1..1. */
export function offsetRegionTrack(track: RegionTrack, dx: number, dy: number): RegionTrack {
  return { ...track, points: track.points.map(([time, x, y]) => [time, round4(unit(x + dx)), round4(unit(y + dy))] as const) };
}

/** The track of a tracking run: each sample's centre (base region centre + its offset) at its source time. */
export function regionTrackFromSamples(input: {
  readonly key: string;
  readonly points: readonly TrackingPoint[];
  readonly baseRegion: TrackingRegion;
  readonly target: TrackingSource;
  readonly confidencePercent?: number;
}): RegionTrack | undefined {
  const points: [number, number, number][] = [];
  for (const sample of [...input.points].sort((a, b) => a.frameOffset - b.frameOffset)) {
    const time = round4(sourceSecondsAtOffset(input.target, sample.frameOffset));
    if (points.length > 0 && time <= points[points.length - 1][0]) continue;
    const x = round4(unit((input.baseRegion.centerXPercent + sample.xPercent - 50) / 50));
    const y = round4(unit((50 - (input.baseRegion.centerYPercent + sample.yPercent)) / 50));
    points.push([time, x, y]);
  }
  if (points.length === 0 || input.key.trim() === '') return undefined;
  const confidence = isFiniteNumber(input.confidencePercent) ? Math.round(Math.min(100, Math.max(0, input.confidencePercent))) : undefined;
  return { key: input.key, points, ...(confidence === undefined ? {} : { confidence }) };
}
