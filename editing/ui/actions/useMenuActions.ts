// Runs the actions that native menu events stand for: one subscription per menu event the registry
// knows, each dispatching through the registry with the page's services of that moment.
import { useEffect, useRef } from 'react';
import { EventSubscriptions, listenEvent } from '../../../app/ui/bridge';
import type { ActionRegistry } from './registry.ts';
import type { ActionContext } from './types.ts';

export function useMenuActions(registry: ActionRegistry, context: ActionContext, enabled = true): void {
  const latest = useRef(context);
  latest.current = context;
  useEffect(() => {
    if (!enabled) return;
    const subscriptions = new EventSubscriptions();
    for (const event of registry.menuEvents()) {
      subscriptions.add(
        listenEvent<unknown>(event, (payload) => {
          const match = registry.forMenuEvent(event, payload);
          if (match) registry.dispatch(match.action.id, latest.current, match.args);
        }),
      );
    }
    return () => subscriptions.dispose();
  }, [registry, enabled]);
}
