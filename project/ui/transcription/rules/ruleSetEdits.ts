// Edits of the rule sets, each (state, …) → the next state and the notice to show. A built-in set
// never changes: changing one of its rules or adding one works on a copy ("我的指令集 n") that is
// added and made active. Pure; ids come from the caller's `newId`.
import type { RuleSetState } from './ruleSetStore.ts';
import { newRule, type CaptionRule, type CaptionRuleSet, type CaptionRuleType } from './transcriptRules.ts';

export interface RuleSetEdit {
  readonly state: RuleSetState;
  readonly notice: string;
}

type NewId = () => string;

const userSetCount = (state: RuleSetState) => state.sets.filter((set) => !set.builtIn).length;
const copyName = (state: RuleSetState) => `我的指令集 ${userSetCount(state) + 1}`;

const replaceSet = (state: RuleSetState, set: CaptionRuleSet): RuleSetState => ({
  ...state,
  sets: state.sets.map((entry) => (entry.id === set.id ? set : entry)),
});

export function chooseRuleSet(state: RuleSetState, id: string): RuleSetEdit {
  return { state: state.sets.some((set) => set.id === id) ? { ...state, activeId: id } : state, notice: '' };
}

// A change to a set's rules: in place for a user set, on a new active copy for a built-in.
function changeRules(state: RuleSetState, setId: string, change: (rules: readonly CaptionRule[]) => readonly CaptionRule[], newId: NewId): RuleSetEdit {
  const set = state.sets.find((entry) => entry.id === setId);
  if (!set) return { state, notice: '' };
  if (!set.builtIn) return { state: replaceSet(state, { ...set, rules: change(set.rules) }), notice: '' };
  const name = copyName(state);
  const copy: CaptionRuleSet = { ...structuredClone(set), id: newId(), name, builtIn: false, rules: change(structuredClone(set.rules)) };
  return { state: { sets: [...state.sets, copy], activeId: copy.id }, notice: `內建的指令集不能改，已另存成「${name}」。` };
}

/** A rule's check box or parameters changed. */
export function updateRule(state: RuleSetState, setId: string, ruleId: string, patch: Partial<CaptionRule>, newId: NewId): RuleSetEdit {
  return changeRules(
    state,
    setId,
    (rules) => rules.map((rule) => (rule.id === ruleId ? ({ ...rule, ...patch, id: rule.id, type: rule.type } as CaptionRule) : rule)),
    newId,
  );
}

/** A new rule from its template at the end of the set. */
export function addRule(state: RuleSetState, setId: string, type: CaptionRuleType, newId: NewId): RuleSetEdit {
  const rule = newRule(type, newId());
  return changeRules(state, setId, (rules) => [...rules, rule], newId);
}

/** "✕" on a rule of a user set. */
export function removeRule(state: RuleSetState, setId: string, ruleId: string): RuleSetEdit {
  const set = state.sets.find((entry) => entry.id === setId);
  if (!set || set.builtIn) return { state, notice: '' };
  return { state: replaceSet(state, { ...set, rules: set.rules.filter((rule) => rule.id !== ruleId) }), notice: '' };
}

/** "另存新指令集": the active set copied with new rule ids and its description, added and made active. */
export function saveActiveAsNew(state: RuleSetState, newId: NewId): RuleSetEdit {
  const set = state.sets.find((entry) => entry.id === state.activeId);
  if (!set) return { state, notice: '' };
  const name = copyName(state);
  const copy: CaptionRuleSet = {
    id: newId(),
    name,
    builtIn: false,
    ...(set.description ? { description: set.description } : {}),
    rules: set.rules.map((rule) => ({ ...structuredClone(rule), id: newId() })),
  };
  return { state: { sets: [...state.sets, copy], activeId: copy.id }, notice: `已另存「${name}」。` };
}

/** "刪除這組": the active user set removed, the first set made active. */
export function deleteActiveSet(state: RuleSetState): RuleSetEdit {
  const set = state.sets.find((entry) => entry.id === state.activeId);
  if (!set || set.builtIn) return { state, notice: '' };
  const sets = state.sets.filter((entry) => entry.id !== set.id);
  return { state: { sets, activeId: sets[0]!.id }, notice: `已刪除「${set.name}」。` };
}

/** "改名" › "確定": the trimmed name, at most 60 characters; an empty one changes nothing. */
export function renameSet(state: RuleSetState, setId: string, name: string): RuleSetEdit {
  const set = state.sets.find((entry) => entry.id === setId);
  const trimmed = Array.from(name.trim()).slice(0, 60).join('');
  if (!set || set.builtIn || trimmed === '') return { state, notice: '' };
  return { state: replaceSet(state, { ...set, name: trimmed }), notice: '' };
}

/** The "用途與特別之處" box of a user set, at most 2000 characters. */
export function describeSet(state: RuleSetState, setId: string, description: string): RuleSetEdit {
  const set = state.sets.find((entry) => entry.id === setId);
  if (!set || set.builtIn) return { state, notice: '' };
  const text = Array.from(description).slice(0, 2000).join('');
  const { description: _old, ...rest } = set;
  return { state: replaceSet(state, text === '' ? rest : { ...rest, description: text }), notice: '' };
}
