// Named events between the pages and the native core, by the names of the native event table.
// Outside the desktop shell subscriptions are skipped (they resolve with a stop function that does
// nothing) and sending does nothing.
import { desktopScope, type DesktopEventMessage } from './desktopGlobals';
import type { DesktopEventName, PageEventName } from './eventContract';

export type StopListening = () => void | Promise<void>;

function eventBridge() {
  const scope = desktopScope();
  return scope.__KORVEL_INTERNALS__ ?? scope.__KORVEL__?.event;
}

const nothingToStop: StopListening = () => undefined;

/** Listens to a core event; the handler receives each payload until the returned function is called. */
export function listenEvent<T = unknown>(name: DesktopEventName, handler: (payload: T) => void): Promise<StopListening> {
  return listenAppEvent<T>(name, (message) => handler(message.payload));
}

/** Like `listenEvent`, but the handler receives the whole message ({event, id, payload}). */
export async function listenAppEvent<T = unknown>(name: DesktopEventName, handler: (message: DesktopEventMessage<T>) => void): Promise<StopListening> {
  const bridge = eventBridge();
  if (!bridge) return nothingToStop;
  return bridge.listen<T>(name, handler);
}

/** Sends an event to the core and every window; fire and forget, a failure is ignored. */
export async function emitEvent(name: PageEventName, payload?: unknown): Promise<void> {
  const bridge = eventBridge();
  if (!bridge) return;
  try {
    await bridge.emit(name, payload);
  } catch {
    // Sending is best effort: a page that cannot reach the core carries on.
  }
}

function stopQuietly(stop: StopListening): void {
  try {
    const result = stop();
    if (result instanceof Promise) result.catch(() => undefined);
  } catch {
    // A failing stop function changes nothing for the component that is going away.
  }
}

/**
 * The subscriptions of one component. `add` takes a pending subscription; `dispose` (on unmount)
 * stops every subscription it holds, and any that arrives later is stopped as soon as it arrives.
 * Failed subscriptions and failing stop functions are ignored.
 */
export class EventSubscriptions {
  private readonly stops: StopListening[] = [];
  private disposed = false;

  add(pending: Promise<StopListening>): void {
    pending.then(
      (stop) => {
        if (this.disposed) stopQuietly(stop);
        else this.stops.push(stop);
      },
      () => undefined,
    );
  }

  dispose(): void {
    this.disposed = true;
    for (const stop of this.stops.splice(0)) stopQuietly(stop);
  }
}
