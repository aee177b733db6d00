// The size of an element as a resize observer reports it; a new size is taken only when it differs
// by at least a pixel, so sub-pixel layout jitter does not redraw.
import { useEffect, useState, type RefObject } from 'react';

export interface BoxSize {
  readonly width: number;
  readonly height: number;
  /** The size was measured (not the fallback); true at once where sizes cannot be observed. */
  readonly measured: boolean;
}

export function useBoxSize(ref: RefObject<HTMLElement | null>, fallback: { readonly width: number; readonly height: number }): BoxSize {
  const [size, setSize] = useState<BoxSize>(() => ({ ...fallback, measured: typeof ResizeObserver === 'undefined' }));
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1]?.contentRect;
      if (!box) return;
      setSize((current) =>
        !current.measured || Math.abs(current.width - box.width) >= 1 || Math.abs(current.height - box.height) >= 1
          ? { width: box.width, height: box.height, measured: true }
          : current,
      );
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
