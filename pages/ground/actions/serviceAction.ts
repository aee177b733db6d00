// Actions that work through one service of the action context: disabled while the page does not
// offer that service, and handed the service itself when they run.
import type { ActionArgs, ActionContext, ActionRecord, EditorUiServices } from '../../../editing/ui/actions/types.ts';

export type ServiceAction<S> = Omit<ActionRecord, 'perform' | 'enabled'> & {
  readonly run: (service: S, args: ActionArgs) => void;
  readonly enabled?: (service: S) => boolean;
};

/** A builder of actions over the context member `key`. */
export function serviceAction<K extends keyof ActionContext>(key: K) {
  type Service = NonNullable<ActionContext[K]>;
  return ({ run, enabled, ...record }: ServiceAction<Service>): ActionRecord => ({
    ...record,
    enabled: (context) => {
      const service = context[key];
      return service !== undefined && (enabled?.(service as Service) ?? true);
    },
    perform: (context, args) => {
      const service = context[key];
      if (service !== undefined) run(service as Service, args);
    },
  });
}

const uiAction = serviceAction('ui');

/** An action that runs the named service of the page's dialogs and features, disabled while none is offered. */
export function uiServiceAction(id: string, label: string, service: keyof EditorUiServices, extra: Pick<ActionRecord, 'keys' | 'menu'> = {}): ActionRecord {
  return uiAction({
    id,
    label,
    ...extra,
    enabled: (ui) => typeof ui[service] === 'function',
    run: (ui) => (ui[service] as (() => void) | undefined)?.(),
  });
}
