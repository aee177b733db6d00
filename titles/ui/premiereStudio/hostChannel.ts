// The page's line to the outside panel that shows it. The panel supplies `window.uxpHost` for the
// page's messages and delivers its own as window messages.
import type { StudioHostMessage } from './model/studioPage.ts';

export interface UxpHost {
  postMessage(message: object): void;
}

declare global {
  interface Window {
    uxpHost?: UxpHost;
  }
}

/** Hands a message to the host; without a host, or when the host throws, the message is dropped. */
export function postToHost(message: StudioHostMessage, win: Window = window): void {
  try {
    win.uxpHost?.postMessage(message);
  } catch {
    // The host is outside the page; a host that cannot take a message must not stop the page.
  }
}

/**
 * Whether a window message comes from the host. The host is the panel that shows the page: when the
 * page is framed, the window that embeds it (`window.parent`); otherwise the panel delivers its
 * messages into the page itself, so they arrive with the page's own window as their source, or with
 * no source at all when the panel's web view dispatches them natively. A message from any other
 * window (a frame inside the page, a popup, the page's opener, another tab) is not the host's, even
 * when it is well formed: such a window could otherwise rewrite the card or have the whole card
 * project posted to the host.
 */
export function isFromHost(event: MessageEvent, win: Window = window): boolean {
  const { source } = event;
  if (source === null || source === win) return true;
  return win.parent !== win && source === win.parent;
}
