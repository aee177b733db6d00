import { useEffect, useEffectEvent } from 'react';
import { EventSubscriptions, listenEvent } from './desktopEvents';
import type { DesktopEventName } from './eventContract';

/**
 * Listens to a core event while the component is mounted. The latest handler is always the one
 * called, so a new handler on each render does not subscribe again; a subscription that settles
 * after unmount is stopped at once.
 */
export function useDesktopEvent<T = unknown>(name: DesktopEventName, handler: (payload: T) => void): void {
  const onEvent = useEffectEvent(handler);
  useEffect(() => {
    const subscriptions = new EventSubscriptions();
    subscriptions.add(listenEvent<T>(name, (payload) => onEvent(payload)));
    return () => subscriptions.dispose();
  }, [name]);
}
