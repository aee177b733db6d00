// Measures something on the rendered stage after layout, again on the next animation frame and
// 250 ms later (the card may still be settling its fonts and layout), and on every window resize.
import { useLayoutEffect, useRef, useState } from 'react';

export function useStageMeasure<T>(measure: () => T, initial: T, key: string): T {
  const [value, setValue] = useState<T>(initial);
  const latest = useRef(measure);
  latest.current = measure;
  useLayoutEffect(() => {
    const run = () => setValue(latest.current());
    run();
    const frame = requestAnimationFrame(run);
    const timer = setTimeout(run, 250);
    window.addEventListener('resize', run);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      window.removeEventListener('resize', run);
    };
  }, [key]);
  return value;
}
