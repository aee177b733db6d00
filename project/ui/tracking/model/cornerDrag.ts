// Dragging one corner of the perspective pin: the pointer's place in percent of the overlay, and
// the quad with that corner moved there.
import type { CornerName, CornerQuad } from './trackedPath.ts';

/** How far outside the picture a corner may be dragged, in percent of the overlay. */
export const CORNER_DRAG_MIN = -100;
export const CORNER_DRAG_MAX = 200;

/** Corner names as the overlay shows them. */
export const CORNER_LABELS: { readonly [C in CornerName]: string } = { topLeft: '左上', topRight: '右上', bottomRight: '右下', bottomLeft: '左下' };

const clamp = (value: number): number => Math.min(CORNER_DRAG_MAX, Math.max(CORNER_DRAG_MIN, value));

/** A pointer position in percent of a box on screen; a box without size counts as 1 pixel. */
export function pointerPercent(box: { readonly left: number; readonly top: number; readonly width: number; readonly height: number }, clientX: number, clientY: number) {
  return { xPercent: ((clientX - box.left) / (box.width || 1)) * 100, yPercent: ((clientY - box.top) / (box.height || 1)) * 100 };
}

/** The quad with one corner at the pointer, kept within the drag limits. */
export function moveCorner(quad: CornerQuad, corner: CornerName, pointer: { readonly xPercent: number; readonly yPercent: number }): CornerQuad {
  return { ...quad, [corner]: { xPercent: clamp(pointer.xPercent), yPercent: clamp(pointer.yPercent) } };
}
