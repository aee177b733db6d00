// The page's store of running AI jobs (plans asked of a provider, annotate requests): each job with
// its status, times, message and plan, kept per project key. Views subscribe; a focus request points
// the interface at one job.
export type AiJobStatus = 'running' | 'done' | 'reply' | 'error';

export interface AiJob {
  readonly id: string;
  readonly status: AiJobStatus;
  readonly startedAt: number;
  readonly finishedAt?: number;
  readonly seen: boolean;
  readonly message?: string;
  readonly plan?: unknown;
  readonly canFallback?: boolean;
  readonly projectKey: string;
  readonly [key: string]: unknown;
}

export interface AiJobFocus {
  readonly jobId: string;
  readonly nonce: number;
}

export interface AiJobStore {
  start(projectKey: string, fields?: Partial<AiJob>): AiJob;
  update(id: string, fields: Partial<AiJob>): void;
  /** Ends the job: its status, the finish time, and seen when the user was looking. */
  finish(id: string, fields: Partial<AiJob> & { readonly status: Exclude<AiJobStatus, 'running'> }, seen?: boolean): void;
  /** Runs the job again: message, plan, fallback and finish time cleared. */
  restart(id: string): void;
  markSeen(id: string): void;
  remove(id: string): void;
  jobs(projectKey: string): readonly AiJob[];
  focus(jobId: string): void;
  focused(): AiJobFocus | undefined;
  subscribe(listener: () => void): () => void;
}

export function createAiJobStore(now: () => number = Date.now): AiJobStore {
  let jobs: AiJob[] = [];
  let counter = 0;
  let focusRequest: AiJobFocus | undefined;
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const listener of [...listeners]) listener();
  };
  const replace = (id: string, make: (job: AiJob) => AiJob) => {
    jobs = jobs.map((job) => (job.id === id ? make(job) : job));
    changed();
  };

  return {
    start(projectKey, fields = {}) {
      counter += 1;
      const at = now();
      const job: AiJob = { ...fields, id: `aijob_${at.toString(36)}_${counter}`, status: 'running', startedAt: at, seen: false, projectKey };
      jobs = [...jobs, job];
      changed();
      return job;
    },
    update: (id, fields) => replace(id, (job) => ({ ...job, ...fields, id: job.id })),
    finish: (id, fields, seen = false) => replace(id, (job) => ({ ...job, ...fields, id: job.id, finishedAt: now(), seen })),
    restart: (id) =>
      replace(id, (job) => {
        const { message: _message, plan: _plan, canFallback: _fallback, finishedAt: _finished, ...rest } = job;
        return { ...rest, status: 'running' };
      }),
    markSeen: (id) => replace(id, (job) => ({ ...job, seen: true })),
    remove(id) {
      jobs = jobs.filter((job) => job.id !== id);
      changed();
    },
    jobs: (projectKey) => jobs.filter((job) => job.projectKey === projectKey),
    focus(jobId) {
      focusRequest = { jobId, nonce: (focusRequest?.nonce ?? 0) + 1 };
      changed();
    },
    focused: () => focusRequest,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
