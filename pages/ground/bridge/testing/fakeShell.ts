// A stand-in for the desktop shell's injected globals in unit tests. Every command call is recorded
// as it would cross the transport: JSON arguments through a JSON round trip (so absent optional
// keys disappear), raw bytes as they are.
import { vi } from 'vitest';
import type { DesktopCommandArgs, DesktopCommandOptions, DesktopEventMessage, DesktopInternals, DesktopPublic } from '../desktopGlobals';

export interface RecordedCall {
  readonly command: string;
  readonly args: unknown;
  readonly headers?: Record<string, string>;
}

export type CommandAnswer = (call: RecordedCall) => unknown;

export interface FakeShell {
  readonly calls: RecordedCall[];
  readonly emitted: { name: string; payload: unknown }[];
  /** Delivers a core event to the page's listeners. */
  dispatch(name: string, payload: unknown): void;
  /** How many listeners the page has for a core event now. */
  listening(name: string): number;
  readonly saveDialog: ReturnType<typeof vi.fn>;
}

function isBytes(value: unknown): value is ArrayBuffer | ArrayBufferView {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}

/** Installs both globals; remove them with `vi.unstubAllGlobals()`. */
export function installFakeShell(answer: CommandAnswer = () => null, options: { publicOnly?: boolean } = {}): FakeShell {
  const calls: RecordedCall[] = [];
  const emitted: { name: string; payload: unknown }[] = [];
  const listeners = new Map<string, Set<(message: DesktopEventMessage) => void>>();

  const invoke = async (command: string, args?: DesktopCommandArgs, invokeOptions?: DesktopCommandOptions) => {
    const sent = isBytes(args) ? args : JSON.parse(JSON.stringify(args ?? {}));
    const headers = invokeOptions?.headers as Record<string, string> | undefined;
    const call: RecordedCall = headers ? { command, args: sent, headers } : { command, args: sent };
    calls.push(call);
    return answer(call);
  };
  const listen = async (event: string, handler: (message: DesktopEventMessage) => void) => {
    const handlers = listeners.get(event) ?? new Set();
    listeners.set(event, handlers);
    handlers.add(handler);
    return () => {
      handlers.delete(handler);
    };
  };
  const emit = async (name: string, payload?: unknown) => {
    emitted.push({ name, payload });
  };
  const saveDialog = vi.fn(async () => null as string | null);

  const publicFace = {
    core: { invoke },
    event: { listen, emit },
    dialog: { save: saveDialog },
  } as unknown as DesktopPublic;
  vi.stubGlobal('__KORVEL__', publicFace);
  if (!options.publicOnly) vi.stubGlobal('__KORVEL_INTERNALS__', { invoke, listen, emit } as unknown as DesktopInternals);

  return {
    calls,
    emitted,
    saveDialog,
    listening: (name) => listeners.get(name)?.size ?? 0,
    dispatch(name, payload) {
      for (const handler of listeners.get(name) ?? []) handler({ event: name, id: 1, payload });
    },
  };
}
