// The card the pointer rests on in the style library, for the program monitor: the entry, its target
// clips and mode, with the characters selected in the one target, or none. The monitor shows the
// project with the entry applied to those clips while it is set; nothing is committed and the
// history is untouched.
import { useSyncExternalStore } from 'react';
import type { StyleTextRange } from '../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import type { StyleHoverPreview } from './styleLibraryEditing.ts';

export interface ShownStyleHover {
  readonly preview: StyleHoverPreview;
  readonly textRange: StyleTextRange | null;
}

let current: ShownStyleHover | null = null;
const listeners = new Set<() => void>();

export function setStyleHoverPreview(preview: StyleHoverPreview | null, textRange: StyleTextRange | null = null): void {
  if (preview === null && current === null) return;
  current = preview ? { preview, textRange } : null;
  for (const listener of [...listeners]) listener();
}

export function styleHoverPreview(): ShownStyleHover | null {
  return current;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The hovered card's preview, following every change. */
export function useStyleHoverPreview(): ShownStyleHover | null {
  return useSyncExternalStore(subscribe, styleHoverPreview, styleHoverPreview);
}
