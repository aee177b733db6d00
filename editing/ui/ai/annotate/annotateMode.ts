// Whether the annotate tool is on over the program viewer, and the page's annotate jobs (kept for
// the page's whole life, shared by every panel, never saved).
import { createAiJobStore } from '../model/aiJobStore.ts';

export interface AnnotateMode {
  isOn(): boolean;
  set(on: boolean): void;
  subscribe(listener: () => void): () => void;
}

export function createAnnotateMode(): AnnotateMode {
  let on = false;
  const listeners = new Set<() => void>();
  return {
    isOn: () => on,
    set(next) {
      if (next === on) return;
      on = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's annotate tool switch. */
export const annotateMode = createAnnotateMode();

/** The page's annotate jobs. */
export const aiAnnotateJobs = createAiJobStore();
