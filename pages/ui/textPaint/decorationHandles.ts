// Editing a decoration on the preview: the handles drawn over it (start, end, bend, move and the
// rotation handle with its guide) and what dragging each of them does to the decoration.
import type { TextDecoration } from '../../../project/ui/model/text/callout.ts';
import { fixed } from './hash.ts';
import { el, type PaintChild, type PaintElement } from './markup.ts';
import { anchorToCanvas, canvasToAnchor, decorationPaths, decorationPivot, rotateAbout, type DecorationContext, type Point } from './decorations.ts';

export type HandleKind = 'start' | 'end' | 'bend' | 'move' | 'rotate';

export const HANDLE_LABELS: Readonly<Record<HandleKind, string>> = {
  start: '拖曳裝飾起點',
  end: '拖曳裝飾終點',
  bend: '拖曳彎曲點',
  move: '拖曳整個裝飾',
  rotate: '拖曳裝飾旋轉（Shift 每15度；雙擊歸零）',
};
export const ROTATE_TOOLTIP = '拖曳旋轉；Shift 每15度；雙擊歸零';

export interface HandlePlace {
  readonly kind: HandleKind;
  readonly x: number;
  readonly y: number;
}

export interface HandleLayout {
  readonly unit: number;
  readonly pivot: Point;
  readonly handles: readonly HandlePlace[];
  /** Endpoints as drawn (rotated), joined by the endpoint guide. */
  readonly a: Point;
  readonly b: Point;
}

function keepInside(p: Point, ctx: DecorationContext, inset: number): Point {
  return { x: Math.min(ctx.canvas.width - inset, Math.max(inset, p.x)), y: Math.min(ctx.canvas.height - inset, Math.max(inset, p.y)) };
}

/** Where every handle of a decoration sits on the canvas. */
export function decorationHandleLayout(decoration: TextDecoration, ctx: DecorationContext): HandleLayout {
  const unit = ctx.canvas.width / 110;
  const { a, b, control } = decorationPaths(decoration, ctx);
  const pivot = decorationPivot(decoration, a, b);
  const turn = (p: Point) => rotateAbout(p, pivot, decoration.rotation);
  const ra = turn(a);
  const rb = turn(b);
  const inset = 1.5 * unit;
  const reach = Math.max(7 * unit, Math.hypot(b.x - a.x, b.y - a.y) / 2 + 3 * unit);
  const handles: HandlePlace[] = [
    { kind: 'rotate', ...keepInside(turn({ x: pivot.x, y: pivot.y - reach }), ctx, inset) },
    { kind: 'start', ...keepInside(ra, ctx, inset) },
  ];
  if (decoration.kind !== 'speaker') handles.push({ kind: 'end', ...keepInside(rb, ctx, inset) });
  if (decoration.kind === 'arrow' || decoration.kind === 'underline') handles.push({ kind: 'bend', ...keepInside(turn(control), ctx, inset) });
  const moveBase = decoration.kind === 'speaker' ? a : { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  handles.push({ kind: 'move', ...keepInside(turn({ x: moveBase.x, y: moveBase.y - 3 * unit }), ctx, inset) });
  return { unit, pivot, handles, a: ra, b: rb };
}

const n = (value: number) => fixed(value, 3);

/** The handles as an SVG over the canvas; each handle carries `data-handle` with its kind. */
export function DecorationHandles(decoration: TextDecoration, ctx: DecorationContext): PaintElement {
  const layout = decorationHandleLayout(decoration, ctx);
  const u = layout.unit;
  const rotate = layout.handles.find((handle) => handle.kind === 'rotate')!;
  const children: PaintChild[] = [
    el('line', {
      x1: n(layout.pivot.x),
      y1: n(layout.pivot.y),
      x2: n(rotate.x),
      y2: n(rotate.y),
      stroke: '#f398be',
      'stroke-width': n(u / 5),
      'stroke-dasharray': n(u / 2),
    }),
    el('line', { x1: n(layout.a.x), y1: n(layout.a.y), x2: n(layout.b.x), y2: n(layout.b.y), stroke: '#45d2b6', 'stroke-width': n(u / 5), 'stroke-dasharray': n(u) }),
    el('g', { 'data-handle': 'rotate', role: 'button', 'aria-label': HANDLE_LABELS.rotate, style: 'cursor: grab' }, [
      el('title', {}, [ROTATE_TOOLTIP]),
      el('circle', { cx: n(rotate.x), cy: n(rotate.y), r: n(1.3 * u), fill: '#542d43', stroke: '#f398be', 'stroke-width': n(u / 4) }),
      el('text', { x: n(rotate.x), y: n(rotate.y), 'font-size': n(1.8 * u), fill: '#fff3f8', 'text-anchor': 'middle', 'dominant-baseline': 'central' }, ['↻']),
    ]),
  ];
  for (const handle of layout.handles) {
    if (handle.kind === 'rotate') continue;
    children.push(
      el('circle', {
        'data-handle': handle.kind,
        role: 'button',
        'aria-label': HANDLE_LABELS[handle.kind],
        cx: n(handle.x),
        cy: n(handle.y),
        r: n(u),
        fill: handle.kind === 'move' ? '#FFE37A' : '#182128',
        stroke: '#45d2b6',
        'stroke-width': n(u / 4),
      }),
    );
  }
  return el('svg', { 'data-decoration-handles': decoration.id, viewBox: `0 0 ${ctx.canvas.width} ${ctx.canvas.height}`, width: '100%', height: '100%' }, children, {
    position: 'absolute',
    inset: 0,
    overflow: 'visible',
  });
}

/** Angle change about the pivot from one pointer position to the next, in degrees within −180..180. */
function turnBetween(pivot: Point, from: Point, to: Point): number {
  let delta = ((Math.atan2(to.y - pivot.y, to.x - pivot.x) - Math.atan2(from.y - pivot.y, from.x - pivot.x)) * 180) / Math.PI;
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  return delta;
}

/** The rotation after a drag: accumulated turn, wrapped to −180..180, 0.1° steps or 15° with Shift. */
export function rotationAfterDrag(startRotation: number, pivot: Point, pointerPath: readonly Point[], snap: boolean): number {
  let total = startRotation;
  for (let index = 1; index < pointerPath.length; index += 1) total += turnBetween(pivot, pointerPath[index - 1], pointerPath[index]);
  let wrapped = ((((total + 180) % 360) + 360) % 360) - 180;
  if (Object.is(wrapped, -0)) wrapped = 0;
  return snap ? Math.round(wrapped / 15) * 15 : Math.round(wrapped * 10) / 10;
}

/** Bend of a dragged control point: its signed distance from the chord's midpoint along the chord's normal. */
export function bendFromControl(a: Point, b: Point, control: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const span = Math.hypot(dx, dy);
  if (span === 0) return 0;
  const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  return ((control.x - mid.x) * -dy + (control.y - mid.y) * dx) / span;
}

/** The decoration after one handle was dragged to a canvas point (given as drawn, i.e. rotated). */
export function dragDecorationHandle(decoration: TextDecoration, kind: Exclude<HandleKind, 'rotate'>, from: Point, to: Point, ctx: DecorationContext): TextDecoration {
  const a = anchorToCanvas(decoration.start, ctx, decoration.followMotion);
  const b = anchorToCanvas(decoration.end, ctx, decoration.followMotion);
  const pivot = decorationPivot(decoration, a, b);
  const unturn = (p: Point) => rotateAbout(p, pivot, -decoration.rotation);
  const place = (endpoint: TextDecoration['start'], point: Point) => canvasToAnchor(endpoint, point, ctx, decoration.followMotion);
  if (kind === 'move') {
    const start = unturn(from);
    const end = unturn(to);
    const dx = end.x - start.x;
    const dy = end.y - start.y;
    return { ...decoration, start: place(decoration.start, { x: a.x + dx, y: a.y + dy }), end: place(decoration.end, { x: b.x + dx, y: b.y + dy }) };
  }
  if (kind === 'bend') return { ...decoration, bend: bendFromControl(a, b, unturn(to)) };
  return kind === 'start' ? { ...decoration, start: place(decoration.start, unturn(to)) } : { ...decoration, end: place(decoration.end, unturn(to)) };
}

/** A pointer position in canvas units, from the SVG's rectangle on screen. */
export function pointerToCanvas(
  clientX: number,
  clientY: number,
  rect: { left: number; top: number; width: number; height: number },
  canvas: { width: number; height: number },
): Point {
  return { x: ((clientX - rect.left) / Math.max(1, rect.width)) * canvas.width, y: ((clientY - rect.top) / Math.max(1, rect.height)) * canvas.height };
}
