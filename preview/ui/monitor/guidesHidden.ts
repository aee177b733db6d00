// Two switches of the monitor's header for the whole page: whether the preview's guides are hidden,
// and the object adjustment switch (picking and moving titles and stickers on the picture), which is
// remembered in browser storage.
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

export const OBJECT_EDIT_MODE_KEY = 'korvel.previewObjectEditMode';

let objectAdjustment: boolean | undefined;

export function objectAdjustmentOn(): boolean {
  if (objectAdjustment === undefined) {
    try {
      objectAdjustment = globalThis.localStorage?.getItem(OBJECT_EDIT_MODE_KEY) === '1';
    } catch {
      objectAdjustment = false;
    }
  }
  return objectAdjustment;
}

export function setObjectAdjustment(next: boolean): void {
  if (next === objectAdjustmentOn()) return;
  objectAdjustment = next;
  try {
    globalThis.localStorage?.setItem(OBJECT_EDIT_MODE_KEY, next ? '1' : '0');
  } catch {
    // Storage that refuses keeps the switch for this page only.
  }
  for (const listener of [...listeners]) listener();
}

export function useObjectAdjustment(): readonly [boolean, () => void] {
  const value = useSyncExternalStore(subscribe, objectAdjustmentOn, objectAdjustmentOn);
  return [value, () => setObjectAdjustment(!objectAdjustmentOn())];
}
