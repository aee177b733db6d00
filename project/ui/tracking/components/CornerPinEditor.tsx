// The perspective pin's corners over the picture: four handles to drag, joined by a polygon. A drag
// puts its corner under the pointer (in percent of the overlay); every move goes out through
// `onChange`, and the last one once more through `onCommit` when the pointer is released.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { CORNER_LABELS, moveCorner, pointerPercent } from '../model/cornerDrag.ts';
import { CORNER_NAMES, type CornerName, type CornerQuad } from '../model/trackedPath.ts';
import './CornerPinEditor.css';

export interface CornerPinEditorProps {
  /** The pinned corners in percent of the overlay, which covers the picture. */
  readonly quad: CornerQuad;
  readonly onChange: (quad: CornerQuad) => void;
  readonly onCommit?: (quad: CornerQuad) => void;
}

export function CornerPinEditor({ quad, onChange, onCommit }: CornerPinEditorProps) {
  const overlayRef = useRef<HTMLDivElement | null>(null);
  const [live, setLive] = useState<CornerQuad | undefined>(undefined);
  const shown = live ?? quad;

  function begin(corner: CornerName, event: ReactPointerEvent<HTMLElement>): void {
    const overlay = overlayRef.current;
    if (event.button !== 0 || !overlay) return;
    event.preventDefault();
    event.stopPropagation();
    const { pointerId } = event;
    const box = overlay.getBoundingClientRect();
    let latest = quad;
    const onMove = (move: PointerEvent) => {
      if (move.pointerId !== pointerId) return;
      latest = moveCorner(latest, corner, pointerPercent(box, move.clientX, move.clientY));
      setLive(latest);
      onChange(latest);
    };
    const onUp = (up: PointerEvent) => {
      if (up.pointerId !== pointerId) return;
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onUp);
      setLive(undefined);
      if (latest !== quad) onCommit?.(latest);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onUp);
  }

  const points = CORNER_NAMES.map((name) => `${shown[name].xPercent},${shown[name].yPercent}`).join(' ');
  return (
    <div ref={overlayRef} className="corner-pin-editor" title="透視四角釘選校正">
      <svg className="corner-pin-outline" viewBox="0 0 100 100" preserveAspectRatio="none" aria-hidden="true">
        <polygon points={points} vectorEffect="non-scaling-stroke" />
      </svg>
      {CORNER_NAMES.map((name) => (
        <button
          key={name}
          type="button"
          className="corner-pin-handle"
          data-corner={name}
          style={{ left: `${shown[name].xPercent}%`, top: `${shown[name].yPercent}%` }}
          aria-label={`拖曳${CORNER_LABELS[name]}透視角點`}
          title={`拖曳${CORNER_LABELS[name]}透視角點`}
          onPointerDown={(event) => begin(name, event)}
        >
          {CORNER_LABELS[name]}
        </button>
      ))}
    </div>
  );
}
