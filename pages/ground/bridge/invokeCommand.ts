// The page's single entry to the native core's named commands.
import type { CommandArgs, CommandName, RawCommandBody } from './commandContract';
import { desktopScope } from './desktopGlobals';
import { desktopRefusal, failureMessage } from './desktopRuntime';

export interface CommandOptions {
  readonly headers?: Readonly<Record<string, string>>;
}

/** `A` with every key that `Shape` lacks turned into an error: an object with extra keys does not fit. */
type Exactly<A, Shape> = A extends RawCommandBody ? A : A & { readonly [K in Exclude<keyof A, keyof Shape>]: never };

/** A command's arguments may be left out when none of its keys is required. */
type InvokeRest<N extends CommandName, A> =
  object extends CommandArgs<N> ? [args?: Exactly<A, CommandArgs<N>>, options?: CommandOptions] : [args: Exactly<A, CommandArgs<N>>, options?: CommandOptions];

/**
 * Calls a named command with exactly the arguments the native table gives it. Resolves with its
 * JSON answer (null for nothing), or with an ArrayBuffer for the commands that answer raw bytes;
 * rejects with the message string itself: the command's own failure, the bridge's argument
 * message, or outside the desktop shell the desktop-version refusal naming the command.
 */
export async function invokeCommand<N extends CommandName, A extends CommandArgs<N> = CommandArgs<N>, T = unknown>(
  command: N,
  ...[args, options]: InvokeRest<N, A>
): Promise<T> {
  const scope = desktopScope();
  const core = scope.__KORVEL_INTERNALS__ ?? scope.__KORVEL__?.core;
  if (!core) throw desktopRefusal(command);
  try {
    return await core.invoke<T>(command, args ?? {}, options === undefined ? undefined : { headers: { ...options.headers } });
  } catch (error) {
    throw failureMessage(error);
  }
}

/** Calls a command whose answer the page does not use (null); resolves with nothing. */
export async function invokeCommandForEffect<N extends CommandName, A extends CommandArgs<N> = CommandArgs<N>>(command: N, ...rest: InvokeRest<N, A>): Promise<void> {
  await invokeCommand<N, A>(command, ...rest);
}

/** Bytes as the JSON commands take them: an array of numbers 0..255, element by element. */
export type ByteSource = Uint8Array | ArrayBuffer | readonly number[];

export function toByteList(bytes: ByteSource): number[] {
  if (bytes instanceof ArrayBuffer) return Array.from(new Uint8Array(bytes));
  return Array.from(bytes);
}
