// Holds back work that can wait until the timeline stops moving: a block scrolled or zoomed past in
// a fast gesture asks for no filmstrip, and the page spends its frames on the gesture itself.

export interface ScrollRest {
  /** The view moved (a scroll or a wheel step) just now. */
  note(): void;
  /** Runs `task` once nothing has moved for the rest time (at once when nothing moves); the returned function withdraws it. */
  whenRested(task: () => void): () => void;
  /** Tasks waiting for the view to rest. */
  readonly waiting: number;
}

export function createScrollRest(restMs: number, now: () => number = () => performance.now()): ScrollRest {
  let lastMove = Number.NEGATIVE_INFINITY;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const tasks = new Set<() => void>();

  const arm = (delay: number) => {
    timer = setTimeout(fire, Math.max(0, delay));
  };
  function fire() {
    timer = undefined;
    const still = now() - lastMove;
    if (still < restMs) {
      arm(restMs - still);
      return;
    }
    const due = [...tasks];
    tasks.clear();
    for (const task of due) task();
  }

  return {
    note() {
      lastMove = now();
      if (timer === undefined && tasks.size > 0) arm(restMs);
    },
    whenRested(task) {
      const still = now() - lastMove;
      if (still >= restMs) {
        task();
        return () => undefined;
      }
      tasks.add(task);
      if (timer === undefined) arm(restMs - still);
      return () => {
        tasks.delete(task);
      };
    },
    get waiting() {
      return tasks.size;
    },
  };
}
