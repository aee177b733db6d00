// Tells the parts of the page that follow saves that the open project was just written to its file
// (the text-card cache then moves its cards beside it and drops the ones no longer used).

type SavedListener = () => void;

const listeners = new Set<SavedListener>();

/** Calls `listener` after every successful save until the answered function is called. */
export function onProjectSaved(listener: SavedListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The project was saved: every listener hears it once. */
export function announceProjectSaved(): void {
  for (const listener of [...listeners]) listener();
}
