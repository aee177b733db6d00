export interface ChildProcessInfo {
  pid: number;
  command: string[];
}

export interface EditorSession {
  readonly appPid: number | undefined;
  readonly driverPid: number | undefined;
  executeAsync<T = unknown>(script: string, args?: unknown[]): Promise<T>;
  execute<T = unknown>(script: string, args?: unknown[]): Promise<T>;
  title(): Promise<string>;
  url(): Promise<string>;
  alertText(): Promise<string>;
  sendAlertText(text: string): Promise<unknown>;
  acceptAlert(): Promise<unknown>;
  dismissAlert(): Promise<unknown>;
  screenshot(): Promise<Buffer>;
  drag(from: { x: number; y: number }, to: { x: number; y: number }, steps?: number): Promise<unknown>;
  close(): Promise<void>;
}

export interface StartEditorOptions {
  binary: string;
  args?: string[];
  env?: NodeJS.ProcessEnv;
  cwd?: string;
  timeoutMs?: number;
}

export function startEditor(options: StartEditorOptions): Promise<EditorSession>;
export function childProcesses(parentPid: number): ChildProcessInfo[];
export function isRunning(pid: number): boolean;
export const WAIT_FOR_BRIDGE: string;

export interface EditorSandbox {
  readonly root: string;
  readonly home: string;
  readonly env: NodeJS.ProcessEnv;
  remove(): void;
}
export function makeEditorSandbox(prefix: string, options?: { runtime?: boolean }): EditorSandbox;
export function sharedRuntimeDir(): string;
export function serviceTokenOf(env: NodeJS.ProcessEnv): string | undefined;
export function inPage<T = unknown>(editor: EditorSession, body: string, args?: unknown[]): Promise<T>;
export function editorBinary(buildDir?: string): string;
