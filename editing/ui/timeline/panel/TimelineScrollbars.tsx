// The timeline's own scroll bars over its scroll area, and the wheel scrolling that goes with them:
// thin overlay bars along the bottom and right edges, dragged, paged by a press on the track, and
// wheel deltas of every mode turned into whole pixels.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { createWheelAccumulator, pageScrollTarget, SCROLLBAR_THICKNESS, scrollBy, scrollbarGeometry, wheelPixels } from './model/scrolling.ts';

interface ScrollMetrics {
  readonly left: number;
  readonly top: number;
  readonly scrollWidth: number;
  readonly scrollHeight: number;
  readonly clientWidth: number;
  readonly clientHeight: number;
  readonly offsetLeft: number;
  readonly offsetTop: number;
  readonly width: number;
  readonly height: number;
}

function readMetrics(element: HTMLElement): ScrollMetrics {
  return {
    left: element.scrollLeft,
    top: element.scrollTop,
    scrollWidth: element.scrollWidth,
    scrollHeight: element.scrollHeight,
    clientWidth: element.clientWidth,
    clientHeight: element.clientHeight,
    offsetLeft: element.offsetLeft,
    offsetTop: element.offsetTop,
    width: element.offsetWidth,
    height: element.offsetHeight,
  };
}

function sameMetrics(a: ScrollMetrics | null, b: ScrollMetrics): boolean {
  return a !== null && (Object.keys(b) as (keyof ScrollMetrics)[]).every((key) => a[key] === b[key]);
}

export interface TimelineScrollbarsProps {
  readonly element: HTMLElement | null;
  /** Called for every scroll the user makes here: it holds off following the playhead. */
  readonly onUserScroll: () => void;
}

type Axis = 'x' | 'y';

export function TimelineScrollbars({ element, onUserScroll }: TimelineScrollbarsProps) {
  const [metrics, setMetrics] = useState<ScrollMetrics | null>(null);
  const [dragging, setDragging] = useState<Axis | null>(null);
  const userScroll = useRef(onUserScroll);
  userScroll.current = onUserScroll;

  useEffect(() => {
    if (!element) return;
    let frame = 0;
    const read = () => {
      frame = 0;
      const next = readMetrics(element);
      setMetrics((old) => (sameMetrics(old, next) ? old : next));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(read);
    };
    read();
    element.addEventListener('scroll', schedule, { passive: true });
    const resize = new ResizeObserver(schedule);
    resize.observe(element);
    if (element.firstElementChild) resize.observe(element.firstElementChild);
    const children = new MutationObserver(schedule);
    children.observe(element, { childList: true });

    const accumulator = createWheelAccumulator();
    const wheel = (event: WheelEvent) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const { dx, dy } = wheelPixels(event, element.clientWidth, element.clientHeight);
      if (dx === 0 && dy === 0) return;
      event.preventDefault();
      const whole = accumulator.take(dx, dy);
      if ((whole.dx !== 0 || whole.dy !== 0) && scrollBy(element, whole.dx, whole.dy)) userScroll.current();
    };
    element.addEventListener('wheel', wheel, { passive: false });
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      element.removeEventListener('scroll', schedule);
      element.removeEventListener('wheel', wheel);
      resize.disconnect();
      children.disconnect();
    };
  }, [element]);

  if (!element || !metrics) return null;
  const horizontalOverflow = metrics.scrollWidth - metrics.clientWidth > 0.5;
  const verticalOverflow = metrics.scrollHeight - metrics.clientHeight > 0.5;
  const both = horizontalOverflow && verticalOverflow;
  const trackX = metrics.width - (both ? SCROLLBAR_THICKNESS : 0);
  const trackY = metrics.height - (both ? SCROLLBAR_THICKNESS : 0);
  const bars: { axis: Axis; geometry: ReturnType<typeof scrollbarGeometry> }[] = [
    { axis: 'x', geometry: scrollbarGeometry(metrics.left, metrics.scrollWidth, metrics.clientWidth, trackX) },
    { axis: 'y', geometry: scrollbarGeometry(metrics.top, metrics.scrollHeight, metrics.clientHeight, trackY) },
  ];

  const startThumbDrag = (axis: Axis, scrollPerPixel: number) => (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const thumb = event.currentTarget;
    thumb.setPointerCapture(event.pointerId);
    const startPointer = axis === 'x' ? event.clientX : event.clientY;
    const startPosition = axis === 'x' ? element.scrollLeft : element.scrollTop;
    setDragging(axis);
    const move = (moveEvent: PointerEvent) => {
      const travel = (axis === 'x' ? moveEvent.clientX : moveEvent.clientY) - startPointer;
      if (axis === 'x') element.scrollLeft = startPosition + travel * scrollPerPixel;
      else element.scrollTop = startPosition + travel * scrollPerPixel;
      userScroll.current();
    };
    const end = () => {
      thumb.removeEventListener('pointermove', move);
      thumb.removeEventListener('pointerup', end);
      thumb.removeEventListener('lostpointercapture', end);
      setDragging(null);
    };
    thumb.addEventListener('pointermove', move);
    thumb.addEventListener('pointerup', end);
    thumb.addEventListener('lostpointercapture', end);
  };

  const pageFromTrack = (axis: Axis, offset: number) => (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    event.preventDefault();
    const rect = event.currentTarget.getBoundingClientRect();
    const before = (axis === 'x' ? event.clientX - rect.left : event.clientY - rect.top) < offset;
    if (axis === 'x') element.scrollLeft = pageScrollTarget(element.scrollLeft, element.clientWidth, element.scrollWidth - element.clientWidth, before);
    else element.scrollTop = pageScrollTarget(element.scrollTop, element.clientHeight, element.scrollHeight - element.clientHeight, before);
    userScroll.current();
  };

  return (
    <>
      {bars.map(({ axis, geometry }) =>
        geometry.visible ? (
          <div
            key={axis}
            className={`timeline-scrollbar is-${axis === 'x' ? 'horizontal' : 'vertical'}`}
            style={
              axis === 'x'
                ? { left: metrics.offsetLeft, top: metrics.offsetTop + metrics.height - SCROLLBAR_THICKNESS, width: trackX, height: SCROLLBAR_THICKNESS }
                : { left: metrics.offsetLeft + metrics.width - SCROLLBAR_THICKNESS, top: metrics.offsetTop, width: SCROLLBAR_THICKNESS, height: trackY }
            }
            onPointerDown={pageFromTrack(axis, geometry.offset)}
          >
            <div
              className={`timeline-scrollbar-thumb${dragging === axis ? ' is-dragging' : ''}`}
              style={axis === 'x' ? { left: geometry.offset, width: geometry.size } : { top: geometry.offset, height: geometry.size }}
              onPointerDown={startThumbDrag(axis, geometry.scrollPerPixel)}
            />
          </div>
        ) : null,
      )}
    </>
  );
}
