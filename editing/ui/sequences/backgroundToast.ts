// The page's background-job bubble in the timeline's hint bar: the last message wins; a done message
// hides after 7 s, an error after 12 s, a working one stays until replaced.
import { useSyncExternalStore } from 'react';

export type BackgroundTone = 'working' | 'done' | 'error';

export interface BackgroundToast {
  readonly text: string;
  readonly tone: BackgroundTone;
}

const HIDE_AFTER_MS: Readonly<Record<BackgroundTone, number | undefined>> = { working: undefined, done: 7000, error: 12000 };

let shown: BackgroundToast | null = null;
let hideTimer: ReturnType<typeof setTimeout> | undefined;
const listeners = new Set<() => void>();

function publish(next: BackgroundToast | null): void {
  shown = next;
  for (const listener of [...listeners]) listener();
}

/** Shows a message in the bubble, replacing the one shown and its pending hide. */
export function showBackgroundStatus(text: string, tone: BackgroundTone): void {
  if (hideTimer !== undefined) clearTimeout(hideTimer);
  hideTimer = undefined;
  const toast = { text, tone };
  publish(toast);
  const after = HIDE_AFTER_MS[tone];
  if (after !== undefined) {
    hideTimer = setTimeout(() => {
      hideTimer = undefined;
      if (shown === toast) publish(null);
    }, after);
  }
}

export function currentBackgroundStatus(): BackgroundToast | null {
  return shown;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useBackgroundStatus(): BackgroundToast | null {
  return useSyncExternalStore(subscribe, currentBackgroundStatus, currentBackgroundStatus);
}
