// The one registry of user operations and its dispatcher. Every way of starting an operation (a key,
// a native menu item, the command palette, a context menu, the Agent command bus) looks the action up
// here and runs it through `dispatch`, so an operation behaves the same whichever way it was asked for.
import type { DesktopEventName } from '../../../pages/ground/bridge/eventContract.ts';
import { normalizeChord } from '../../../pages/ground/keys/chord.ts';
import type { ActionArgs, ActionContext, ActionRecord, KeyContext, MenuRoute } from './types.ts';

/** What became of a request to run an action. */
export type DispatchResult =
  { readonly status: 'done'; readonly id: string } | { readonly status: 'disabled'; readonly id: string } | { readonly status: 'unknown'; readonly id: string };

/** An action found for a key or a menu event, with the arguments to run it with. */
export interface ActionMatch {
  readonly action: ActionRecord;
  readonly args: ActionArgs;
}

export interface ActionRegistry {
  /** Every action in registration order. */
  list(): readonly ActionRecord[];
  get(id: string): ActionRecord | undefined;
  /** The action a chord runs in a key context, with the arguments its binding passes. */
  forChord(context: KeyContext, chord: string): ActionMatch | undefined;
  /** The native menu events the actions answer, each once. */
  menuEvents(): readonly DesktopEventName[];
  /** The route that answers a native menu event. */
  menuRoute(event: string): MenuRoute | undefined;
  /** The action a native menu event runs, with the arguments read from its payload. */
  forMenuEvent(event: string, payload?: unknown): ActionMatch | undefined;
  isEnabled(id: string, context: ActionContext): boolean;
  dispatch(id: string, context: ActionContext, args?: ActionArgs): DispatchResult;
}

/** A second binding of one chord in one key context. */
export interface ChordClash {
  readonly context: KeyContext;
  readonly chord: string;
  readonly actionIds: readonly [string, string];
}

const NO_ARGS: ActionArgs = Object.freeze({});

/** The chords bound twice within one key context, each pair once, in registration order. */
export function findChordClashes(actions: readonly ActionRecord[]): readonly ChordClash[] {
  const owners = new Map<string, string>();
  const clashes: ChordClash[] = [];
  for (const action of actions) {
    const context = action.keyContext ?? 'editor';
    for (const binding of action.keys ?? []) {
      const chord = normalizeChord(binding.chord) ?? binding.chord;
      const slot = `${context}\u0000${chord}`;
      const owner = owners.get(slot);
      if (owner === undefined) owners.set(slot, action.id);
      else clashes.push({ context, chord, actionIds: [owner, action.id] });
    }
  }
  return clashes;
}

/** Ids that name more than one action, each once. */
export function findDuplicateIds(actions: readonly ActionRecord[]): readonly string[] {
  const seen = new Set<string>();
  const duplicates = new Set<string>();
  for (const { id } of actions) (seen.has(id) ? duplicates : seen).add(id);
  return [...duplicates];
}

/**
 * Builds the registry. A duplicate id, a chord that is no chord, a chord bound twice in one key
 * context or a menu event claimed twice is a programming error and throws at start-up.
 */
export function createActionRegistry(actions: readonly ActionRecord[]): ActionRegistry {
  const duplicates = findDuplicateIds(actions);
  if (duplicates.length > 0) throw new Error(`action ids registered twice: ${duplicates.join(', ')}`);
  const clashes = findChordClashes(actions);
  if (clashes.length > 0) {
    const described = clashes.map(({ context, chord, actionIds }) => `${chord} in ${context} (${actionIds.join(' and ')})`);
    throw new Error(`chords bound twice: ${described.join('; ')}`);
  }

  const byId = new Map<string, ActionRecord>();
  const byChord = new Map<string, ActionMatch>();
  const byMenuEvent = new Map<string, { action: ActionRecord; route: MenuRoute }>();
  for (const action of actions) {
    byId.set(action.id, action);
    for (const binding of action.keys ?? []) {
      const chord = normalizeChord(binding.chord);
      if (chord === undefined) throw new Error(`action ${action.id} binds "${binding.chord}", which is no chord`);
      if (binding.menuOnly === true) continue;
      byChord.set(`${action.keyContext ?? 'editor'}\u0000${chord}`, { action, args: binding.args ?? NO_ARGS });
    }
    for (const route of action.menu ?? []) {
      const owner = byMenuEvent.get(route.event);
      if (owner) throw new Error(`menu event ${route.event} claimed by ${owner.action.id} and ${action.id}`);
      byMenuEvent.set(route.event, { action, route });
    }
  }

  const enabled = (action: ActionRecord, context: ActionContext): boolean => action.enabled?.(context) ?? true;

  return {
    list: () => actions,
    get: (id) => byId.get(id),
    forChord(context, chord) {
      const canonical = normalizeChord(chord);
      return canonical === undefined ? undefined : byChord.get(`${context}\u0000${canonical}`);
    },
    menuEvents: () => [...byMenuEvent.values()].map((entry) => entry.route.event),
    menuRoute: (event) => byMenuEvent.get(event)?.route,
    forMenuEvent(event, payload) {
      const entry = byMenuEvent.get(event);
      if (!entry) return undefined;
      const args = entry.route.args ? entry.route.args(payload) : NO_ARGS;
      return args === undefined ? undefined : { action: entry.action, args };
    },
    isEnabled(id, context) {
      const action = byId.get(id);
      return action !== undefined && enabled(action, context);
    },
    dispatch(id, context, args = NO_ARGS) {
      const action = byId.get(id);
      if (!action) return { status: 'unknown', id };
      if (!enabled(action, context)) return { status: 'disabled', id };
      action.perform(context, args);
      return { status: 'done', id };
    },
  };
}
