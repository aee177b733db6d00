// The trigger of a background job loop: a pass runs once the document has rested for a while, and
// nothing runs after the loop is disposed.

export const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface BackgroundPass {
  /** Runs the pass after `delayMs` without a further change. */
  readonly documentChanged: () => void;
  readonly dispose: () => void;
  readonly disposed: () => boolean;
}

export function backgroundPass(pass: () => void, delayMs: number): BackgroundPass {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let disposed = false;
  return {
    documentChanged() {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        if (!disposed) pass();
      }, delayMs);
    },
    dispose() {
      disposed = true;
      if (timer !== undefined) clearTimeout(timer);
    },
    disposed: () => disposed,
  };
}
