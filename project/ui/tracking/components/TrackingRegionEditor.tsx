// The box to track, framed on a still of the target: a press on the still puts the box's centre
// there and drags it, a press on the box drags it, the handle resizes it about its centre, and with
// a corner pin the four corners are dragged instead. Every change comes out normalised.
import { useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { normalizeTrackingRegion, type TrackingRegion } from '../../model/textTracking.ts';
import { moveCorner, pointerPercent } from '../model/cornerDrag.ts';
import { CORNER_NAMES, type CornerName, type CornerQuad } from '../model/trackedPath.ts';

export interface TrackingRegionEditorProps {
  readonly value: TrackingRegion;
  /** The still behind the box, as an address the page can load. */
  readonly stillUrl?: string;
  readonly disabled?: boolean;
  readonly cornerPin?: CornerQuad;
  readonly onChange: (region: TrackingRegion) => void;
  readonly onCornerPinChange?: (pin: CornerQuad) => void;
}

type Drag = (x: number, y: number) => void;

export function TrackingRegionEditor({ value, stillUrl, disabled, cornerPin, onChange, onCornerPinChange }: TrackingRegionEditorProps) {
  const frameRef = useRef<HTMLDivElement | null>(null);

  function follow(event: ReactPointerEvent<HTMLElement>, drag: Drag): void {
    const frame = frameRef.current;
    if (disabled || event.button !== 0 || !frame) return;
    event.preventDefault();
    event.stopPropagation();
    const box = frame.getBoundingClientRect();
    const { pointerId } = event;
    const onMove = (move: PointerEvent) => {
      if (move.pointerId !== pointerId) return;
      const at = pointerPercent(box, move.clientX, move.clientY);
      drag(at.xPercent, at.yPercent);
    };
    const onUp = (up: PointerEvent) => {
      if (up.pointerId !== pointerId) return;
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onUp);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onUp);
  }

  function startAt(event: ReactPointerEvent<HTMLElement>): { x: number; y: number } | undefined {
    const frame = frameRef.current;
    if (!frame) return undefined;
    const at = pointerPercent(frame.getBoundingClientRect(), event.clientX, event.clientY);
    return { x: at.xPercent, y: at.yPercent };
  }

  function pressBackground(event: ReactPointerEvent<HTMLElement>): void {
    const at = startAt(event);
    if (!at || disabled || event.button !== 0) return;
    let current = normalizeTrackingRegion({ ...value, centerXPercent: at.x, centerYPercent: at.y });
    onChange(current);
    const origin = { x: current.centerXPercent - at.x, y: current.centerYPercent - at.y };
    follow(event, (x, y) => {
      current = normalizeTrackingRegion({ ...current, centerXPercent: x + origin.x, centerYPercent: y + origin.y });
      onChange(current);
    });
  }

  function pressBox(event: ReactPointerEvent<HTMLElement>): void {
    const at = startAt(event);
    if (!at) return;
    const start = value;
    follow(event, (x, y) =>
      onChange(normalizeTrackingRegion({ ...start, centerXPercent: start.centerXPercent + x - at.x, centerYPercent: start.centerYPercent + y - at.y })),
    );
  }

  function pressHandle(event: ReactPointerEvent<HTMLElement>): void {
    const at = startAt(event);
    if (!at) return;
    const start = value;
    follow(event, (x, y) =>
      onChange(normalizeTrackingRegion({ ...start, widthPercent: start.widthPercent + 2 * (x - at.x), heightPercent: start.heightPercent + 2 * (y - at.y) })),
    );
  }

  function pressCorner(corner: CornerName, event: ReactPointerEvent<HTMLElement>): void {
    if (!cornerPin) return;
    let latest = cornerPin;
    follow(event, (x, y) => {
      latest = moveCorner(latest, corner, { xPercent: Math.min(100, Math.max(0, x)), yPercent: Math.min(100, Math.max(0, y)) });
      onCornerPinChange?.(latest);
    });
  }

  const left = value.centerXPercent - value.widthPercent / 2;
  const top = value.centerYPercent - value.heightPercent / 2;
  return (
    <div ref={frameRef} className={`tracking-region-editor${disabled ? ' is-disabled' : ''}`} onPointerDown={pressBackground} data-testid="tracking-region-editor">
      {stillUrl ? (
        <img
          key={stillUrl}
          className="tracking-region-still"
          src={stillUrl}
          alt=""
          draggable={false}
          onError={(event) => {
            // A still that cannot be loaded leaves the plain background, not a broken picture.
            event.currentTarget.style.visibility = 'hidden';
          }}
        />
      ) : null}
      <span className="tracking-region-guide is-vertical" />
      <span className="tracking-region-guide is-horizontal" />
      {cornerPin ? (
        <>
          <svg className="tracking-region-quad" viewBox="0 0 100 100" preserveAspectRatio="none" aria-hidden="true">
            <polygon points={CORNER_NAMES.map((name) => `${cornerPin[name].xPercent},${cornerPin[name].yPercent}`).join(' ')} />
          </svg>
          {CORNER_NAMES.map((name) => (
            <span
              key={name}
              className="tracking-region-corner"
              style={{ left: `${cornerPin[name].xPercent}%`, top: `${cornerPin[name].yPercent}%` }}
              onPointerDown={(event) => pressCorner(name, event)}
            />
          ))}
        </>
      ) : (
        <div
          className="tracking-region-box"
          style={{ left: `${left}%`, top: `${top}%`, width: `${value.widthPercent}%`, height: `${value.heightPercent}%` }}
          onPointerDown={pressBox}
          data-testid="tracking-region-box"
        >
          <span className="tracking-region-crosshair" />
          <span className="tracking-region-handle" onPointerDown={pressHandle} />
        </div>
      )}
    </div>
  );
}
