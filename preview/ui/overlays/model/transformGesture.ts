// The transform box's gesture arithmetic in design pixels of the project canvas: moving with
// magnetic snapping onto the canvas edges, thirds and centre; resizing by the distance from the box
// centre; rotating with the 90° pull and Shift's 15° steps. No React: the overlay feeds pointer
// positions in and gets transform patches out.
import { TRANSFORM_LIMITS, type ClipTransform } from '../../../../project/ui/model/clipTransform.ts';

import type { Box, CanvasSize } from '../../../../project/ui/model/canvas.ts';

export type { Box, CanvasSize };

export interface Point {
  readonly x: number;
  readonly y: number;
}

export type TransformGestureMode = 'move' | 'resize' | 'rotate';

/** The transform properties a gesture writes. */
export interface TransformPatch {
  readonly xPercent?: number;
  readonly yPercent?: number;
  readonly scale?: number;
  readonly rotation?: number;
}

/** A snap line: vertical lines sit at an x, horizontal ones at a y, both in percent of the canvas. */
export interface SnapLine {
  readonly axis: 'vertical' | 'horizontal';
  readonly percent: number;
}

/** Where a moved box may land: the canvas edges, thirds and centre, in percent. */
export const SNAP_TARGETS_PERCENT: readonly number[] = [0, 33.3333, 50, 66.6666, 100];
/** How near (design pixels) a box edge or centre must come to a target to snap onto it. */
export const SNAP_DISTANCE = 14;
/** Pointer travel (screen pixels) below which a press is not yet a drag. */
export const DRAG_THRESHOLD = 3;
export const MIN_SCALE = TRANSFORM_LIMITS.scale.min;
export const MAX_SCALE = TRANSFORM_LIMITS.scale.max;
/** The shortest press distance a resize measures against, so a press at the centre cannot explode. */
export const MIN_RESIZE_RADIUS = 4;
const RIGHT_ANGLE_PULL = 3;
const SHIFT_STEP = 15;

export function boxCenter(box: Box): Point {
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** The snap of one axis: the shift to apply and the target it lands on, or nothing. */
function snapAxis(start: number, size: number, canvas: number): { shift: number; percent: number } | undefined {
  let best: { shift: number; percent: number } | undefined;
  const candidates = [start, start + size / 2, start + size];
  for (const percent of SNAP_TARGETS_PERCENT) {
    const target = (percent / 100) * canvas;
    for (const candidate of candidates) {
      const shift = target - candidate;
      if (Math.abs(shift) < SNAP_DISTANCE && (best === undefined || Math.abs(shift) < Math.abs(best.shift))) best = { shift, percent };
    }
  }
  return best;
}

/**
 * Snaps a box that has been moved: on each axis the nearest pair of (box edge or centre, target)
 * closer than the snap distance moves the box onto the target. Answers the shift and its lines.
 */
export function snapBox(box: Box, canvas: CanvasSize): { dx: number; dy: number; lines: readonly SnapLine[] } {
  const x = snapAxis(box.x, box.width, canvas.width);
  const y = snapAxis(box.y, box.height, canvas.height);
  const lines: SnapLine[] = [];
  if (x) lines.push({ axis: 'vertical', percent: x.percent });
  if (y) lines.push({ axis: 'horizontal', percent: y.percent });
  return { dx: x?.shift ?? 0, dy: y?.shift ?? 0, lines };
}

/** The scale after a corner drag: the start scale times the ratio of centre distances, clamped. */
export function resizedScale(startScale: number, center: Point, press: Point, now: Point): number {
  const pressDistance = Math.max(MIN_RESIZE_RADIUS, Math.hypot(press.x - center.x, press.y - center.y));
  const nowDistance = Math.hypot(now.x - center.x, now.y - center.y);
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, startScale * (nowDistance / pressDistance)));
}

/** An angle in −180..180. */
export function normalizeAngle(degrees: number): number {
  let angle = degrees % 360;
  if (angle > 180) angle -= 360;
  if (angle <= -180) angle += 360;
  return angle;
}

/**
 * The rotation for an angle the pointer swept: with Shift the nearest multiple of 15°, otherwise
 * pulled onto the nearest right angle within 3°; normalised and taken to one decimal.
 */
export function snappedRotation(degrees: number, shift: boolean): number {
  let angle = degrees;
  if (shift) {
    angle = Math.round(angle / SHIFT_STEP) * SHIFT_STEP;
  } else {
    const right = Math.round(angle / 90) * 90;
    if (Math.abs(angle - right) <= RIGHT_ANGLE_PULL) angle = right;
  }
  const result = Math.round(normalizeAngle(angle) * 10) / 10;
  return Object.is(result, -0) ? 0 : result;
}

/** The angle (degrees, clockwise on screen) swept from `from` to `to` around `center`. */
export function sweptAngle(center: Point, from: Point, to: Point): number {
  const a = Math.atan2(from.y - center.y, from.x - center.x);
  const b = Math.atan2(to.y - center.y, to.x - center.x);
  return normalizeAngle(((b - a) * 180) / Math.PI);
}

/** What a gesture remembers from its press. */
export interface GestureStart {
  readonly mode: TransformGestureMode;
  readonly pointer: Point;
  readonly box: Box;
  readonly transform: ClipTransform;
}

export interface GestureOptions {
  readonly canvas: CanvasSize;
  /** Magnetic snapping on (the editor's setting, with guides shown or object adjustment on). */
  readonly snap: boolean;
  readonly shift: boolean;
}

export interface GestureResult {
  readonly patch: TransformPatch;
  readonly lines: readonly SnapLine[];
}

const round4 = (value: number): number => Math.round(value * 10000) / 10000;

/** The patch a gesture makes with the pointer at `pointer` (design pixels). */
export function gesturePatch(start: GestureStart, pointer: Point, options: GestureOptions): GestureResult {
  const center = boxCenter(start.box);
  if (start.mode === 'resize') {
    return { patch: { scale: round4(resizedScale(start.transform.scale, center, start.pointer, pointer)) }, lines: [] };
  }
  if (start.mode === 'rotate') {
    const swept = sweptAngle(center, start.pointer, pointer);
    return { patch: { rotation: snappedRotation(start.transform.rotation + swept, options.shift) }, lines: [] };
  }
  let dx = pointer.x - start.pointer.x;
  let dy = pointer.y - start.pointer.y;
  let lines: readonly SnapLine[] = [];
  if (options.snap && !options.shift) {
    const snapped = snapBox({ ...start.box, x: start.box.x + dx, y: start.box.y + dy }, options.canvas);
    dx += snapped.dx;
    dy += snapped.dy;
    lines = snapped.lines;
  }
  return {
    patch: {
      xPercent: round4(start.transform.xPercent + (dx / options.canvas.width) * 100),
      yPercent: round4(start.transform.yPercent + (dy / options.canvas.height) * 100),
    },
    lines,
  };
}
