// After a pointer drag on the timeline the browser still fires a click where the drag ended; that
// click must neither select nor cut. The suppression swallows the next click, gives way to a new press,
// and ends on its own after a short time.

/** What the suppression listens on: the window in the page, any event target in tests. */
export interface ClickSuppressionTarget {
  addEventListener(type: string, listener: (event: Event) => void, options?: boolean | AddEventListenerOptions): void;
  removeEventListener(type: string, listener: (event: Event) => void, options?: boolean | EventListenerOptions): void;
}

export const DRAG_CLICK_SUPPRESSION_MS = 400;

/**
 * Starts suppressing the click that follows a drag: capture-phase listeners for "click", "mousedown"
 * and "pointerdown". The next click is stopped and prevented; a press first ends the suppression and
 * goes on untouched; after `timeoutMs` it ends by itself. Answers the function that ends it early.
 */
export function suppressClickAfterDrag(
  target: ClickSuppressionTarget = globalThis as unknown as ClickSuppressionTarget,
  timeoutMs: number = DRAG_CLICK_SUPPRESSION_MS,
): () => void {
  // Options as an object: some event targets read a bare `true` as capture only when adding.
  const capture = { capture: true };
  let ended = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const end = () => {
    if (ended) return;
    ended = true;
    if (timer !== undefined) clearTimeout(timer);
    target.removeEventListener('click', swallowClick, capture);
    target.removeEventListener('mousedown', end, capture);
    target.removeEventListener('pointerdown', end, capture);
  };
  function swallowClick(event: Event) {
    event.stopPropagation();
    event.preventDefault();
    end();
  }
  target.addEventListener('click', swallowClick, capture);
  target.addEventListener('mousedown', end, capture);
  target.addEventListener('pointerdown', end, capture);
  timer = setTimeout(end, timeoutMs);
  return end;
}

/** A drag state with the pointer's current client position copied in; unchanged without an event. */
export function withPointerPosition<S extends { readonly clientX: number; readonly clientY: number }>(
  state: S,
  event?: { readonly clientX: number; readonly clientY: number } | null,
): S {
  if (!event) return state;
  return { ...state, clientX: event.clientX, clientY: event.clientY };
}
