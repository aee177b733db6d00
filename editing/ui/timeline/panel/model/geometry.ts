// Frames to pixels on the timeline: the zoom, the drawn length, the content width, the window of
// frames worth drawing, the playhead's pixel and the scrolling that keeps an anchor or the playhead
// in view. Pure; inputs that are not finite numbers fall back as each function says.

export const INITIAL_PIXELS_PER_SECOND = 96;
export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 240;
/** The fit operation may go below the zoom gestures' floor, down to this. */
export const MIN_FIT_ZOOM = 0.01;
export const TRACK_LABEL_WIDTH = 96;
/** Room the geometry keeps for the label column and its edge when it counts pixels per frame. */
const LABEL_ALLOWANCE = 72;

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function finiteOr(value: number, fallback: number): number {
  return Number.isFinite(value) ? value : fallback;
}

function roundedFps(fps: number): number {
  return Number.isFinite(fps) ? Math.max(1, Math.round(fps)) : 1;
}

export function minimumTimelineFrames(endFrame: number, fps: number, minimumSeconds = 30): number {
  const rate = roundedFps(fps);
  const end = Math.max(0, Math.round(finiteOr(endFrame, 0)));
  return Math.max(Math.max(1, Math.round(rate * Math.max(1, minimumSeconds))), end);
}

/** The drawn length: the sequence plus a tail, at least one screen once the viewport is measured. */
export function timelineDurationFrames(endFrame: number, fps: number, pixelsPerSecond: number, viewportWidth: number): number {
  const rate = roundedFps(fps);
  const floor = minimumTimelineFrames(endFrame, rate);
  const end = Math.max(0, Math.round(finiteOr(endFrame, 0)));
  const zoom = Number.isFinite(pixelsPerSecond) ? clamp(pixelsPerSecond, MIN_FIT_ZOOM, MAX_ZOOM) : 1;
  const usable = Math.max(0, Math.floor(finiteOr(viewportWidth, 0)) - LABEL_ALLOWANCE);
  const visible = usable > 0 ? Math.floor((usable / zoom) * rate) : 0;
  const tail = Math.max(Math.round(visible * 0.3), visible > 0 ? Math.min(rate * 5, Math.round(visible * 0.5)) : 0);
  if (visible <= 0) return Math.max(floor, end + tail);
  return Math.max(1, end + tail, visible);
}

export function timelineContentWidth(durationFrames: number, fps: number, pixelsPerSecond: number, viewportWidth = 0): number {
  const seconds = Math.max(1, finiteOr(durationFrames, 1)) / Math.max(1, finiteOr(fps, 1));
  const zoom = clamp(finiteOr(pixelsPerSecond, 1), MIN_FIT_ZOOM, MAX_ZOOM);
  return Math.max(360, Math.floor(finiteOr(viewportWidth, 0)), Math.ceil(seconds * zoom) + LABEL_ALLOWANCE);
}

export function frameToPixel(frame: number, durationFrames: number, contentWidth: number, labelWidth: number): number {
  const d = Math.max(1, durationFrames);
  return Math.round((clamp(finiteOr(frame, 0), 0, d) / d) * Math.max(1, contentWidth - labelWidth - 1));
}

/** Pointer x over a layer of the given left and width as a frame of 0..durationFrames. */
export function frameFromPointer(x: number, left: number, width: number, durationFrames: number): number {
  return clamp(Math.round(((x - left) / Math.max(1, width)) * durationFrames), 0, durationFrames);
}

export interface FrameWindow {
  readonly start: number;
  readonly end: number;
}

/** A window step is this share of the visible frames: the window moves in small steps, each drawing few new blocks. */
const WINDOW_STEPS_PER_SCREEN = 8;

/**
 * The frames whose clips are drawn: the visible part and at least one screen on either side (a wheel
 * zoom stretches the drawn lanes down to 0.4 of their width before it lays them out again). The
 * window moves in steps of an eighth of a screen (at least a second), so a scroll draws a few blocks
 * at a time as they come near instead of a large chunk at once, and a long timeline keeps few blocks
 * in the page.
 */
export function visibleFrameWindow(scrollLeft: number, viewportWidth: number, contentWidth: number, durationFrames: number, fps: number): FrameWindow {
  if (!(contentWidth > 0) || !(viewportWidth > 0) || !(durationFrames > 0)) return { start: 0, end: Number.MAX_SAFE_INTEGER };
  const framesPerPixel = durationFrames / Math.max(1, contentWidth - LABEL_ALLOWANCE);
  const left = Math.max(0, finiteOr(scrollLeft, 0));
  const from = Math.max(0, (left - LABEL_ALLOWANCE) * framesPerPixel);
  const to = (left + viewportWidth) * framesPerPixel;
  const step = Math.max(Math.max(1, Math.round(finiteOr(fps, 1))), Math.ceil((viewportWidth * framesPerPixel) / WINDOW_STEPS_PER_SCREEN));
  return { start: Math.max(0, (Math.floor(from / step) - WINDOW_STEPS_PER_SCREEN) * step), end: (Math.floor(to / step) + WINDOW_STEPS_PER_SCREEN + 1) * step };
}

export function clampZoom(pixelsPerSecond: number): number {
  return Number.isFinite(pixelsPerSecond) ? clamp(pixelsPerSecond, MIN_ZOOM, MAX_ZOOM) : MIN_ZOOM;
}

export function stepZoom(pixelsPerSecond: number, direction: 'in' | 'out'): number {
  const zoom = clampZoom(pixelsPerSecond);
  const next = direction === 'in' ? zoom * 1.125 : zoom / 1.125;
  return clampZoom(Math.round(next * 1000) / 1000);
}

export function fitZoom(startFrame: number, endFrame: number, fps: number, viewportWidth: number): number {
  const seconds = Math.max(1, Math.round(endFrame) - Math.round(startFrame)) / Math.max(1, fps);
  return clamp(Math.max(240, viewportWidth - 140) / seconds, MIN_FIT_ZOOM, MAX_ZOOM);
}

/** The scroll position that keeps the anchor frame where it was on screen (or centres it). */
export function zoomAnchorScroll(
  anchorFrame: number,
  oldDuration: number,
  oldContentWidth: number,
  newContentWidth: number,
  scrollLeft: number,
  viewportWidth: number,
  newDuration = oldDuration,
): number {
  const oldFraction = clamp(anchorFrame / Math.max(1, oldDuration), 0, 1);
  const newFraction = clamp(anchorFrame / Math.max(1, newDuration), 0, 1);
  const view = Math.max(1, viewportWidth);
  const onScreen = oldFraction * Math.max(0, oldContentWidth) - Math.max(0, scrollLeft);
  const keep = onScreen >= 0 && onScreen <= view ? onScreen : view / 2;
  return clamp(Math.round(newFraction * Math.max(0, newContentWidth) - keep), 0, Math.max(0, newContentWidth - view));
}

/** Where to scroll so the playhead stays inside the margins, or null when it already is. */
export function followPlayheadScroll(
  playheadFrame: number,
  durationFrames: number,
  contentWidth: number,
  scrollLeft: number,
  viewportWidth: number,
  maxMargin = 96,
): number | null {
  if (durationFrames <= 0 || contentWidth <= viewportWidth || viewportWidth <= 0) return null;
  const x = clamp((Math.max(0, playheadFrame) / durationFrames) * contentWidth, 0, contentWidth);
  const margin = Math.max(24, Math.min(maxMargin, Math.floor(viewportWidth / 3)));
  if (scrollLeft + margin <= x && x <= scrollLeft + viewportWidth - margin) return null;
  const target = clamp(Math.round(x - viewportWidth / 2), 0, contentWidth - viewportWidth);
  return Math.abs(target - scrollLeft) < 1 ? null : target;
}

/** The timeline range when both marks are set and differ, in order. */
export function orderedRange(inFrame: number | null | undefined, outFrame: number | null | undefined): { inFrame: number; outFrame: number } | null {
  if (inFrame === null || inFrame === undefined || outFrame === null || outFrame === undefined || inFrame === outFrame) return null;
  return { inFrame: Math.min(inFrame, outFrame), outFrame: Math.max(inFrame, outFrame) };
}
