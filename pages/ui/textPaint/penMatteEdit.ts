// Edits of a pen matte's path on the preview: points added on the empty background of an open path,
// points and tangent handles dragged (positions kept in 0..100 % of the text box), the path closed by
// releasing on its first point, and a point's curve handles toggled.
import type { TextMattePathPoint } from '../../../project/ui/model/text/mediaFill.ts';

/** Tangents added to a corner point, in percent of the box. */
export const DEFAULT_TANGENT = 8;

const clampPercent = (value: number) => Math.min(100, Math.max(0, Number.isFinite(value) ? value : 0));

/** Symmetric handles of length `t` on a point. */
export function addTangents(point: TextMattePathPoint, t = DEFAULT_TANGENT): TextMattePathPoint {
  return { ...point, inTangent: { xPercent: -t, yPercent: 0 }, outTangent: { xPercent: t, yPercent: 0 } };
}

export function removeTangents(point: TextMattePathPoint): TextMattePathPoint {
  const { inTangent: _in, outTangent: _out, ...corner } = point;
  return corner;
}

export function hasTangents(point: TextMattePathPoint): boolean {
  return point.inTangent !== undefined || point.outTangent !== undefined;
}

/** The first free id "pen_<n>", n counting up from the number of points + 1. */
export function nextPenPointId(points: readonly TextMattePathPoint[]): string {
  const taken = new Set(points.map((point) => point.id));
  let n = points.length + 1;
  while (taken.has(`pen_${n}`)) n += 1;
  return `pen_${n}`;
}

/** The path with a new point at (x, y). */
export function addPenPoint(points: readonly TextMattePathPoint[], x: number, y: number): readonly TextMattePathPoint[] {
  return [...points, { id: nextPenPointId(points), xPercent: clampPercent(x), yPercent: clampPercent(y) }];
}

/** The path with a point moved to (x, y). */
export function movePenPoint(points: readonly TextMattePathPoint[], id: string, x: number, y: number): readonly TextMattePathPoint[] {
  return points.map((point) => (point.id === id ? { ...point, xPercent: clampPercent(x), yPercent: clampPercent(y) } : point));
}

/** The path with a point's handle set so it ends at (x, y). */
export function movePenHandle(points: readonly TextMattePathPoint[], id: string, handle: 'in' | 'out', x: number, y: number): readonly TextMattePathPoint[] {
  return points.map((point) => {
    if (point.id !== id) return point;
    const tangent = { xPercent: clampPercent(x) - point.xPercent, yPercent: clampPercent(y) - point.yPercent };
    return handle === 'in' ? { ...point, inTangent: tangent } : { ...point, outTangent: tangent };
  });
}

/** The path with a point's handles added (a corner) or removed (a curve). */
export function togglePenTangents(points: readonly TextMattePathPoint[], id: string): readonly TextMattePathPoint[] {
  return points.map((point) => (point.id !== id ? point : hasTangents(point) ? removeTangents(point) : addTangents(point)));
}

/** Whether releasing on a point closes the path: its first point, not moved, an open path of 3 or more. */
export function closesPath(points: readonly TextMattePathPoint[], closed: boolean, id: string, moved: boolean): boolean {
  return !closed && !moved && points.length >= 3 && points[0]?.id === id;
}
