// The tracked path of a target clip as the pixel tracker stored it: the tracked point at any frame
// offset, and the four-corner quads that pin a title in perspective to the tracked region.
import { isFiniteNumber, isRecord } from '../../model/records.ts';
import { shortTurn, valueAtOffset, type TrackingPoint, type TrackingRegion } from '../../model/textTracking.ts';

export interface CornerPoint {
  readonly xPercent: number;
  readonly yPercent: number;
}

export const CORNER_NAMES = ['topLeft', 'topRight', 'bottomRight', 'bottomLeft'] as const;
export type CornerName = (typeof CORNER_NAMES)[number];

/** Four corners in percent of the picture, clockwise from the top left. */
export type CornerQuad = { readonly [C in CornerName]: CornerPoint };

export const ZERO_QUAD: CornerQuad = {
  topLeft: { xPercent: 0, yPercent: 0 },
  topRight: { xPercent: 0, yPercent: 0 },
  bottomRight: { xPercent: 0, yPercent: 0 },
  bottomLeft: { xPercent: 0, yPercent: 0 },
};

/** A stored quad: four corners with finite coordinates, else nothing. */
export function readCornerQuad(stored: unknown): CornerQuad | undefined {
  if (!isRecord(stored)) return undefined;
  const corners: Partial<Record<CornerName, CornerPoint>> = {};
  for (const name of CORNER_NAMES) {
    const corner = stored[name];
    if (!isRecord(corner) || !isFiniteNumber(corner.xPercent) || !isFiniteNumber(corner.yPercent)) return undefined;
    corners[name] = { xPercent: corner.xPercent, yPercent: corner.yPercent };
  }
  return corners as CornerQuad;
}

function eachCorner(build: (name: CornerName) => CornerPoint): CornerQuad {
  return { topLeft: build('topLeft'), topRight: build('topRight'), bottomRight: build('bottomRight'), bottomLeft: build('bottomLeft') };
}

/** The region's box as a quad: corners at its centre ± half its width and height. */
export function regionCorners(region: TrackingRegion): CornerQuad {
  const halfWidth = region.widthPercent / 2;
  const halfHeight = region.heightPercent / 2;
  const left = region.centerXPercent - halfWidth;
  const right = region.centerXPercent + halfWidth;
  const top = region.centerYPercent - halfHeight;
  const bottom = region.centerYPercent + halfHeight;
  return {
    topLeft: { xPercent: left, yPercent: top },
    topRight: { xPercent: right, yPercent: top },
    bottomRight: { xPercent: right, yPercent: bottom },
    bottomLeft: { xPercent: left, yPercent: bottom },
  };
}

/** Corner by corner from `from` towards `to` by t (0 gives `from`, 1 gives `to`). */
export function interpolateQuad(from: CornerQuad, to: CornerQuad, t: number): CornerQuad {
  return eachCorner((name) => ({
    xPercent: from[name].xPercent + (to[name].xPercent - from[name].xPercent) * t,
    yPercent: from[name].yPercent + (to[name].yPercent - from[name].yPercent) * t,
  }));
}

export function addQuads(a: CornerQuad, b: CornerQuad): CornerQuad {
  return eachCorner((name) => ({ xPercent: a[name].xPercent + b[name].xPercent, yPercent: a[name].yPercent + b[name].yPercent }));
}

export function subtractQuads(a: CornerQuad, b: CornerQuad): CornerQuad {
  return eachCorner((name) => ({ xPercent: a[name].xPercent - b[name].xPercent, yPercent: a[name].yPercent - b[name].yPercent }));
}

/** Every coordinate limited to min..max. */
export function clampQuad(quad: CornerQuad, min: number, max: number): CornerQuad {
  const limit = (value: number) => Math.min(max, Math.max(min, value));
  return eachCorner((name) => ({ xPercent: limit(quad[name].xPercent), yPercent: limit(quad[name].yPercent) }));
}

/** The tracked point at one frame offset. */
export interface TrackedPoint {
  readonly xPercent: number;
  readonly yPercent: number;
  readonly scale: number;
  readonly rotationDegrees: number;
  readonly confidence: number;
  readonly cornerPin?: CornerQuad;
}

function pointValues(point: TrackingPoint): TrackedPoint {
  const cornerPin = readCornerQuad(point.cornerPin);
  const { xPercent, yPercent, scale, rotationDegrees, confidence } = point;
  return cornerPin ? { xPercent, yPercent, scale, rotationDegrees, confidence, cornerPin } : { xPercent, yPercent, scale, rotationDegrees, confidence };
}

/**
 * The tracked point at a frame offset: linear between the points around it (rotation the short way
 * round, corner pins corner by corner), held at the first and last point; nothing without points.
 * Between a point with a corner pin and one without, the pin that exists is held.
 */
export function trackedPointAt(points: readonly TrackingPoint[], frameOffset: number): TrackedPoint | undefined {
  return valueAtOffset(points, frameOffset, pointValues, (from, to, t) => {
    const mix = (a: number, b: number): number => a + (b - a) * t;
    const cornerPin = from.cornerPin && to.cornerPin ? interpolateQuad(from.cornerPin, to.cornerPin, t) : (from.cornerPin ?? to.cornerPin);
    const point: TrackedPoint = {
      xPercent: mix(from.xPercent, to.xPercent),
      yPercent: mix(from.yPercent, to.yPercent),
      scale: mix(from.scale, to.scale),
      rotationDegrees: from.rotationDegrees + shortTurn(from.rotationDegrees, to.rotationDegrees) * t,
      confidence: mix(from.confidence, to.confidence),
    };
    return cornerPin ? { ...point, cornerPin } : point;
  });
}
