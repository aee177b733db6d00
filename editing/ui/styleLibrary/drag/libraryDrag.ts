// Dragging a library card to the timeline: a press of the primary button starts watching the
// window; once the pointer is 6 px away a label follows it and a drop line stands where the card
// would land; the release hands the target (or none) to the drop callback and swallows the click
// that follows. A release before 6 px is an ordinary click. Escape before anything shows lets the
// press be a click; afterwards it hides the label and line and the release drops nothing. Losing the
// window's focus ends the drag without a drop. One drag at a time: a new one ends the one running.
import { libraryDropTargetAt, type LibraryDropTarget, type LocatedDropTarget } from './timelineDropTarget.ts';

/** How far the pointer moves (straight-line, px) before a press becomes a drag. */
export const DRAG_THRESHOLD_PX = 6;
/** Where the label stands from the pointer, on both axes. */
const LABEL_OFFSET_PX = 12;

export interface LibraryDragOptions {
  /** The text the label shows. */
  readonly label: string;
  /** The release after a drag that was not cancelled: the target under the pointer, or none. */
  readonly onDrop: (target: LibraryDropTarget | null, x: number, y: number) => void;
  /** The timeline target under a point; the timeline's markup by default. */
  readonly locate?: (x: number, y: number) => LocatedDropTarget | undefined;
}

export interface LibraryPress {
  readonly button: number;
  readonly clientX: number;
  readonly clientY: number;
}

let running: (() => void) | undefined;

/** Starts the gesture for a press; answers the function that ends it without a drop. */
export function startLibraryDrag(press: LibraryPress, options: LibraryDragOptions, target: Window = window): () => void {
  if (press.button !== 0) return () => undefined;
  running?.();
  const doc = target.document;
  const locate = options.locate ?? ((x: number, y: number) => libraryDropTargetAt(x, y, doc));
  const capture = { capture: true };
  let shown = false;
  let cancelled = false;
  let ended = false;
  let label: HTMLElement | undefined;
  let line: HTMLElement | undefined;

  const removeMarks = () => {
    label?.remove();
    line?.remove();
    label = undefined;
    line = undefined;
  };
  const hideMarks = () => {
    if (label) label.style.display = 'none';
    if (line) line.style.display = 'none';
  };
  const stopListening = () => {
    target.removeEventListener('pointermove', onMove, capture);
    target.removeEventListener('mousemove', onMove, capture);
    target.removeEventListener('pointerup', onUp, capture);
    target.removeEventListener('mouseup', onUp, capture);
    target.removeEventListener('dragstart', onNativeDrag, capture);
    target.removeEventListener('blur', onBlur, capture);
    target.removeEventListener('keydown', onKey, capture);
  };
  function end() {
    if (ended) return;
    ended = true;
    stopListening();
    removeMarks();
    if (running === end) running = undefined;
  }
  function show(x: number, y: number) {
    if (!label) {
      label = doc.createElement('div');
      label.className = 'subtitle-drag-label';
      label.textContent = options.label;
      line = doc.createElement('div');
      line.className = 'subtitle-drop-line';
      doc.body.append(label, line);
    }
    label.style.left = `${x + LABEL_OFFSET_PX}px`;
    label.style.top = `${y + LABEL_OFFSET_PX}px`;
    const located = locate(x, y);
    if (!line) return;
    if (!located) {
      line.style.display = 'none';
      return;
    }
    line.style.display = '';
    line.style.left = `${located.x}px`;
    line.style.top = `${located.lane.top}px`;
    line.style.height = `${located.lane.height}px`;
  }
  function onMove(event: MouseEvent) {
    if (cancelled) return;
    if (!shown && Math.hypot(event.clientX - press.clientX, event.clientY - press.clientY) < DRAG_THRESHOLD_PX) return;
    shown = true;
    event.preventDefault();
    show(event.clientX, event.clientY);
  }
  function onUp(event: MouseEvent) {
    const wasShown = shown;
    end();
    if (!wasShown) return;
    swallowNextClick(target);
    if (cancelled) return;
    const located = locate(event.clientX, event.clientY);
    options.onDrop(located?.target ?? null, event.clientX, event.clientY);
  }
  // Only the window losing focus ends the drag, not an element of the page losing it.
  function onBlur(event: Event) {
    if (event.target === target) end();
  }
  function onNativeDrag(event: Event) {
    event.preventDefault();
  }
  function onKey(event: KeyboardEvent) {
    if (event.key !== 'Escape') return;
    if (!shown) {
      end();
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    cancelled = true;
    hideMarks();
  }

  target.addEventListener('pointermove', onMove, capture);
  target.addEventListener('mousemove', onMove, capture);
  target.addEventListener('pointerup', onUp, capture);
  target.addEventListener('mouseup', onUp, capture);
  target.addEventListener('dragstart', onNativeDrag, capture);
  target.addEventListener('blur', onBlur, capture);
  target.addEventListener('keydown', onKey, capture);
  running = end;
  return end;
}

/** Stops the click the release fires; the swallower goes at the next turn of the event loop. */
function swallowNextClick(target: Window): void {
  const capture = { capture: true };
  const swallow = (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  target.addEventListener('click', swallow, capture);
  target.setTimeout(() => target.removeEventListener('click', swallow, capture), 0);
}
