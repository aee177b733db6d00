import { describe, expect, it } from 'vitest';
import { addRule, deleteActiveSet, describeSet, removeRule, renameSet, saveActiveAsNew, updateRule } from './ruleSetEdits.ts';
import { createRuleSetStore, ruleSetStateOf, RULES_NOT_SAVED } from './ruleSetStore.ts';
import { ruleSetsProblem } from '../../../../runtime/scripts/transcript-rules.mjs';
import { BUILT_IN_RULE_SETS, DEFAULT_RULE_SET_ID, newRuleId } from './transcriptRules.ts';

const ids = () => {
  let n = 0;
  return () => `rules_test${(n += 1)}`;
};
const builtIns = ruleSetStateOf({});
const mine = { id: 'rules_m', name: '訪談', builtIn: false, rules: [{ id: 'a', type: 'fill_gap', enabled: true, maxGapSeconds: 0.5 }] };

describe('rule-set edits', () => {
  it('a change to a built-in lands on "我的指令集 1", made active; the built-in stays as it was', () => {
    const edit = updateRule(builtIns, DEFAULT_RULE_SET_ID, 'r3', { enabled: true }, ids());
    expect(edit.notice).toBe('內建的指令集不能改，已另存成「我的指令集 1」。');
    const copy = edit.state.sets.at(-1)!;
    expect(edit.state.activeId).toBe(copy.id);
    expect(copy).toMatchObject({ name: '我的指令集 1', builtIn: false, id: 'rules_test1' });
    expect(copy.rules.map((rule) => [rule.id, rule.enabled])).toEqual([
      ['r1', true],
      ['r2', true],
      ['r3', true],
    ]);
    expect(edit.state.sets[0]).toEqual(BUILT_IN_RULE_SETS[0]);
  });

  it('adding a rule to a built-in copies it too; a user set changes in place', () => {
    const withMine = ruleSetStateOf({ sets: [mine], activeId: 'rules_m' });
    const copied = addRule(withMine, 'none', 'trim_end_punctuation', ids());
    expect(copied.state.sets.at(-1)).toMatchObject({ name: '我的指令集 2', rules: [{ type: 'trim_end_punctuation', scope: 'all', enabled: true }] });
    const inPlace = updateRule(withMine, 'rules_m', 'a', { maxGapSeconds: 2 }, ids());
    expect(inPlace.notice).toBe('');
    expect(inPlace.state.sets.find((set) => set.id === 'rules_m')!.rules[0]).toMatchObject({ maxGapSeconds: 2 });
    expect(removeRule(withMine, 'rules_m', 'a').state.sets.find((set) => set.id === 'rules_m')!.rules).toEqual([]);
    expect(removeRule(withMine, DEFAULT_RULE_SET_ID, 'r1').state).toBe(withMine);
  });

  it('save as new, rename, describe and delete', () => {
    const saved = saveActiveAsNew(builtIns, ids());
    expect(saved.notice).toBe('已另存「我的指令集 1」。');
    const copy = saved.state.sets.at(-1)!;
    expect(copy.rules.map((rule) => rule.id)).toEqual(['rules_test2', 'rules_test3', 'rules_test4']);
    const renamed = renameSet(saved.state, copy.id, `  ${'長'.repeat(70)}  `).state;
    expect(renamed.sets.at(-1)!.name).toBe('長'.repeat(60));
    expect(renameSet(renamed, copy.id, '   ').state).toBe(renamed);
    expect(describeSet(renamed, copy.id, '給訪談用').state.sets.at(-1)!.description).toBe('給訪談用');
    const deleted = deleteActiveSet(renamed);
    expect(deleted.notice).toBe(`已刪除「${'長'.repeat(60)}」。`);
    expect(deleted.state).toEqual({ sets: BUILT_IN_RULE_SETS, activeId: DEFAULT_RULE_SET_ID });
    expect(deleteActiveSet(builtIns).state).toBe(builtIns);
  });

  it('new ids are "rules_", the time in base 36 and four characters', () => {
    expect(newRuleId(36 ** 3, () => 0.5)).toBe('rules_1000iiii');
  });
});

describe('rule-set store', () => {
  const replying = (handle: (init?: RequestInit) => Response) => {
    const calls: { url: string; init?: RequestInit }[] = [];
    const fetch = async (url: string, init?: RequestInit) => {
      calls.push({ url, init });
      return handle(init);
    };
    return { calls, store: createRuleSetStore({ fetch, baseUrl: 'http://service', token: 'secret' }) };
  };

  it('loads once: built-ins first, the reply sets after, an unknown active id falls back', async () => {
    const { calls, store } = replying(() => Response.json({ sets: [mine, { id: 'none', name: 'x', rules: [] }], activeId: 'gone' }));
    await Promise.all([store.loadTranscriptRules(), store.activeTranscriptRuleSet()]);
    expect(calls).toHaveLength(1);
    expect(store.get().sets.map((set) => set.id)).toEqual([DEFAULT_RULE_SET_ID, 'none', 'rules_m']);
    expect((await store.activeTranscriptRuleSet()).id).toBe(DEFAULT_RULE_SET_ID);
  });

  it('a failed load leaves the built-ins and counts as loaded', async () => {
    const { store } = replying(() => new Response('{}', { status: 500 }));
    expect((await store.activeTranscriptRuleSet()).id).toBe(DEFAULT_RULE_SET_ID);
    expect(store.loaded()).toBe(true);
  });

  it('a save publishes at once and posts only the user sets; an unreachable service keeps the new state', async () => {
    const { calls, store } = replying((init) => {
      if (init?.method === 'POST') throw new TypeError('connection refused');
      return Response.json({});
    });
    let heard = 0;
    store.subscribe(() => (heard += 1));
    const next = ruleSetStateOf({ sets: [mine], activeId: 'rules_m' });
    const saving = store.saveTranscriptRules(next);
    expect(heard).toBe(1);
    await expect(saving).rejects.toThrow(RULES_NOT_SAVED);
    expect(store.get().activeId).toBe('rules_m');
    expect(JSON.parse(String(calls.find((call) => call.init?.method === 'POST')!.init?.body))).toEqual({ sets: [mine], activeId: 'rules_m' });
  });

  it('a long marks text, a 51st rule and a 201st set are cut to what the service stores, so one of them never stops every later save', async () => {
    const { calls, store } = replying(() => Response.json({ ok: true }));
    const rule = (n: number) => ({ id: `r${n}`, type: 'split_punctuation', enabled: true, marks: '，'.repeat(150), minChars: 5 });
    const sets = Array.from({ length: 205 }, (_, n) => ({
      id: `rules_${n}`,
      name: `第 ${n} 組`,
      builtIn: false,
      rules: Array.from({ length: n === 0 ? 60 : 1 }, (_v, k) => rule(k)),
    }));
    await store.saveTranscriptRules({ sets, activeId: 'rules_0' } as never);
    const posted = JSON.parse(String(calls.at(-1)!.init?.body));
    expect(ruleSetsProblem(posted)).toBe('');
    expect([posted.sets.length, posted.sets[0].rules.length, Array.from(posted.sets[0].rules[0].marks as string).length]).toEqual([200, 50, 100]);
  });

  describe('a change made before the stored sets were read never writes over them', () => {
    // The service holds `mine`; its reads fail `downReads` times first, or the first read waits for `release`.
    const service = (downReads: number, gate?: Promise<void>) => {
      const posts: { sets: { id: string }[]; activeId: string }[] = [];
      let reads = 0;
      const fetch = async (_url: string, init?: RequestInit) => {
        if (init?.method === 'POST') {
          posts.push(JSON.parse(String(init.body)));
          return Response.json({ ok: true });
        }
        reads += 1;
        if (reads === 1 && gate) await gate;
        if (reads <= downReads) throw new TypeError('connection refused');
        return Response.json({ sets: [mine], activeId: 'rules_m' });
      };
      return { posts, store: createRuleSetStore({ fetch, baseUrl: 'http://service', token: 'secret' }) };
    };
    const toNone = (store: ReturnType<typeof createRuleSetStore>) => store.saveTranscriptRules({ ...store.get(), activeId: 'none' });

    it.each([
      ['the first read failed, the service answers now', 1],
      ['the first read is still on its way', 0],
    ])('%s: the stored set is read and written back with the change', async (_name, downReads) => {
      let release = () => {};
      const gate = downReads === 0 ? new Promise<void>((resolve) => (release = resolve)) : undefined;
      const { posts, store } = service(downReads, gate);
      const loading = store.loadTranscriptRules();
      if (downReads > 0) await loading;
      const saving = toNone(store);
      release();
      await saving;
      expect(posts.map((body) => [body.sets.map((set) => set.id), body.activeId])).toEqual([[['rules_m'], 'none']]);
      expect(store.get().sets.map((set) => set.id)).toEqual([DEFAULT_RULE_SET_ID, 'none', 'rules_m']);
      expect(store.get().activeId).toBe('none');
    });

    it('while the sets cannot be read the change stays on the page and nothing is written', async () => {
      const { posts, store } = service(99);
      await store.loadTranscriptRules();
      await expect(toNone(store)).rejects.toThrow(RULES_NOT_SAVED);
      expect(posts).toEqual([]);
      expect(store.get().activeId).toBe('none');
    });
  });
});
