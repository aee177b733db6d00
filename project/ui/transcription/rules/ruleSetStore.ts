// The page's rule sets: the two built-ins first, then the user's own sets, which the local service
// keeps in the user data folder, and the active set's id. Loaded once on first need; every change
// is published to the listeners at once and then written to the service. One store per page.
import { jsonPost, requestServiceJson, type LocalServiceOptions } from '../../../../pages/ground/bridge/localService.ts';
import { SERVICE_ROUTES } from '../../../../runtime/scripts/service-routes.mjs';
import { BUILT_IN_IDS, BUILT_IN_RULE_SETS, DEFAULT_RULE_SET_ID, MAX_USER_SETS, readCaptionRuleSet, type CaptionRuleSet } from './transcriptRules.ts';

export const RULES_NOT_SAVED = '指令集沒存成功（輸出服務沒有回應）。';

export interface RuleSetState {
  readonly sets: readonly CaptionRuleSet[];
  readonly activeId: string;
}

export interface RuleSetStore {
  get(): RuleSetState;
  loaded(): boolean;
  subscribe(listener: () => void): () => void;
  /** Reads the user's sets from the service; a failure leaves the built-ins. */
  loadTranscriptRules(): Promise<RuleSetState>;
  /** Publishes the state, then writes the user sets and the active id; rejects with RULES_NOT_SAVED. */
  saveTranscriptRules(state: RuleSetState): Promise<void>;
  /** The active set, the store loaded first when it has not been. */
  activeTranscriptRuleSet(): Promise<CaptionRuleSet>;
}

/** The state of a service reply: built-ins, then the reply's own sets; an active id it does not know falls back. */
export function ruleSetStateOf(reply: unknown): RuleSetState {
  const record = typeof reply === 'object' && reply !== null ? (reply as Record<string, unknown>) : {};
  const user = (Array.isArray(record.sets) ? record.sets : []).map(readCaptionRuleSet).filter((set): set is CaptionRuleSet => set !== null);
  const seen = new Set<string>();
  const sets = [...BUILT_IN_RULE_SETS, ...user.filter((set) => !seen.has(set.id) && (seen.add(set.id), true)).slice(0, MAX_USER_SETS)];
  const activeId = typeof record.activeId === 'string' && sets.some((set) => set.id === record.activeId) ? record.activeId : DEFAULT_RULE_SET_ID;
  return { sets, activeId };
}

/** The active set of a state, else the default built-in. */
export function activeSetOf(state: RuleSetState): CaptionRuleSet {
  return state.sets.find((set) => set.id === state.activeId) ?? BUILT_IN_RULE_SETS[0]!;
}

export function createRuleSetStore(options: LocalServiceOptions = {}): RuleSetStore {
  let state: RuleSetState = { sets: BUILT_IN_RULE_SETS, activeId: DEFAULT_RULE_SET_ID };
  let isLoaded = false;
  let loading: Promise<RuleSetState> | undefined;
  let writing: Promise<unknown> = Promise.resolve();
  const listeners = new Set<() => void>();
  const publish = (next: RuleSetState) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };
  const store: RuleSetStore = {
    get: () => state,
    loaded: () => isLoaded,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    loadTranscriptRules() {
      loading ??= requestServiceJson(SERVICE_ROUTES.settingsTranscriptRules, { method: 'GET' }, RULES_NOT_SAVED, options)
        .then((reply) => {
          isLoaded = true;
          publish(ruleSetStateOf(reply));
          return state;
        })
        .catch(() => {
          isLoaded = true;
          publish(state);
          return state;
        });
      return loading;
    },
    async saveTranscriptRules(next) {
      publish(ruleSetStateOf({ sets: next.sets, activeId: next.activeId }));
      const body = { sets: state.sets.filter((set) => !BUILT_IN_IDS.has(set.id)), activeId: state.activeId };
      // One write after the other, so the service ends with the last change even when typing fast.
      const write = writing.then(() => requestServiceJson(SERVICE_ROUTES.settingsTranscriptRules, jsonPost(body), RULES_NOT_SAVED, options));
      writing = write.catch(() => undefined);
      try {
        await write;
      } catch {
        throw new Error(RULES_NOT_SAVED);
      }
    },
    async activeTranscriptRuleSet() {
      if (!isLoaded) await store.loadTranscriptRules();
      return activeSetOf(state);
    },
  };
  return store;
}

/** The page's rule sets. */
export const transcriptRuleSets = createRuleSetStore();
