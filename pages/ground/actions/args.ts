// Readers for action arguments, which arrive as plain values from keys, menus and the Agent bus.
import type { ActionArgs } from '../../../editing/ui/actions/types.ts';

/** The argument as a finite number, else the fallback. */
export function numberArg(args: ActionArgs, key: string, fallback: number): number {
  const value = args[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** The argument as a text, else nothing. */
export function textArg(args: ActionArgs, key: string): string | undefined {
  const value = args[key];
  return typeof value === 'string' ? value : undefined;
}
