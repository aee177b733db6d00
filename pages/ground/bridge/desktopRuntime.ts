// Whether the page runs inside the desktop shell, and the texts the page shows when a feature needs
// the shell. The pages also run in an ordinary browser (a preview without the shell), so every
// desktop-only call checks first and refuses with a message the caller can show.
import { DESKTOP_PAGE_PROTOCOL, desktopScope, type DesktopGlobalScope } from './desktopGlobals';

/** The desktop shell's name as the refusal texts show it. */
export const DESKTOP_SHELL_NAME = '柯維迅裁';

/**
 * True when the page carries either of the shell's two bridge globals, or was loaded through the
 * shell's own page scheme.
 */
export function isDesktopRuntime(scope: DesktopGlobalScope = desktopScope()): boolean {
  if (scope.__KORVEL_INTERNALS__ || scope.__KORVEL__) return true;
  return scope.location?.protocol === DESKTOP_PAGE_PROTOCOL;
}

/** Only the shell's internal bridge global: for the few callers that need its extra operations. */
export function hasDesktopInternals(scope: DesktopGlobalScope = desktopScope()): boolean {
  return scope.__KORVEL_INTERNALS__ !== undefined;
}

/** "<feature> 需要在 柯維迅裁 桌面版裡執行。" */
export function desktopRefusal(featurePhrase: string): string {
  return `${featurePhrase} 需要在 ${DESKTOP_SHELL_NAME} 桌面版裡執行。`;
}

/**
 * Runs a desktop-only call inside the shell; outside it rejects with the refusal text of the
 * feature (a plain string, as command failures are) without calling anything.
 */
export function desktopOnly<T>(featurePhrase: string, call: () => Promise<T>): Promise<T> {
  if (!isDesktopRuntime()) return Promise.reject(desktopRefusal(featurePhrase));
  return call();
}

/** Runs a call inside the shell; outside it resolves with the given empty value instead. */
export function desktopOr<T>(emptyValue: T, call: () => Promise<T>): Promise<T> {
  if (!isDesktopRuntime()) return Promise.resolve(emptyValue);
  return call();
}

/**
 * The message of a failure as a caller shows it: commands reject with the message string itself,
 * the service client with Error objects; anything else is turned into text.
 */
export function failureMessage(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'object' && reason !== null && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return String(reason);
}
