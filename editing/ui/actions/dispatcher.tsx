// The page's action dispatcher: the root's one registry with the services of the moment, handed to the
// panels through a React context, so a button, a drag or a context menu runs its operation exactly as
// a key, a native menu item or the palette would.
import { createContext, useContext, useEffect, useRef, type ReactNode } from 'react';
import type { ActionRegistry, DispatchResult } from './registry.ts';
import type { ActionArgs, ActionContext, EditorUiServices } from './types.ts';

export interface ActionDispatcher {
  readonly registry: ActionRegistry;
  /** The services the actions see now: the root's, with what mounted features offer. */
  context(): ActionContext;
  dispatch(id: string, args?: ActionArgs): DispatchResult;
  isEnabled(id: string): boolean;
  /**
   * Offers services of a mounted feature (a dialog that opens itself, a guide) to the actions that
   * need them; answers the function that withdraws them again.
   */
  offer(services: Partial<EditorUiServices>): () => void;
}

/** A dispatcher over the registry; `base` answers the root's services at the moment of each call. */
export function createActionDispatcher(registry: ActionRegistry, base: () => ActionContext): ActionDispatcher {
  const offered: Partial<EditorUiServices>[] = [];
  const context = (): ActionContext => {
    const root = base();
    if (offered.length === 0) return root;
    return { ...root, ui: Object.assign({}, root.ui, ...offered) as EditorUiServices };
  };
  return {
    registry,
    context,
    dispatch: (id, args) => registry.dispatch(id, context(), args),
    isEnabled: (id) => registry.isEnabled(id, context()),
    offer(services) {
      offered.push(services);
      return () => {
        const at = offered.indexOf(services);
        if (at >= 0) offered.splice(at, 1);
      };
    },
  };
}

const DispatcherContext = createContext<ActionDispatcher | null>(null);

export function ActionDispatcherProvider({ dispatcher, children }: { readonly dispatcher: ActionDispatcher; readonly children?: ReactNode }) {
  return <DispatcherContext.Provider value={dispatcher}>{children}</DispatcherContext.Provider>;
}

/** The root's dispatcher; a component drawn outside the root's provider is a programming error. */
export function useActionDispatcher(): ActionDispatcher {
  const dispatcher = useContext(DispatcherContext);
  if (!dispatcher) throw new Error('useActionDispatcher needs the editor root’s ActionDispatcherProvider');
  return dispatcher;
}

/** The root's dispatcher where there is one (features that also run on pages of their own). */
export function useOptionalActionDispatcher(): ActionDispatcher | null {
  return useContext(DispatcherContext);
}

/**
 * Offers a mounted feature's services to the actions while the component is mounted; each call
 * reaches the latest functions the component rendered with.
 */
export function useOfferedUiServices(services: Partial<EditorUiServices>): void {
  const dispatcher = useContext(DispatcherContext);
  const latest = useRef(services);
  latest.current = services;
  const names = Object.keys(services).sort().join(',');
  useEffect(() => {
    if (!dispatcher) return;
    const forwarding: Partial<EditorUiServices> = {};
    for (const name of names.split(',').filter(Boolean) as (keyof EditorUiServices)[]) {
      (forwarding as Record<string, (...args: unknown[]) => void>)[name] = (...args) => (latest.current[name] as ((...args: unknown[]) => void) | undefined)?.(...args);
    }
    return dispatcher.offer(forwarding);
  }, [dispatcher, names]);
}
