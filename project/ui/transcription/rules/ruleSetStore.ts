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

// The page's state with the stored sets it has not seen added after its own: a change made before
// the stored sets were read keeps them instead of writing over them.
function withUnseenSets(page: RuleSetState, stored: RuleSetState): RuleSetState {
  const seen = new Set(page.sets.map((set) => set.id));
  return ruleSetStateOf({ sets: [...page.sets, ...stored.sets.filter((set) => !seen.has(set.id))], activeId: page.activeId });
}

export function createRuleSetStore(options: LocalServiceOptions = {}): RuleSetStore {
  let state: RuleSetState = { sets: BUILT_IN_RULE_SETS, activeId: DEFAULT_RULE_SET_ID };
  let isLoaded = false;
  // Whether the stored sets have been read, and whether the page changed its sets before that.
  let synced = false;
  let changedUnsynced = false;
  let loading: Promise<RuleSetState> | undefined;
  let writing: Promise<unknown> = Promise.resolve();
  const listeners = new Set<() => void>();
  const publish = (next: RuleSetState) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };
  // A write replaces every stored set, so it waits until the stored ones are on the page (read
  // again when the first read failed); while they cannot be read nothing is written.
  const sync = async () => {
    if (synced) return;
    await store.loadTranscriptRules();
    if (synced) return;
    loading = undefined;
    await store.loadTranscriptRules();
    if (!synced) throw new Error(RULES_NOT_SAVED);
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
          const stored = ruleSetStateOf(reply);
          isLoaded = true;
          synced = true;
          publish(changedUnsynced ? withUnseenSets(state, stored) : stored);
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
      if (!synced) changedUnsynced = true;
      publish(ruleSetStateOf({ sets: next.sets, activeId: next.activeId }));
      // One write after the other, so the service ends with the last change even when typing fast;
      // each sends the page's sets as they are when it goes.
      const write = writing.then(async () => {
        await sync();
        const body = { sets: state.sets.filter((set) => !BUILT_IN_IDS.has(set.id)), activeId: state.activeId };
        return requestServiceJson(SERVICE_ROUTES.settingsTranscriptRules, jsonPost(body), RULES_NOT_SAVED, options);
      });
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
