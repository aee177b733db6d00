// Child processes of an export: spawned with argument lists (never a shell), empty standard input,
// standard error kept for the failure text, and killed when the export is cancelled.
import { spawn } from 'node:child_process';

/** The error a cancelled export rejects with. */
export function abortError(): Error {
  const error = new Error('輸出已取消。');
  error.name = 'AbortError';
  return error;
}

export function isAbortError(error: unknown): boolean {
  return error instanceof Error && error.name === 'AbortError';
}

/** Throws the cancellation error when the signal has fired. */
export function throwIfAborted(signal: AbortSignal): void {
  if (signal.aborted) throw abortError();
}

/** A program that ended with a failure: its exit and the end of its standard error. */
export class ToolError extends Error {
  constructor(
    readonly program: string,
    readonly exitCode: number | null,
    readonly stderr: string,
  ) {
    super(`${program} failed (${exitCode === null ? 'killed' : `exit ${exitCode}`}): ${lastLines(stderr, 6)}`);
    this.name = 'ToolError';
  }
}

function lastLines(text: string, count: number): string {
  return text.trim().split('\n').slice(-count).join('\n');
}

export interface RunOptions {
  readonly signal: AbortSignal;
  /** Called with each complete line of standard output. */
  readonly onStdoutLine?: (line: string) => void;
  readonly cwd?: string;
}

export interface RunResult {
  readonly stdout: string;
  readonly stderr: string;
}

const KEPT_OUTPUT = 256 * 1024;

/**
 * Runs a program to its end. Resolves when it exits with 0; rejects with a `ToolError` otherwise,
 * and with the cancellation error once the signal fires (the child is killed and reaped first).
 */
export function runTool(program: string, args: readonly string[], options: RunOptions): Promise<RunResult> {
  const { signal } = options;
  if (signal.aborted) return Promise.reject(abortError());
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], cwd: options.cwd });
    let stdout = '';
    let stderr = '';
    let pending = '';
    let spawnError: Error | undefined;
    const onAbort = () => child.kill('SIGKILL');
    signal.addEventListener('abort', onAbort, { once: true });
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (chunk: string) => {
      if (stdout.length < KEPT_OUTPUT) stdout += chunk;
      if (!options.onStdoutLine) return;
      pending += chunk;
      let newline = pending.indexOf('\n');
      while (newline >= 0) {
        options.onStdoutLine(pending.slice(0, newline).trimEnd());
        pending = pending.slice(newline + 1);
        newline = pending.indexOf('\n');
      }
    });
    child.stderr.on('data', (chunk: string) => {
      stderr = (stderr + chunk).slice(-KEPT_OUTPUT);
    });
    child.on('error', (error) => {
      spawnError = error;
    });
    child.on('close', (code) => {
      signal.removeEventListener('abort', onAbort);
      if (signal.aborted) reject(abortError());
      else if (spawnError) reject(new ToolError(program, null, spawnError.message));
      else if (code === 0) resolve({ stdout, stderr });
      else reject(new ToolError(program, code, stderr));
    });
  });
}
