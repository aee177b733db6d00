// A title following a tracked target clip: the stored tracking record and its corrections.
import { clamp, clampedNumber, isRecord, nonNegativeFrame, reuseList, reuseRecord, type JsonRecord } from './records.ts';

export interface TrackingRegion {
  readonly centerXPercent: number;
  readonly centerYPercent: number;
  readonly widthPercent: number;
  readonly heightPercent: number;
}

export interface TrackingPoint {
  readonly frameOffset: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly scale: number;
  readonly rotationDegrees: number;
  readonly cornerPin?: unknown;
  readonly confidence: number;
  readonly [key: string]: unknown;
}

export interface TrackingCorrection {
  readonly frameOffset: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly scale: number;
  readonly rotationDegrees: number;
  readonly cornerPinOffset?: unknown;
  readonly [key: string]: unknown;
}

export interface TextTracking {
  readonly targetClipId: string;
  readonly enabled: boolean;
  readonly mode: 'pixel' | 'transform';
  readonly followPerspective: boolean;
  readonly followPosition: boolean;
  readonly followScale: boolean;
  readonly followRotation: boolean;
  readonly influence: number;
  readonly offsetX: number;
  readonly offsetY: number;
  readonly region: TrackingRegion;
  readonly points: readonly TrackingPoint[];
  readonly corrections: readonly TrackingCorrection[];
  readonly [key: string]: unknown;
}

function normalizeRegion(stored: unknown): TrackingRegion {
  const region = isRecord(stored) ? stored : {};
  const widthPercent = clampedNumber(region.widthPercent, 4, 80, 24);
  const heightPercent = clampedNumber(region.heightPercent, 4, 80, 24);
  const centerXPercent = clamp(clampedNumber(region.centerXPercent, 0, 100, 50), widthPercent / 2, 100 - widthPercent / 2);
  const centerYPercent = clamp(clampedNumber(region.centerYPercent, 0, 100, 50), heightPercent / 2, 100 - heightPercent / 2);
  return reuseRecord(stored, { centerXPercent, centerYPercent, widthPercent, heightPercent });
}

function normalizePoint(stored: JsonRecord): TrackingPoint {
  const normal: Record<string, unknown> = {
    ...stored,
    frameOffset: nonNegativeFrame(stored.frameOffset, 0),
    xPercent: clampedNumber(stored.xPercent, -200, 200, 0),
    yPercent: clampedNumber(stored.yPercent, -200, 200, 0),
    scale: clampedNumber(stored.scale, 0.1, 10, 1),
    rotationDegrees: clampedNumber(stored.rotationDegrees, -1080, 1080, 0),
    confidence: clampedNumber(stored.confidence, 0, 1, 0),
  };
  if (stored.cornerPin === undefined) delete normal.cornerPin;
  return reuseRecord(stored, normal as TrackingPoint);
}

function normalizeCorrection(stored: JsonRecord): TrackingCorrection {
  const normal: Record<string, unknown> = {
    ...stored,
    frameOffset: nonNegativeFrame(stored.frameOffset, 0),
    xPercent: clampedNumber(stored.xPercent, -100, 100, 0),
    yPercent: clampedNumber(stored.yPercent, -100, 100, 0),
    scale: clampedNumber(stored.scale, 0.1, 10, 1),
    rotationDegrees: clampedNumber(stored.rotationDegrees, -1080, 1080, 0),
  };
  if (stored.cornerPinOffset === undefined) delete normal.cornerPinOffset;
  return reuseRecord(stored, normal as TrackingCorrection);
}

/** One entry per frame offset, sorted; `wins(existing, candidate)` decides a tie on one offset. */
function onePerFrame<T extends { readonly frameOffset: number }>(entries: readonly T[], wins: (existing: T, candidate: T) => boolean): T[] {
  const byFrame = new Map<number, T>();
  for (const entry of entries) {
    const existing = byFrame.get(entry.frameOffset);
    if (existing === undefined || wins(existing, entry)) byFrame.set(entry.frameOffset, entry);
  }
  return [...byFrame.values()].sort((a, b) => a.frameOffset - b.frameOffset);
}

/** A tracked box kept inside the frame: width and height 4..80 (24), the centre so the box fits (50). */
export function normalizeTrackingRegion(stored: unknown): TrackingRegion {
  return normalizeRegion(stored);
}

/** Stored samples within their limits, one per frame offset (the later wins on equal confidence), sorted. */
export function normalizeTrackingSamples(stored: unknown): readonly TrackingPoint[] {
  const points = (Array.isArray(stored) ? stored : []).filter(isRecord).map(normalizePoint);
  return onePerFrame(points, (existing, candidate) => candidate.confidence >= existing.confidence);
}

export function normalizeTextTracking(stored: unknown): TextTracking {
  const tracking = isRecord(stored) ? stored : {};
  const targetClipId = typeof tracking.targetClipId === 'string' ? tracking.targetClipId.trim() : '';
  const followPerspective = tracking.followPerspective === true;
  const points = normalizeTrackingSamples(tracking.points);
  const corrections = onePerFrame((Array.isArray(tracking.corrections) ? tracking.corrections : []).filter(isRecord).map(normalizeCorrection), () => true);
  const normal: TextTracking = {
    ...tracking,
    targetClipId,
    enabled: tracking.enabled === true && targetClipId !== '',
    mode: tracking.mode === 'pixel' ? 'pixel' : 'transform',
    followPerspective,
    followPosition: !followPerspective && tracking.followPosition !== false,
    followScale: !followPerspective && tracking.followScale === true,
    followRotation: !followPerspective && tracking.followRotation === true,
    influence: clampedNumber(tracking.influence, 0, 1, 1),
    offsetX: clampedNumber(tracking.offsetX, -100, 100, 0),
    offsetY: clampedNumber(tracking.offsetY, -100, 100, 0),
    region: normalizeRegion(tracking.region),
    points: reuseList(tracking.points, points),
    corrections: reuseList(tracking.corrections, corrections),
  };
  return reuseRecord(stored, normal);
}

/** The correction values that apply at one frame offset. */
export interface CorrectionValues {
  readonly xPercent: number;
  readonly yPercent: number;
  readonly scale: number;
  readonly rotationDegrees: number;
}

const NO_CORRECTION: CorrectionValues = { xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0 };

function correctionValues(correction: TrackingCorrection): CorrectionValues {
  const { xPercent, yPercent, scale, rotationDegrees } = correction;
  return { xPercent, yPercent, scale, rotationDegrees };
}

/** The turn from one angle to another the short way round, in −180..180 degrees. */
export function shortTurn(from: number, to: number): number {
  const turn = (((to - from) % 360) + 540) % 360;
  return turn - 180;
}

/**
 * The value of a list keyed by frame offset at any offset: the blend of the two entries around it,
 * the first entry's value before it and the last one's after it; nothing for an empty list.
 */
export function valueAtOffset<E extends { readonly frameOffset: number }, V>(
  entries: readonly E[],
  frameOffset: number,
  valueOf: (entry: E) => V,
  blend: (from: V, to: V, t: number) => V,
): V | undefined {
  if (entries.length === 0) return undefined;
  const sorted = [...entries].sort((a, b) => a.frameOffset - b.frameOffset);
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  if (frameOffset <= first.frameOffset) return valueOf(first);
  if (frameOffset >= last.frameOffset) return valueOf(last);
  let index = 0;
  while (sorted[index + 1].frameOffset < frameOffset) index += 1;
  const from = sorted[index];
  const to = sorted[index + 1];
  if (to.frameOffset === frameOffset) return valueOf(to);
  return blend(valueOf(from), valueOf(to), (frameOffset - from.frameOffset) / (to.frameOffset - from.frameOffset));
}

/**
 * The hand correction at a frame offset: linear between the corrections around it (rotation the
 * short way round), the first one before it and the last one after it, none without corrections.
 */
export function trackingCorrectionAt(corrections: readonly TrackingCorrection[], frameOffset: number): CorrectionValues {
  return (
    valueAtOffset(corrections, frameOffset, correctionValues, (from, to, t) => ({
      xPercent: from.xPercent + (to.xPercent - from.xPercent) * t,
      yPercent: from.yPercent + (to.yPercent - from.yPercent) * t,
      scale: from.scale + (to.scale - from.scale) * t,
      rotationDegrees: from.rotationDegrees + shortTurn(from.rotationDegrees, to.rotationDegrees) * t,
    })) ?? NO_CORRECTION
  );
}
