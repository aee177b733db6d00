// The page's single entry to the native core's named commands.
import type { DesktopCommandName } from './commandNames';
import { desktopScope } from './desktopGlobals';
import { desktopRefusal, failureMessage } from './desktopRuntime';

/** One JSON object of camelCase arguments, keyed as the command table names them. */
export type CommandArguments = { readonly [key: string]: unknown };

/** Raw bytes travel as the request body (with their parameters in `x-` headers). */
export type CommandPayload = CommandArguments | ArrayBuffer | ArrayBufferView;

export interface CommandOptions {
  readonly headers?: Readonly<Record<string, string>>;
}

/**
 * Calls a named command. Resolves with its JSON answer (null for nothing), or with an ArrayBuffer
 * for the commands that answer raw bytes; rejects with the message string itself: the command's own
 * failure, the bridge's argument message, or outside the desktop shell the desktop-version refusal
 * naming the command.
 */
export async function invokeCommand<T = unknown>(
  command: DesktopCommandName,
  args: CommandPayload = {},
  options?: CommandOptions,
): Promise<T> {
  const scope = desktopScope();
  const core = scope.__KORVEL_INTERNALS__ ?? scope.__KORVEL__?.core;
  if (!core) throw desktopRefusal(command);
  try {
    return await core.invoke<T>(command, args, options === undefined ? undefined : { headers: { ...options.headers } });
  } catch (error) {
    throw failureMessage(error);
  }
}

/** Calls a command whose answer the page does not use (null); resolves with nothing. */
export async function invokeCommandForEffect(command: DesktopCommandName, args: CommandArguments = {}): Promise<void> {
  await invokeCommand<unknown>(command, args);
}

/** Bytes as the JSON commands take them: an array of numbers 0..255, element by element. */
export type ByteSource = Uint8Array | ArrayBuffer | readonly number[];

export function toByteList(bytes: ByteSource): number[] {
  if (bytes instanceof ArrayBuffer) return Array.from(new Uint8Array(bytes));
  return Array.from(bytes);
}
