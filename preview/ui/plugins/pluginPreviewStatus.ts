// The page-wide plug-in preview state: the statuses of the clips' pre-rendered chunks as the preview
// cache last saw them (read per clip by the effect panels), and the background toast they make: while
// any chunk waits it says how far the work is; once all stopped it says done (hidden after 7 s) or
// names the first failure (hidden after 12 s).
import { useEffect, useState, useSyncExternalStore } from 'react';
import { pluginPreviewToast, type BackgroundToast, type PluginPreviewStatus } from './model/pluginPreviewCache.ts';

type Statuses = { readonly [clipId: string]: PluginPreviewStatus };

let statuses: Statuses = {};
const listeners = new Set<() => void>();

export function setPluginPreviewStatuses(next: Statuses): void {
  statuses = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const allStatuses = () => statuses;

export function usePluginPreviewStatuses(): Statuses {
  return useSyncExternalStore(subscribe, allStatuses, allStatuses);
}

export function usePluginPreviewStatus(clipId: string | undefined): PluginPreviewStatus | undefined {
  const current = usePluginPreviewStatuses();
  return clipId === undefined ? undefined : current[clipId];
}

const HIDE_AFTER_MS = { done: 7000, error: 12000 } as const;

/** The toast of the background plug-in work, or nothing. */
export function usePluginPreviewToast(): BackgroundToast | null {
  const current = usePluginPreviewStatuses();
  const [toast, setToast] = useState<BackgroundToast | null>(null);
  const next = pluginPreviewToast(current);
  const text = next?.text;
  const tone = next?.tone;
  useEffect(() => {
    if (text === undefined || tone === undefined) return undefined;
    if (tone === 'working') {
      setToast({ text, tone });
      return undefined;
    }
    // Only a working period ends in a done or failed toast, which hides itself later.
    setToast((shown) => (shown?.tone === 'working' ? { text, tone } : shown));
    const timer = setTimeout(() => setToast((shown) => (shown?.tone === tone && shown.text === text ? null : shown)), HIDE_AFTER_MS[tone]);
    return () => clearTimeout(timer);
  }, [text, tone]);
  return toast;
}
