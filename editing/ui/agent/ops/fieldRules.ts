// The strict reading of agent requests: a number outside its range is refused (never clamped), an
// enumeration must name one of its members, a required text must not be blank. Every refusal is an
// `AgentCommandError` whose message names the field by its path ("transform.scale").
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { AgentCommandError } from '../agentCommand.ts';

export const MAX_FRAME = Number.MAX_SAFE_INTEGER;

const bound = (value: number): string => (value === Infinity ? 'Infinity' : String(value));

/** A finite number within min..max, else the number rule's refusal. */
export function numberIn(value: unknown, name: string, min: number, max: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new AgentCommandError(`${name} 必須是數字。`);
  if (value < min || value > max) throw new AgentCommandError(`${name} 必須在 ${bound(min)} 到 ${bound(max)} 之間。`);
  return value;
}

/** Like `numberIn`, nothing when the value is absent. */
export function optionalNumberIn(value: unknown, name: string, min: number, max: number): number | undefined {
  return value === undefined ? undefined : numberIn(value, name, min, max);
}

/** A trimmed text that is not blank, else "{name} 不能是空白。". */
export function requiredText(value: unknown, name: string): string {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text === '') throw new AgentCommandError(`${name} 不能是空白。`);
  return text;
}

/** One of the members, else the given refusal with the value. */
export function member<T extends string>(value: unknown, members: readonly T[], refusal: (value: string) => string): T {
  if (typeof value === 'string' && (members as readonly string[]).includes(value)) return value as T;
  throw new AgentCommandError(refusal(String(value)));
}

/** A boolean, or the fallback when absent or not a boolean. */
export function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

/** The record, or an empty one. */
export function recordOf(value: unknown): JsonRecord {
  return isRecord(value) ? value : {};
}

/** The error's message, else a thrown non-blank text, else the fallback. */
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return fallback;
}

/** A "#rrggbb" text in lower case, else the fallback in lower case. */
export function normalizeHexColor(text: unknown, fallback: string): string {
  return typeof text === 'string' && /^#[0-9a-f]{6}$/i.test(text) ? text.toLowerCase() : fallback.toLowerCase();
}

/** The trimmed text, or nothing when blank or not a text. */
export function trimmedOrNothing(text: unknown): string | undefined {
  if (typeof text !== 'string') return undefined;
  const trimmed = text.trim();
  return trimmed === '' ? undefined : trimmed;
}

/** Same length and every element identical. */
export function sameSequence<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((value, index) => value === b[index]);
}
