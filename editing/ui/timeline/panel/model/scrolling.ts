// The timeline's own scroll bars, wheel scrolling and popup placement. Pure.

export const SCROLLBAR_THICKNESS = 10;
export const MIN_THUMB_LENGTH = 28;
export const WHEEL_LINE_PX = 16;
export const PAGE_FRACTION = 0.9;
export const POPUP_MARGIN = 8;
export const MIN_POPUP_HEIGHT = 80;

export interface ScrollbarGeometry {
  readonly visible: boolean;
  readonly offset: number;
  readonly size: number;
  /** Content pixels scrolled by one pixel of thumb travel. */
  readonly scrollPerPixel: number;
}

const HIDDEN: ScrollbarGeometry = { visible: false, offset: 0, size: 0, scrollPerPixel: 0 };

export function scrollbarGeometry(position: number, scrollSize: number, clientSize: number, trackLength: number): ScrollbarGeometry {
  const overflow = scrollSize - clientSize;
  if (overflow <= 0.5 || trackLength <= 0 || clientSize <= 0) return HIDDEN;
  const size = Math.min(trackLength, Math.max(MIN_THUMB_LENGTH, Math.round((clientSize / scrollSize) * trackLength)));
  const range = Math.max(1, trackLength - size);
  const offset = Math.round(Math.min(1, Math.max(0, position / overflow)) * range);
  return { visible: true, offset, size, scrollPerPixel: overflow / range };
}

export interface ScrollableElement {
  scrollLeft: number;
  scrollTop: number;
  readonly scrollWidth: number;
  readonly scrollHeight: number;
  readonly clientWidth: number;
  readonly clientHeight: number;
}

/** Moves the scroll position by rounded deltas inside the overflow; true when it moved ≥ ½ px. */
export function scrollBy(element: ScrollableElement, dx: number, dy: number): boolean {
  const maxLeft = Math.floor(Math.max(0, element.scrollWidth - element.clientWidth));
  const maxTop = Math.floor(Math.max(0, element.scrollHeight - element.clientHeight));
  const beforeLeft = element.scrollLeft;
  const beforeTop = element.scrollTop;
  element.scrollLeft = Math.min(maxLeft, Math.max(0, beforeLeft + Math.round(dx)));
  element.scrollTop = Math.min(maxTop, Math.max(0, beforeTop + Math.round(dy)));
  return Math.abs(element.scrollLeft - beforeLeft) >= 0.5 || Math.abs(element.scrollTop - beforeTop) >= 0.5;
}

export interface WheelAccumulator {
  take(dx: number, dy: number): { dx: number; dy: number };
  reset(): void;
}

/** Carries the fractions of wheel deltas until they make whole pixels. */
export function createWheelAccumulator(): WheelAccumulator {
  let carryX = 0;
  let carryY = 0;
  return {
    take(dx, dy) {
      carryX += dx;
      carryY += dy;
      // A tiny epsilon keeps sums like 0.4 + 0.4 + 0.4 from landing just under a whole pixel.
      const wholeX = Math.trunc(carryX + Math.sign(carryX) * 1e-9);
      const wholeY = Math.trunc(carryY + Math.sign(carryY) * 1e-9);
      carryX -= wholeX;
      carryY -= wholeY;
      return { dx: wholeX + 0, dy: wholeY + 0 };
    },
    reset() {
      carryX = 0;
      carryY = 0;
    },
  };
}

export interface WheelInput {
  readonly deltaX: number;
  readonly deltaY: number;
  /** 0 pixels, 1 lines, 2 pages (the DOM's deltaMode). */
  readonly deltaMode: number;
  readonly shiftKey: boolean;
}

/** The wheel deltas in pixels; Shift turns a purely vertical wheel sideways. */
export function wheelPixels(event: WheelInput, clientWidth: number, clientHeight: number): { dx: number; dy: number } {
  const unitX = event.deltaMode === 1 ? WHEEL_LINE_PX : event.deltaMode === 2 ? clientWidth : 1;
  const unitY = event.deltaMode === 1 ? WHEEL_LINE_PX : event.deltaMode === 2 ? clientHeight : 1;
  let dx = event.deltaX * unitX;
  let dy = event.deltaY * unitY;
  if (event.shiftKey && dx === 0) {
    dx = event.deltaY * unitX;
    dy = 0;
  }
  return { dx, dy };
}

/** The scroll position after a press on a bar's track outside the thumb: one page towards the press. */
export function pageScrollTarget(position: number, clientSize: number, overflow: number, before: boolean): number {
  const page = Math.max(1, clientSize * PAGE_FRACTION);
  return Math.min(Math.max(0, overflow), Math.max(0, position + (before ? -page : page)));
}

export interface PopupPlacement {
  readonly left: number;
  readonly top: number;
  readonly maxHeight: number;
}

/** A popup kept `margin` px inside the window; taller than the window, it gets the window less margins. */
export function placePopup(
  position: { readonly left: number; readonly top: number },
  size: { readonly width: number; readonly height: number },
  windowSize: { readonly width: number; readonly height: number },
  margin = POPUP_MARGIN,
): PopupPlacement {
  const maxHeight = Math.max(MIN_POPUP_HEIGHT, windowSize.height - 2 * margin);
  const height = Math.min(size.height, maxHeight);
  const top = Math.max(margin, Math.min(position.top, windowSize.height - margin - height));
  const left = Math.max(margin, Math.min(position.left, windowSize.width - margin - size.width));
  return { left, top, maxHeight };
}
