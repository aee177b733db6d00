// A modal in the page's top layer: a native dialog element on the page body, opened modally on mount
// and closed on unmount. The browser's own cancel (Escape) is turned into the owner's dismiss call.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface TopLayerModalProps {
  readonly label: string;
  readonly onDismiss: () => void;
  readonly className?: string;
  readonly children: ReactNode;
}

/** When a press was made, on the clock of `performance.now()` (a time since the epoch, as some engines
 * give, or none reads as now). */
function pressTime(stamp: number): number {
  const now = performance.now();
  return Number.isFinite(stamp) && stamp > 0 && stamp <= now + 1000 ? stamp : now;
}

export function TopLayerModal({ label, onDismiss, className, children }: TopLayerModalProps) {
  const [dialog] = useState(() => {
    const element = document.createElement('dialog');
    element.className = 'app-modal-top-layer';
    return element;
  });
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  const openedAt = useRef(Number.POSITIVE_INFINITY);
  const pressOnBackdrop = useRef(false);

  useEffect(() => {
    dialog.setAttribute('aria-label', label);
    document.body.appendChild(dialog);
    const cancel = (event: Event): void => {
      event.preventDefault();
      dismiss.current();
    };
    dialog.addEventListener('cancel', cancel);
    if (typeof dialog.showModal === 'function' && !dialog.open) dialog.showModal();
    else dialog.setAttribute('open', '');
    openedAt.current = performance.now();
    return () => {
      dialog.removeEventListener('cancel', cancel);
      if (dialog.open && typeof dialog.close === 'function') dialog.close();
      dialog.remove();
    };
  }, [dialog, label]);

  return createPortal(
    <div
      className={['modal-backdrop', className].filter(Boolean).join(' ')}
      onPointerDown={(event) => {
        pressOnBackdrop.current = event.target === event.currentTarget && pressTime(event.timeStamp) >= openedAt.current;
      }}
      onPointerUp={(event) => {
        const press = pressOnBackdrop.current;
        pressOnBackdrop.current = false;
        if (press && event.target === event.currentTarget) dismiss.current();
      }}
      onPointerCancel={() => {
        pressOnBackdrop.current = false;
      }}
    >
      {children}
    </div>,
    dialog,
  );
}
