// The characters of a title the user last selected in the preview (in the inline text editor or on
// a drawn title), kept for the panels that act on part of a title's text, such as the quick bar. A
// selection stands only while its clip still has the same text around it.
import { useSyncExternalStore } from 'react';
import type { TextSelection } from './textSelection.ts';

let current: TextSelection | null = null;
const listeners = new Set<() => void>();

/** Records the preview's selection (none clears it) and tells every listener. */
export function reportTitleSelection(selection: TextSelection | null): void {
  if (selection === current || (selection && current && (['clipId', 'startOffset', 'endOffset', 'text'] as const).every((key) => selection[key] === current![key])))
    return;
  current = selection;
  for (const listener of listeners) listener();
}

/** The selection, in characters (code points), when it belongs to this clip and its text. */
export function titleSelectionRange(selection: TextSelection | null, clipId: string, text: string): { readonly start: number; readonly end: number } | undefined {
  if (!selection || selection.clipId !== clipId || selection.endOffset > text.length || text.slice(selection.startOffset, selection.endOffset) !== selection.text)
    return undefined;
  const start = Array.from(text.slice(0, selection.startOffset)).length;
  const end = start + Array.from(selection.text).length;
  return end > start ? { start, end } : undefined;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The current selection of a clip's text, in characters, following every new report. */
export function useTitleSelection(clipId: string, text: string): { readonly start: number; readonly end: number } | undefined {
  const selection = useSyncExternalStore(
    subscribe,
    () => current,
    () => current,
  );
  return titleSelectionRange(selection, clipId, text);
}
