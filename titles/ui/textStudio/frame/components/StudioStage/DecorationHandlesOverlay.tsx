// The handles of the selected decoration on the stage: its start, end, bend and move handles and
// the rotation handle. A drag shows the changed card while it runs and writes it on release;
// Escape while dragging puts the decoration back.
import { useContext, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactElement } from 'react';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import type { TextDecoration } from '../../../../../../project/ui/model/text/callout.ts';
import type { Point } from '../../../../../../pages/ui/textPaint/decorations.ts';
import {
  decorationHandleLayout,
  dragDecorationHandle,
  HANDLE_LABELS,
  pointerToCanvas,
  rotationAfterDrag,
  type HandleKind,
} from '../../../../../../pages/ui/textPaint/decorationHandles.ts';
import { decorationContextOf, replaceDecoration } from '../../../../editors/model/decorationEdits.ts';
import { filledTextStyle } from '../../../../inspector/model/filledTextStyle.ts';
import { StudioKeysContext, type StudioCanvas } from '../../../studioPanel.ts';

export interface DecorationHandlesOverlayProps {
  readonly card: Clip;
  readonly decoration: TextDecoration;
  readonly canvas: StudioCanvas;
  readonly surface: () => HTMLElement | null;
  readonly onPreview: (card: Clip | null) => void;
  readonly onCommit: (card: Clip) => void;
}

/** The card with one decoration replaced. */
export function withDecoration(card: Clip, decoration: TextDecoration): Clip {
  return { ...card, textStyle: replaceDecoration(filledTextStyle(card.textStyle), decoration.id, decoration) };
}

export function DecorationHandlesOverlay(props: DecorationHandlesOverlayProps): ReactElement {
  const { card, decoration, canvas } = props;
  const keys = useContext(StudioKeysContext);
  const context = decorationContextOf(card, canvas);
  const layout = decorationHandleLayout(decoration, context);
  const [dragged, setDragged] = useState<TextDecoration | null>(null);
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);
  const shown = dragged ? decorationHandleLayout(dragged, context) : layout;

  const begin = (kind: HandleKind, event: ReactPointerEvent<HTMLElement>) => {
    const surface = props.surface();
    if (event.button !== 0 || !surface) return;
    event.preventDefault();
    event.stopPropagation();
    const at = (x: number, y: number): Point => pointerToCanvas(x, y, surface.getBoundingClientRect(), canvas);
    const from = at(event.clientX, event.clientY);
    const path: Point[] = [from];
    let latest: TextDecoration | null = null;
    keys?.setDragging(true);
    const move = (next: PointerEvent) => {
      const point = at(next.clientX, next.clientY);
      path.push(point);
      latest =
        kind === 'rotate'
          ? { ...decoration, rotation: rotationAfterDrag(decoration.rotation, layout.pivot, path, next.shiftKey) }
          : dragDecorationHandle(decoration, kind, from, point, context);
      setDragged(latest);
      props.onPreview(withDecoration(card, latest));
    };
    const end = (commit: boolean) => {
      stop.current?.();
      setDragged(null);
      props.onPreview(null);
      if (commit && latest) props.onCommit(withDecoration(card, latest));
    };
    const up = () => end(true);
    const key = (press: KeyboardEvent) => {
      if (press.key !== 'Escape') return;
      press.preventDefault();
      end(false);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('keydown', key, true);
    stop.current = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('keydown', key, true);
      keys?.setDragging(false);
      stop.current = null;
    };
  };

  const percent = (value: number, of: number) => `${(value / of) * 100}%`;
  return (
    <div className="studio-decoration-handles" data-decoration-id={decoration.id}>
      {shown.handles.map((handle) => (
        <span
          key={handle.kind}
          className={`studio-decoration-handle studio-decoration-handle-${handle.kind}`}
          role="slider"
          aria-label={HANDLE_LABELS[handle.kind]}
          aria-valuenow={0}
          title={HANDLE_LABELS[handle.kind]}
          style={{ left: percent(handle.x, canvas.width), top: percent(handle.y, canvas.height) }}
          onPointerDown={(event) => begin(handle.kind, event)}
          onDoubleClick={() => {
            if (handle.kind === 'rotate') props.onCommit(withDecoration(card, { ...decoration, rotation: 0 }));
          }}
        />
      ))}
    </div>
  );
}
