// The size of an element as a resize observer reports it; a new size is taken only when it differs
// by at least a pixel, so sub-pixel layout jitter does not redraw. Every element is watched by one
// observer shared by the page: a timeline mounts and drops many strips while it scrolls, and one
// observer with many targets costs far less than an observer each.
import { useEffect, useState, type RefObject } from 'react';

export interface BoxSize {
  readonly width: number;
  readonly height: number;
  /** The size was measured (not the fallback); true at once where sizes cannot be observed. */
  readonly measured: boolean;
}

type SizeListener = (box: DOMRectReadOnly) => void;

const listeners = new Map<Element, SizeListener>();
let shared: ResizeObserver | undefined;

/** Calls `listener` with the element's content box now and after every change, until the returned stop. */
export function observeBoxSize(element: Element, listener: SizeListener): () => void {
  shared ??= new ResizeObserver((entries) => {
    for (const entry of entries) listeners.get(entry.target)?.(entry.contentRect);
  });
  listeners.set(element, listener);
  shared.observe(element);
  return () => {
    if (listeners.get(element) !== listener) return;
    listeners.delete(element);
    shared?.unobserve(element);
  };
}

export function useBoxSize(ref: RefObject<HTMLElement | null>, fallback: { readonly width: number; readonly height: number }): BoxSize {
  const [size, setSize] = useState<BoxSize>(() => ({ ...fallback, measured: typeof ResizeObserver === 'undefined' }));
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    return observeBoxSize(element, (box) =>
      setSize((current) =>
        !current.measured || Math.abs(current.width - box.width) >= 1 || Math.abs(current.height - box.height) >= 1
          ? { width: box.width, height: box.height, measured: true }
          : current,
      ),
    );
  }, [ref]);
  return size;
}
