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

export function TopLayerModal({ label, onDismiss, className, children }: TopLayerModalProps) {
  const [dialog] = useState(() => {
    const element = document.createElement('dialog');
    element.className = 'app-modal-top-layer';
    return element;
  });
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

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
        if (event.target === event.currentTarget) dismiss.current();
      }}
    >
      {children}
    </div>,
    dialog,
  );
}
