// The page's transition clipboard: one copied transition kept in seconds, so a copy keeps its length
// when it is pasted into a project of another frame rate. Listeners hear every copy.
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';

interface CopiedTransition {
  readonly transition: Omit<ClipTransition, 'durationFrames'>;
  readonly durationSeconds: number;
}

let copied: CopiedTransition | undefined;
const listeners = new Set<() => void>();

export function copyTransition(transition: ClipTransition, fps: number): void {
  const { durationFrames, ...rest } = transition;
  copied = { transition: rest, durationSeconds: durationFrames / Math.max(1, fps) };
  for (const listener of listeners) listener();
}

/** The copied transition in frames at this rate, or none. */
export function pasteTransition(fps: number): ClipTransition | undefined {
  if (!copied) return undefined;
  return { ...copied.transition, durationFrames: Math.min(240, Math.max(1, Math.round(copied.durationSeconds * Math.max(1, fps)))) } as ClipTransition;
}

export const hasCopiedTransition = (): boolean => copied !== undefined;

export function subscribeCopiedTransition(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
