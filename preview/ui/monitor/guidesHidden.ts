// Whether the preview's guides are hidden: one switch for the page, shared by the monitor's header
// button and the guides drawn over the picture.
import { useSyncExternalStore } from 'react';

let hidden = false;
const listeners = new Set<() => void>();

export function guidesHidden(): boolean {
  return hidden;
}

export function setGuidesHidden(next: boolean): void {
  if (next === hidden) return;
  hidden = next;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useGuidesHidden(): readonly [boolean, () => void] {
  const value = useSyncExternalStore(subscribe, guidesHidden, guidesHidden);
  return [value, () => setGuidesHidden(!hidden)];
}
