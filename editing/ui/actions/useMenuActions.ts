// Runs the actions that native menu events stand for: one subscription per menu event the registry
// knows, each dispatching through the page's dispatcher with the services of that moment.
import { useEffect } from 'react';
import { EventSubscriptions, listenEvent } from '../../../pages/ground/bridge';
import type { ActionDispatcher } from './dispatcher.tsx';

export function useMenuActions(dispatcher: ActionDispatcher, enabled = true): void {
  useEffect(() => {
    if (!enabled) return;
    const { registry } = dispatcher;
    const subscriptions = new EventSubscriptions();
    for (const event of registry.menuEvents()) {
      const listening = listenEvent<unknown>(event, (payload) => {
        const match = registry.forMenuEvent(event, payload);
        if (match) dispatcher.dispatch(match.action.id, match.args);
      });
      // A route that names its failure line logs it when the shell refuses the subscription.
      const failure = registry.menuRoute(event)?.listenFailure;
      if (failure !== undefined) listening.catch((error: unknown) => console.warn(failure, error));
      subscriptions.add(listening);
    }
    return () => subscriptions.dispose();
  }, [dispatcher, enabled]);
}
