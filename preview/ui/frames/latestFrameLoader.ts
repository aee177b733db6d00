// One frame request at a time: while a request runs, newer wishes are only remembered; after each
// answer the loader fetches once more for the most recent wish when it names another frame, else
// it stops. A fast drag over many frames therefore costs one request in flight and always ends on
// the frame of the final position.

export type FrameOutcome<V> = { readonly key: string; readonly value: V } | { readonly key: string; readonly error: string };

export interface LatestFrameLoader<R> {
  /** Asks for the frame of `request`; a request already running keeps running. */
  want(request: R): void;
  /** No further answers are reported; a request in flight is left to finish unheard. */
  dispose(): void;
}

export function createLatestFrameLoader<R, V>(options: {
  readonly keyOf: (request: R) => string;
  readonly load: (request: R) => Promise<V>;
  readonly onOutcome: (outcome: FrameOutcome<V>) => void;
}): LatestFrameLoader<R> {
  let running = false;
  let disposed = false;
  let wanted: R | undefined;

  const run = async (request: R): Promise<void> => {
    running = true;
    let current: R | undefined = request;
    while (current !== undefined && !disposed) {
      const key = options.keyOf(current);
      wanted = undefined;
      let outcome: FrameOutcome<V>;
      try {
        outcome = { key, value: await options.load(current) };
      } catch (reason) {
        outcome = { key, error: typeof reason === 'string' ? reason : reason instanceof Error ? reason.message : String(reason) };
      }
      if (disposed) break;
      options.onOutcome(outcome);
      const next: R | undefined = wanted;
      current = next !== undefined && options.keyOf(next) !== key ? next : undefined;
    }
    wanted = undefined;
    running = false;
  };

  return {
    want(request) {
      if (disposed) return;
      if (running) {
        wanted = request;
        return;
      }
      void run(request);
    },
    dispose() {
      disposed = true;
      wanted = undefined;
    },
  };
}
