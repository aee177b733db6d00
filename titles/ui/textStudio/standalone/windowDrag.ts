// Dragging the studio window by its header: a press of the primary button on an element marked as
// a window drag region (`data-window-drag-region`) asks the shell to move the window with the
// pointer. Presses on the controls inside the region (buttons, fields, links) stay theirs.
import { desktopScope } from '../../../../pages/ground/bridge/desktopGlobals.ts';

const DRAG_REGION_SELECTOR = '[data-window-drag-region]';
const CONTROLS = 'button, a, input, select, textarea, label, summary, [role="button"], [role="separator"], [contenteditable=""], [contenteditable="true"]';

/** True when a press on `target` starts a window drag. */
function startsWindowDrag(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const region = target.closest(DRAG_REGION_SELECTOR);
  if (!region) return false;
  const control = target.closest(CONTROLS);
  return control === null || !region.contains(control);
}

/** The shell's window drag; nothing outside the desktop shell. */
function startShellDrag(): Promise<void> {
  const windows = desktopScope().__KORVEL__?.window;
  return windows ? windows.getCurrentWindow().startDragging() : Promise.resolve();
}

/** Listens for presses on drag regions of the document; the answer stops listening. */
export function installWindowDragRegions(doc: Document = document, startDragging: () => Promise<void> = startShellDrag): () => void {
  const onPress = (event: MouseEvent) => {
    if (event.button !== 0 || event.detail > 1 || !startsWindowDrag(event.target)) return;
    event.preventDefault();
    void startDragging().catch(() => undefined);
  };
  doc.addEventListener('mousedown', onPress);
  return () => doc.removeEventListener('mousedown', onPress);
}
