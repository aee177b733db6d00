// The two globals the desktop shell injects into every page it shows. Outside the shell (a plain
// browser) neither exists.

export interface DesktopEventMessage<T = unknown> {
  readonly event: string;
  readonly id: number;
  readonly payload: T;
}

export type DesktopCommandArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView;

export interface DesktopCommandOptions {
  readonly headers?: Record<string, string> | Headers;
}

// The internal bridge (`window.__KORVEL_INTERNALS__`). Calls settle once: a JSON value, or an
// ArrayBuffer for commands that answer raw bytes; failures reject with the message string itself.
export interface DesktopInternals {
  readonly origin: string;
  readonly windowLabel: string;
  readonly mediaBaseUrl: string;
  readonly version: string;
  readonly automation: boolean;
  invoke<T = unknown>(command: string, args?: DesktopCommandArgs, options?: DesktopCommandOptions): Promise<T>;
  builtin<T = unknown>(module: string, operation: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (message: DesktopEventMessage<T>) => void): Promise<() => void>;
  once<T = unknown>(event: string, handler: (message: DesktopEventMessage<T>) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
  dispatchEvent(event: string, payload: unknown): void;
  convertFileSrc(path: string): string;
}

export interface DesktopWindowHandle {
  readonly label: string;
  title(): Promise<string>;
  setTitleBarStyle(style: 'visible' | 'transparent' | 'overlay'): Promise<void>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(value: boolean): Promise<void>;
  isMaximized(): Promise<boolean>;
  toggleMaximize(): Promise<void>;
  startDragging(): Promise<void>;
}

export interface DesktopDialogFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export interface DesktopOpenDialogOptions {
  readonly title?: string;
  readonly multiple?: boolean;
  readonly directory?: boolean;
  readonly defaultPath?: string;
  readonly filters?: readonly DesktopDialogFilter[];
}

export interface DesktopSaveDialogOptions {
  readonly title?: string;
  readonly defaultPath?: string;
  readonly filters?: readonly DesktopDialogFilter[];
}

// The public face (`window.__KORVEL__`).
export interface DesktopPublic {
  readonly core: Pick<DesktopInternals, 'invoke' | 'convertFileSrc'>;
  readonly event: Pick<DesktopInternals, 'listen' | 'once' | 'emit'>;
  readonly window: { getCurrentWindow(): DesktopWindowHandle };
  readonly dialog: {
    open(options?: DesktopOpenDialogOptions): Promise<string | string[] | null>;
    save(options?: DesktopSaveDialogOptions): Promise<string | null>;
    /**
     * A message with one button (answers null), or with `buttons` a question with three buttons that
     * answers the label of the one pressed (closing it answers the cancel label).
     */
    message(
      message: string,
      options?: string | { title?: string; kind?: 'info' | 'warning' | 'error'; okLabel?: string; buttons?: { yes?: string; no?: string; cancel?: string } },
    ): Promise<string | null>;
  };
}

// Where the globals live: `window` in the pages, a plain object in tests.
export interface DesktopGlobalScope {
  __KORVEL_INTERNALS__?: DesktopInternals;
  __KORVEL__?: DesktopPublic;
  location?: { protocol: string };
}

declare global {
  interface Window {
    __KORVEL_INTERNALS__?: DesktopInternals;
    __KORVEL__?: DesktopPublic;
  }
}

// The scheme the shell serves the pages from.
export const DESKTOP_PAGE_PROTOCOL = 'korvel:';

export function desktopScope(): DesktopGlobalScope {
  return globalThis as unknown as DesktopGlobalScope;
}

export function desktopInternals(scope: DesktopGlobalScope = desktopScope()): DesktopInternals | undefined {
  return scope.__KORVEL_INTERNALS__;
}
