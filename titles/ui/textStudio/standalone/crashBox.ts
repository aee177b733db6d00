// The studio window's last line of defence: every uncaught error and rejected promise of the page
// is written into a box along the bottom of the window, so a failure is seen even when nothing of
// the studio could be drawn. Installed before anything else of the page runs.

export const CRASH_BOX_ID = 'text-studio-crash';

/** Appends a text to the crash box, creating the box on first use. */
export type ShowStudioError = (text: string) => void;

declare global {
  interface Window {
    __textStudioShowError?: ShowStudioError;
  }
}

/** A window error as the box writes it: message, stack and source on lines of their own. */
export function windowErrorText(message: string, stack: string | undefined, filename: string | undefined, lineno: number | undefined): string {
  let text = `字卡工作室出錯：${message}`;
  if (stack) text += `\n${stack}`;
  if (filename) text += `\n@ ${filename}:${lineno ?? 0}`;
  return `${text}\n`;
}

/** A rejected promise as the box writes it: the reason's stack, or its text. */
export function rejectionText(reason: unknown): string {
  if (reason instanceof Error && reason.stack) return `${reason.stack}\n`;
  return `${String(reason)}\n`;
}

function crashBox(doc: Document): HTMLPreElement {
  const existing = doc.getElementById(CRASH_BOX_ID);
  if (existing instanceof HTMLPreElement) return existing;
  const box = doc.createElement('pre');
  box.id = CRASH_BOX_ID;
  Object.assign(box.style, {
    position: 'fixed',
    left: '0',
    right: '0',
    bottom: '0',
    margin: '0',
    maxHeight: '45vh',
    overflow: 'auto',
    padding: '12px 16px',
    background: 'var(--studio-crash-bg)',
    color: 'var(--studio-crash-text)',
    font: '12px/1.5 Menlo, monospace',
    whiteSpace: 'pre-wrap',
    overflowWrap: 'anywhere',
    zIndex: '2147483647',
  } satisfies Partial<CSSStyleDeclaration>);
  (doc.body ?? doc.documentElement).appendChild(box);
  return box;
}

/** Listens to the window's errors and rejections and publishes the box's writer as `__textStudioShowError`. */
export function installTextStudioCrashBox(win: Window = window): ShowStudioError {
  const show: ShowStudioError = (text) => {
    const box = crashBox(win.document);
    box.textContent = `${box.textContent ?? ''}${text}`;
  };
  win.addEventListener('error', (event: ErrorEvent) => {
    const stack = event.error instanceof Error ? event.error.stack : undefined;
    show(windowErrorText(event.message || String(event.error), stack, event.filename || undefined, event.lineno));
  });
  win.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => show(rejectionText(event.reason)));
  win.__textStudioShowError = show;
  return show;
}
