// The monitor panel's height, published on the document root as "--monitor-panel-height" (whole
// pixels) whenever the monitor or the window resizes, so the panels beside it in the editor grid
// match it.
import { useEffect, type RefObject } from 'react';

export const MONITOR_HEIGHT_VARIABLE = '--monitor-panel-height';

/** Sets the variable to the height in whole pixels; a monitor with no height changes nothing. */
export function publishMonitorHeight(height: number, root: HTMLElement = document.documentElement): void {
  if (!(height > 0)) return;
  const value = `${Math.round(height)}px`;
  if (root.style.getPropertyValue(MONITOR_HEIGHT_VARIABLE) !== value) root.style.setProperty(MONITOR_HEIGHT_VARIABLE, value);
}

export function useMonitorHeightPublisher(monitor: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = monitor.current;
    if (!element) return undefined;
    const publish = () => publishMonitorHeight(element.getBoundingClientRect().height);
    publish();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(publish) : undefined;
    observer?.observe(element);
    window.addEventListener('resize', publish);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', publish);
    };
  }, [monitor]);
}
