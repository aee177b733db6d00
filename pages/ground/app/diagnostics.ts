// Page diagnostics sent to the local service through the Agent bridge client. They never fail visibly.
import { isDesktopRuntime, postDiagnosticEvent } from '../bridge';

export function sendDiagnostic(type: string, message?: string, data?: unknown): void {
  void postDiagnosticEvent({
    type,
    runtime: isDesktopRuntime() ? 'desktop' : 'browser',
    ...(message !== undefined ? { message } : {}),
    ...(data !== undefined ? { data } : {}),
  });
}

// The reason of an error event or a rejection, as a message and a stack.
export function describeFailure(reason: unknown): { message: string; stack?: string } {
  if (reason instanceof Error) return { message: reason.message, ...(reason.stack ? { stack: reason.stack } : {}) };
  if (typeof reason === 'string') return { message: reason };
  try {
    return { message: JSON.stringify(reason) ?? String(reason) };
  } catch {
    return { message: String(reason) };
  }
}
