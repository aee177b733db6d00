// Types of the example agent script, for the app test that runs it against the editor.
export interface Outcome {
  readonly ok: boolean;
  readonly message: string;
  readonly code?: string;
  readonly data?: any;
}
export function serviceTokenFile(env?: NodeJS.ProcessEnv): string;
export function readServiceToken(env?: NodeJS.ProcessEnv): string;
export function busClient(options: { baseUrl?: string; token: string }): {
  summary(session?: string): Promise<any>;
  queue(command: Record<string, unknown>): Promise<{ ok: true; ids: string[] }>;
  status(id: string): Promise<any>;
  runAndWait(command: Record<string, unknown>, timeoutMs?: number): Promise<{ ok: true; results: { id: string; status: string; result: Outcome }[] }>;
  outcome(id: string, timeoutMs?: number): Promise<Outcome>;
};
export function cutAndRestore(options: {
  baseUrl?: string;
  token: string;
  session?: string;
  undo?: boolean;
  onStep?: (step: string, detail: any) => Promise<void>;
}): Promise<{ split: Outcome; removed: Outcome; restored?: Outcome }>;
