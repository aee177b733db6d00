// Pointer dragging of decoration handles on the preview: one drag at a time, a preview value while
// the pointer moves, one commit on release when the decoration changed. Escape (caught before other
// key handlers) or a cancelled pointer ends the drag without committing.
import type { TextDecoration } from '../../../project/ui/model/text/callout.ts';
import { decorationHandleLayout, dragDecorationHandle, pointerToCanvas, rotationAfterDrag, type HandleKind } from './decorationHandles.ts';
import type { DecorationContext, Point } from './decorations.ts';

export interface DecorationDragOptions {
  decoration(): TextDecoration;
  context(): DecorationContext;
  /** The decoration as it looks during the drag; the original again when a drag is abandoned. */
  onPreview(decoration: TextDecoration): void;
  onCommit(decoration: TextDecoration): void;
}

export const DRAGGING_CLASS = 'decoration-dragging';

/** Wires the handles inside an SVG drawn by `DecorationHandles`; returns the function that unwires them. */
export function attachDecorationDrag(svg: SVGSVGElement, options: DecorationDragOptions): () => void {
  let drag: { kind: HandleKind; original: TextDecoration; path: Point[]; latest: TextDecoration; pointerId: number } | undefined;
  const toCanvas = (event: { clientX: number; clientY: number }) => pointerToCanvas(event.clientX, event.clientY, svg.getBoundingClientRect(), options.context().canvas);

  const finish = (commit: boolean) => {
    if (!drag) return;
    const { original, latest } = drag;
    drag = undefined;
    document.body.classList.remove(DRAGGING_CLASS);
    if (commit && JSON.stringify(latest) !== JSON.stringify(original)) options.onCommit(latest);
    else if (!commit) options.onPreview(original);
  };

  const onDown = (event: PointerEvent) => {
    const target = (event.target as Element | null)?.closest?.('[data-handle]');
    if (!target || drag) return;
    const kind = target.getAttribute('data-handle') as HandleKind;
    const original = options.decoration();
    drag = { kind, original, path: [toCanvas(event)], latest: original, pointerId: event.pointerId };
    document.body.classList.add(DRAGGING_CLASS);
    svg.setPointerCapture?.(event.pointerId);
    event.preventDefault();
  };

  const onMove = (event: PointerEvent) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const point = toCanvas(event);
    drag.path.push(point);
    const ctx = options.context();
    if (drag.kind === 'rotate') {
      const pivot = decorationHandleLayout(drag.original, ctx).pivot;
      drag.latest = { ...drag.original, rotation: rotationAfterDrag(drag.original.rotation, pivot, drag.path, event.shiftKey) };
    } else {
      drag.latest = dragDecorationHandle(drag.original, drag.kind, drag.path[0], point, ctx);
    }
    options.onPreview(drag.latest);
  };

  const onUp = (event: PointerEvent) => {
    if (drag && event.pointerId === drag.pointerId) finish(true);
  };
  const onCancel = (event: PointerEvent) => {
    if (drag && event.pointerId === drag.pointerId) finish(false);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || !drag) return;
    event.stopPropagation();
    event.preventDefault();
    finish(false);
  };
  const onDoubleClick = (event: MouseEvent) => {
    if ((event.target as Element | null)?.closest?.('[data-handle="rotate"]') === null) return;
    const decoration = options.decoration();
    if (decoration.rotation !== 0) options.onCommit({ ...decoration, rotation: 0 });
  };

  svg.addEventListener('pointerdown', onDown);
  svg.addEventListener('pointermove', onMove);
  svg.addEventListener('pointerup', onUp);
  svg.addEventListener('pointercancel', onCancel);
  svg.addEventListener('dblclick', onDoubleClick);
  window.addEventListener('keydown', onKey, { capture: true });
  return () => {
    finish(false);
    svg.removeEventListener('pointerdown', onDown);
    svg.removeEventListener('pointermove', onMove);
    svg.removeEventListener('pointerup', onUp);
    svg.removeEventListener('pointercancel', onCancel);
    svg.removeEventListener('dblclick', onDoubleClick);
    window.removeEventListener('keydown', onKey, { capture: true });
  };
}
