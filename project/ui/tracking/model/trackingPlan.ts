// Planning a pixel tracking run and folding its answer into stored samples: the stretches a run
// covers from a frame (forward, backward, one step), their source frames, stops at scene cuts,
// rebasing samples onto another region, merging a run over the samples it replaces, and the region
// and corner pin at a frame. Pure functions over clip frame offsets.
import { clamp, isFiniteNumber } from '../../model/records.ts';
import { normalizeTrackingRegion, normalizeTrackingSamples, type TrackingPoint, type TrackingRegion } from '../../model/textTracking.ts';
import { CORNER_NAMES, readCornerQuad, trackedPointAt, type CornerQuad } from './trackedPath.ts';

export type TrackingDirection = 'forward' | 'backward';
/** The five ways a run starts from the current frame, in the order of the panel's buttons. */
export const TRACKING_MODES = ['backwardFrame', 'bidirectional', 'forwardFrame', 'backward', 'forward'] as const;
export type TrackingMode = (typeof TRACKING_MODES)[number];

export interface TrackingSegment {
  readonly direction: TrackingDirection;
  readonly startFrameOffset: number;
  readonly endFrameOffset: number;
}

/** What a run follows inside the target's picture. Perspective excludes the other three. */
export interface TrackingDomains {
  readonly position: boolean;
  readonly scale: boolean;
  readonly rotation: boolean;
  readonly perspective: boolean;
}

/** The source stretch of the clip being tracked. */
export interface TrackingSource {
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly sourceFps: number;
  readonly timelineDurationFrames: number;
}

/** Where a run stopped before the end of its stretch: a change of shot, or the end of the clip. */
export interface TrackingStop {
  readonly frameOffset: number;
  readonly reason: 'scene' | 'edit';
}
export interface TrackingCuts {
  readonly forward?: TrackingStop;
  readonly backward?: TrackingStop;
}

/** A frame offset inside a clip of `duration` frames. */
export function clampClipFrame(frame: number, duration: number): number {
  return clamp(Math.round(frame), 0, Math.max(0, Math.round(duration) - 1));
}

/** The stretches a run in `mode` covers from `frame` of a clip of `duration` frames. */
export function planTrackingSegments(mode: TrackingMode, frame: number, duration: number): TrackingSegment[] {
  const r = clampClipFrame(frame, duration);
  const last = Math.max(0, Math.round(duration) - 1);
  const forward = (start: number, end: number): TrackingSegment => ({ direction: 'forward', startFrameOffset: start, endFrameOffset: end });
  const backward = (start: number, end: number): TrackingSegment => ({ direction: 'backward', startFrameOffset: start, endFrameOffset: end });
  switch (mode) {
    case 'backwardFrame':
      return r <= 0 ? [] : [backward(r - 1, r)];
    case 'forwardFrame':
      return r >= last ? [] : [forward(r, r + 1)];
    case 'backward':
      return [backward(0, r)];
    case 'forward':
      return [forward(r, last)];
    case 'bidirectional':
      return [forward(r, last), backward(0, r)];
  }
}

/** A range of offsets inside the clip: the whole clip without one, else rounded and clamped, end ≥ start. */
export function clampOwnerRange(
  range: { readonly startFrameOffset: number; readonly endFrameOffset: number } | undefined,
  duration: number,
): { startFrameOffset: number; endFrameOffset: number } {
  const last = Math.max(0, Math.round(duration) - 1);
  if (!range) return { startFrameOffset: 0, endFrameOffset: last };
  const start = clamp(Math.round(range.startFrameOffset), 0, last);
  return { startFrameOffset: start, endFrameOffset: clamp(Math.round(range.endFrameOffset), start, last) };
}

/** Each segment cut to the range; a segment left without two frames is dropped. */
export function intersectSegments(
  segments: readonly TrackingSegment[],
  range: { readonly startFrameOffset: number; readonly endFrameOffset: number },
): TrackingSegment[] {
  return segments
    .map((segment) => ({
      ...segment,
      startFrameOffset: Math.max(segment.startFrameOffset, range.startFrameOffset),
      endFrameOffset: Math.min(segment.endFrameOffset, range.endFrameOffset),
    }))
    .filter((segment) => segment.endFrameOffset > segment.startFrameOffset);
}

/**
 * Segments stopped at the first cut they meet: a forward segment ends before the first cut c with
 * start < c ≤ end; a backward one starts at the last such cut. The first cuts met either way are
 * reported.
 */
export function splitSegmentsAtCuts(
  segments: readonly TrackingSegment[],
  cutFrames: readonly number[],
): { segments: TrackingSegment[]; forwardCut?: number; backwardCut?: number } {
  const cuts = [...new Set(cutFrames.filter(isFiniteNumber).map(Math.round))].sort((a, b) => a - b);
  const kept: TrackingSegment[] = [];
  let forwardCut: number | undefined;
  let backwardCut: number | undefined;
  for (const segment of segments) {
    const inside = cuts.filter((cut) => cut > segment.startFrameOffset && cut <= segment.endFrameOffset);
    if (inside.length === 0) {
      kept.push(segment);
    } else if (segment.direction === 'forward') {
      const cut = inside[0];
      forwardCut ??= cut;
      if (cut - 1 > segment.startFrameOffset) kept.push({ ...segment, endFrameOffset: cut - 1 });
    } else {
      const cut = inside[inside.length - 1];
      backwardCut ??= cut;
      if (segment.endFrameOffset > cut) kept.push({ ...segment, startFrameOffset: cut });
    }
  }
  return { segments: kept, ...(forwardCut === undefined ? {} : { forwardCut }), ...(backwardCut === undefined ? {} : { backwardCut }) };
}

/** The source frame shown at a clip frame offset. */
export function sourceFrameAt(target: TrackingSource, offset: number): number {
  const duration = Math.max(1, target.timelineDurationFrames);
  return target.sourceInFrame + (Math.max(0, target.sourceOutFrame - target.sourceInFrame) * clampClipFrame(offset, duration)) / duration;
}

/** The source frames a segment covers, its last clip frame included. */
export function segmentSourceRange(target: TrackingSource, segment: TrackingSegment): { sourceInFrame: number; sourceOutFrame: number } {
  const step = Math.max(0.001, target.sourceOutFrame - target.sourceInFrame) / Math.max(1, target.timelineDurationFrames);
  const sourceInFrame = sourceFrameAt(target, segment.startFrameOffset);
  return { sourceInFrame, sourceOutFrame: Math.min(target.sourceOutFrame, Math.max(sourceInFrame + 0.001, sourceFrameAt(target, segment.endFrameOffset) + step)) };
}

export function sourceSecondsAtOffset(target: TrackingSource, offset: number): number {
  return sourceFrameAt(target, offset) / Math.max(0.001, target.sourceFps);
}

/** The clip frame offset (fractional) at which a source time is shown. */
export function timelineOffsetAtSeconds(target: TrackingSource, seconds: number): number {
  const span = Math.max(0.001, target.sourceOutFrame - target.sourceInFrame);
  return ((seconds * Math.max(0.001, target.sourceFps) - target.sourceInFrame) / span) * Math.max(1, target.timelineDurationFrames);
}

/** The bounding box of a corner pin as a region. */
export function cornerPinBounds(pin: CornerQuad): TrackingRegion {
  const xs = CORNER_NAMES.map((name) => pin[name].xPercent);
  const ys = CORNER_NAMES.map((name) => pin[name].yPercent);
  const left = Math.min(...xs);
  const top = Math.min(...ys);
  const right = Math.max(...xs);
  const bottom = Math.max(...ys);
  return { centerXPercent: (left + right) / 2, centerYPercent: (top + bottom) / 2, widthPercent: right - left, heightPercent: bottom - top };
}

/** The tracked region at a frame: the pin's bounds, else the base region moved and scaled by the sample. */
export function regionAtFrame(region: TrackingRegion, samples: readonly TrackingPoint[], frame: number): TrackingRegion {
  const sample = trackedPointAt(samples, frame);
  if (sample?.cornerPin) return normalizeTrackingRegion(cornerPinBounds(sample.cornerPin));
  if (!sample) return normalizeTrackingRegion(region);
  return normalizeTrackingRegion({
    centerXPercent: region.centerXPercent + sample.xPercent,
    centerYPercent: region.centerYPercent + sample.yPercent,
    widthPercent: region.widthPercent * sample.scale,
    heightPercent: region.heightPercent * sample.scale,
  });
}

/**
 * Samples measured against `from` restated against `to`: each keeps its place on the picture (its
 * offset grows by the difference of the centres, its scale by the ratio of the sizes), and turns by
 * `rotation` more.
 */
export function rebaseTrackingSamples(samples: readonly TrackingPoint[], from: TrackingRegion, to: TrackingRegion, rotation = 0): readonly TrackingPoint[] {
  const ratio = Math.sqrt((from.widthPercent / Math.max(0.001, to.widthPercent)) * (from.heightPercent / Math.max(0.001, to.heightPercent)));
  return normalizeTrackingSamples(
    samples.map((sample) => ({
      ...sample,
      xPercent: sample.xPercent + from.centerXPercent - to.centerXPercent,
      yPercent: sample.yPercent + from.centerYPercent - to.centerYPercent,
      scale: sample.scale * ratio,
      rotationDegrees: sample.rotationDegrees + rotation,
    })),
  );
}

/**
 * A run's samples folded into the stored ones over [frameA, frameB]: stored samples outside keep,
 * those inside give way; each new sample takes the followed fields from itself and the others from
 * the stored track at its frame.
 */
export function mergeTrackingRun(
  existing: readonly TrackingPoint[],
  incoming: readonly TrackingPoint[],
  frameA: number,
  frameB: number,
  apply: TrackingDomains = { position: true, scale: true, rotation: true, perspective: false },
): readonly TrackingPoint[] {
  const low = Math.min(frameA, frameB);
  const high = Math.max(frameA, frameB);
  const kept = existing.filter((sample) => sample.frameOffset < low || sample.frameOffset > high);
  const merged = incoming.map((sample): TrackingPoint => {
    const stored = trackedPointAt(existing, sample.frameOffset);
    const cornerPin = apply.perspective ? readCornerQuad(sample.cornerPin) : stored?.cornerPin;
    const next: TrackingPoint = {
      frameOffset: sample.frameOffset,
      xPercent: apply.position ? sample.xPercent : (stored?.xPercent ?? 0),
      yPercent: apply.position ? sample.yPercent : (stored?.yPercent ?? 0),
      scale: apply.scale ? sample.scale : (stored?.scale ?? 1),
      rotationDegrees: apply.rotation ? sample.rotationDegrees : (stored?.rotationDegrees ?? 0),
      confidence: sample.confidence,
    };
    return cornerPin ? { ...next, cornerPin } : next;
  });
  return normalizeTrackingSamples([...kept, ...merged]);
}

const cssNumber = (value: number): string => (Math.abs(value) < 1e-12 ? '0' : String(Math.round(value * 1e12) / 1e12));

/**
 * The plane projection (h1..h8, the ninth fixed at 1) that maps the source quad onto the destination
 * quad, both in percent of a width × height box and solved in its pixels; nothing when a pivot of
 * the elimination is below 1e-10.
 */
export function solveHomography(source: CornerQuad, destination: CornerQuad, width: number, height: number): number[] | undefined {
  const rows: number[][] = [];
  for (const name of CORNER_NAMES) {
    const x = (source[name].xPercent / 100) * width;
    const y = (source[name].yPercent / 100) * height;
    const u = (destination[name].xPercent / 100) * width;
    const v = (destination[name].yPercent / 100) * height;
    rows.push([x, y, 1, 0, 0, 0, -u * x, -u * y, u], [0, 0, 0, x, y, 1, -v * x, -v * y, v]);
  }
  for (let k = 0; k < 8; k += 1) {
    let pivot = k;
    for (let r = k + 1; r < 8; r += 1) if (Math.abs(rows[r][k]) > Math.abs(rows[pivot][k])) pivot = r;
    if (!(Math.abs(rows[pivot][k]) >= 1e-10)) return undefined;
    [rows[k], rows[pivot]] = [rows[pivot], rows[k]];
    const divisor = rows[k][k];
    for (let c = k; c < 9; c += 1) rows[k][c] /= divisor;
    for (let r = 0; r < 8; r += 1) {
      if (r === k || rows[r][k] === 0) continue;
      const factor = rows[r][k];
      for (let c = k; c < 9; c += 1) rows[r][c] -= factor * rows[k][c];
    }
  }
  return rows.map((row) => row[8]);
}

/**
 * The CSS matrix3d that maps a plane from the source quad to the destination quad (percent of a
 * width × height box, origin at its top-left), or nothing when no such projection exists.
 */
export function perspectiveMatrixCss(
  transform: { readonly source: CornerQuad; readonly destination: CornerQuad } | undefined,
  width: number,
  height: number,
): string | undefined {
  if (!transform || !(width > 0) || !(height > 0)) return undefined;
  const solved = solveHomography(transform.source, transform.destination, width, height);
  if (!solved) return undefined;
  const [a, b, c, d, e, f, g, h] = solved;
  const values = [a, d, 0, g, b, e, 0, h, 0, 0, 1, 0, c, f, 0, 1];
  if (!values.every(Number.isFinite)) return undefined;
  // A projection that folds the plane onto a line (three corners on one line) draws nothing.
  const determinant = a * (e - f * h) - b * (d - f * g) + c * (d * h - e * g);
  if (!(Math.abs(determinant) > 1e-9)) return undefined;
  return `matrix3d(${values.map(cssNumber).join(', ')})`;
}
