// The effect region box: a centre on −1..1 (y up) and a size in percent of the clip's picture.
// Shown as percent boxes inside the letterboxed picture; dragged by its middle (moves the centre) or
// by its eight handles (moves the matching edges).

export interface EffectRegion {
  /** Centre, −1..1 on both axes, y pointing up. */
  readonly cx: number;
  readonly cy: number;
  /** Size in percent of the clip's picture. */
  readonly width: number;
  readonly height: number;
}

export type RegionHandle = 'move' | 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';

export interface RegionLimits {
  readonly minWidth: number;
  readonly maxWidth: number;
  readonly minHeight: number;
  readonly maxHeight: number;
}

export const DEFAULT_REGION_LIMITS: RegionLimits = { minWidth: 1, maxWidth: 100, minHeight: 1, maxHeight: 100 };

/** The box in percent of the picture: left and top edges, width and height. */
export function regionRect(region: EffectRegion): { left: number; top: number; width: number; height: number } {
  return { left: 50 + region.cx * 50 - region.width / 2, top: 50 - region.cy * 50 - region.height / 2, width: region.width, height: region.height };
}

/** A screen movement turned back by the clip's rotation, so it runs along the picture's own axes. */
export function unrotate(dx: number, dy: number, rotationDegrees: number): { dx: number; dy: number } {
  const angle = (-rotationDegrees * Math.PI) / 180;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return { dx: dx * cos - dy * sin, dy: dx * sin + dy * cos };
}

const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));
const round3 = (value: number): number => {
  const result = Math.round(value * 1000) / 1000;
  return Object.is(result, -0) ? 0 : result;
};

/** One axis of a handle drag: the new start and size in percent, the size whole and within limits. */
function dragAxis(start: number, size: number, delta: number, movesStart: boolean, movesEnd: boolean, min: number, max: number): { start: number; size: number } {
  if (!movesStart && !movesEnd) return { start, size };
  const end = start + size;
  const nextStart = movesStart ? start + delta : start;
  const nextEnd = movesEnd ? end + delta : end;
  const nextSize = clamp(Math.round(nextEnd - nextStart), min, max);
  // The edge that did not move stays where it was.
  return movesStart ? { start: end - nextSize, size: nextSize } : { start, size: nextSize };
}

/**
 * The region after a drag of `delta` percent of the picture (already turned back by the rotation,
 * y down). The middle moves the centre; a handle moves its edges. Sizes become whole percent within
 * the limits; the centre is clamped to −1..1 and kept to three decimals.
 */
export function dragRegion(
  start: EffectRegion,
  handle: RegionHandle,
  delta: { readonly x: number; readonly y: number },
  limits: RegionLimits = DEFAULT_REGION_LIMITS,
): EffectRegion {
  if (handle === 'move') {
    return { ...start, cx: round3(clamp(start.cx + delta.x / 50, -1, 1)), cy: round3(clamp(start.cy - delta.y / 50, -1, 1)) };
  }
  const rect = regionRect(start);
  const x = dragAxis(rect.left, rect.width, delta.x, handle.includes('w'), handle.includes('e'), limits.minWidth, limits.maxWidth);
  const y = dragAxis(rect.top, rect.height, delta.y, handle.includes('n'), handle.includes('s'), limits.minHeight, limits.maxHeight);
  const centreX = (x.start + x.size / 2 - 50) / 50;
  const centreY = (50 - (y.start + y.size / 2)) / 50;
  return { cx: round3(clamp(centreX, -1, 1)), cy: round3(clamp(centreY, -1, 1)), width: x.size, height: y.size };
}

/** The part of a clip box that an asset of the given aspect fills (contained, centred). */
export function letterboxedPicture(
  box: { x: number; y: number; width: number; height: number },
  aspect: number | undefined,
): { x: number; y: number; width: number; height: number } {
  if (!aspect || !Number.isFinite(aspect) || aspect <= 0 || box.width <= 0 || box.height <= 0) return box;
  const boxAspect = box.width / box.height;
  if (aspect > boxAspect) {
    const height = box.width / aspect;
    return { x: box.x, y: box.y + (box.height - height) / 2, width: box.width, height };
  }
  const width = box.height * aspect;
  return { x: box.x + (box.width - width) / 2, y: box.y, width, height: box.height };
}

/** A parameter of an effect's manifest, as far as the region box reads it. */
export interface RegionParamSpec {
  readonly key: string;
  readonly type: string;
  readonly group?: string;
  readonly label?: string;
  readonly min?: number;
  readonly max?: number;
}

export interface RegionParams {
  readonly centerKey: string;
  readonly centerLabel: string;
  readonly limits: RegionLimits;
}

/**
 * The region parameters of an effect: a "pad" parameter with number parameters `regionWidth` and
 * `regionHeight` in the same group; nothing when the effect has no region.
 */
export function findRegionParams(params: readonly RegionParamSpec[]): RegionParams | undefined {
  for (const pad of params) {
    if (pad.type !== 'pad') continue;
    const inGroup = (key: string) => params.find((param) => param.key === key && param.type === 'number' && param.group === pad.group);
    const width = inGroup('regionWidth');
    const height = inGroup('regionHeight');
    if (!width || !height) continue;
    return {
      centerKey: pad.key,
      centerLabel: pad.label ?? pad.key,
      limits: { minWidth: width.min ?? 1, maxWidth: width.max ?? 100, minHeight: height.min ?? 1, maxHeight: height.max ?? 100 },
    };
  }
  return undefined;
}

/** Samples of a region track bound to the centre: [source seconds, x, y], x and y on −1..1 (y up). */
export type RegionTrackPoints = readonly (readonly [number, number, number])[];

/** The tracked centre at a source time: linear between samples, held before the first and after the last. */
export function trackedCentreAt(points: RegionTrackPoints, seconds: number): { cx: number; cy: number } | undefined {
  if (points.length === 0) return undefined;
  const first = points[0];
  const last = points[points.length - 1];
  if (seconds <= first[0]) return { cx: first[1], cy: first[2] };
  if (seconds >= last[0]) return { cx: last[1], cy: last[2] };
  let index = 0;
  while (points[index + 1][0] < seconds) index += 1;
  const [t0, x0, y0] = points[index];
  const [t1, x1, y1] = points[index + 1];
  const t = t1 > t0 ? (seconds - t0) / (t1 - t0) : 1;
  return { cx: x0 + (x1 - x0) * t, cy: y0 + (y1 - y0) * t };
}

const round4 = (value: number): number => {
  const result = Math.round(value * 10000) / 10000;
  return Object.is(result, -0) ? 0 : result;
};

/** The whole track moved by (dx, dy), each sample kept on −1..1. */
export function shiftRegionTrack(points: RegionTrackPoints, dx: number, dy: number): RegionTrackPoints {
  return points.map(([seconds, x, y]) => [seconds, round4(clamp(x + dx, -1, 1)), round4(clamp(y + dy, -1, 1))] as const);
}
