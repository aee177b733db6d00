// @vitest-environment happy-dom
// The subtitle processing panel over a store whose service answers (or does not): choosing and
// changing sets, the copy a built-in's change makes, and tidying the captions on the timeline.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { createRuleSetStore, RULES_NOT_SAVED } from '../../../../project/ui/transcription/rules/ruleSetStore.ts';
import { makeClip } from '../../timeline/ops/fixtures.ts';
import { SubtitleRulesPanel, type SubtitleRulesPanelProps } from './SubtitleRulesPanel.tsx';

const SPEECH = '他說：「我不會，也不想學。」然後就走了。';
const project = {
  ...createNewProject(new Date(0)),
  fps: 30,
  clips: [makeClip('c1', 'v2', 0, 0, 140, { text: SPEECH, label: SPEECH }), makeClip('c2', 'v2', 150, 0, 30, { text: '好。', label: '好。' })],
};

async function open(saves: 'ok' | 'down', overrides: Partial<SubtitleRulesPanelProps> = {}, stored: unknown = { sets: [], activeId: 'demo_punctuation_gap' }) {
  const posted: unknown[] = [];
  const fetch = async (_url: string, init?: RequestInit) => {
    if (init?.method !== 'POST') return Response.json(stored);
    if (saves === 'down') throw new TypeError('connection refused');
    posted.push(JSON.parse(String(init.body)));
    return Response.json({ ok: true });
  };
  const store = createRuleSetStore({ fetch, baseUrl: 'http://service', token: 'secret' });
  const props: SubtitleRulesPanelProps = {
    project,
    selectedClipIds: [],
    onReplaceSubtitles: vi.fn(() => true),
    onMessage: vi.fn(),
    onClose: vi.fn(),
    store,
    now: () => new Date(5000),
    ...overrides,
  };
  const mounted = await mount(<SubtitleRulesPanel {...props} />);
  await settle();
  const root = mounted.container;
  const button = (text: string) => [...root.querySelectorAll('button')].find((entry) => entry.textContent?.trim() === text)!;
  const click = (element: Element) => act(async () => (element as HTMLElement).click());
  return { root, props, store, posted, button, click };
}

describe('subtitle processing panel', () => {
  it('shows the sets, the default active, its rules and the tidy preview', async () => {
    const { root, button } = await open('ok');
    expect([...root.querySelectorAll('.subtitle-rules-sets button')].map((entry) => [entry.textContent, entry.getAttribute('aria-pressed')])).toEqual([
      ['🔒 示範：標點斷句＋補空隙', 'true'],
      ['🔒 不整理（原樣）', 'false'],
    ]);
    expect([...root.querySelectorAll('.subtitle-rules-list > li strong')].map((entry) => entry.textContent)).toEqual([
      '遇到標點就斷句',
      '字幕之間的空隙補起來',
      '去除標點',
    ]);
    expect(root.querySelector('[data-testid="subtitle-tidy-preview"]')?.textContent).toBe('處理範圍：字幕最多的軌道 V2｜2 句 → 3 句；將變更 2 句');
    expect(button('只整理現有字幕').disabled).toBe(false);
    // 重新聽打 exists only with a transcribe handler.
    expect(button('重新聽打並新增字幕')).toBeUndefined();
  });

  it('changing a built-in saves a copy, made active, and says so', async () => {
    const { root, props, posted, click } = await open('ok');
    await click(root.querySelector('[data-rule="trim_end_punctuation"] input[type="checkbox"]')!);
    await settle();
    expect(props.onMessage).toHaveBeenCalledWith('內建的指令集不能改，已另存成「我的指令集 1」。');
    expect(posted).toHaveLength(1);
    const saved = posted[0] as { sets: { id: string; name: string; rules: { enabled: boolean }[] }[]; activeId: string };
    expect(saved.sets.map((set) => set.name)).toEqual(['我的指令集 1']);
    expect(saved.activeId).toBe(saved.sets[0]!.id);
    expect(saved.sets[0]!.rules.map((rule) => rule.enabled)).toEqual([true, true, true]);
    expect(root.querySelector('.subtitle-rules-sets [aria-pressed="true"]')?.textContent).toBe('我的指令集 1');
  });

  it('改名 renames the set it was opened on: choosing another set closes the name box', async () => {
    const mine = (id: string, name: string) => ({ id, name, builtIn: false, rules: [] });
    const { root, button, click, store } = await open('ok', {}, { sets: [mine('rules_a', '訪談'), mine('rules_b', '旅遊')], activeId: 'rules_a' });
    const nameBox = () => root.querySelector<HTMLInputElement>('input[aria-label="指令集名稱"]');
    await click(button('改名'));
    expect(nameBox()?.value).toBe('訪談');
    await click(button('旅遊'));
    await settle();
    expect(nameBox()).toBeNull();
    await click(button('改名'));
    expect(nameBox()?.value).toBe('旅遊');
    await click(button('確定'));
    await settle();
    expect(
      store
        .get()
        .sets.slice(2)
        .map((set) => set.name),
    ).toEqual(['訪談', '旅遊']);
  });

  it('says when the service did not keep a change, and the page keeps it', async () => {
    const { props, button, click, store } = await open('down');
    await click(button('🔒 不整理（原樣）'));
    await settle();
    expect(props.onMessage).toHaveBeenCalledWith(RULES_NOT_SAVED);
    expect(store.get().activeId).toBe('none');
    expect(button('只整理現有字幕').disabled).toBe(true);
  });

  it('只整理現有字幕 replaces the scope in one edit with stamped clips, and reports it', async () => {
    const { props, button, click } = await open('ok');
    await click(button('只整理現有字幕'));
    const [removeIds, clips] = vi.mocked(props.onReplaceSubtitles).mock.calls[0]!;
    expect(removeIds).toEqual(['c1', 'c2']);
    expect(clips.map((clip) => [clip.id, clip.text, Array.isArray(clip.subtitleRuleHistory)])).toEqual([
      ['c1', '他說：「我不會，也不想學。」', true],
      ['c1_r2', '然後就走了。', true],
      ['c2', '好。', false],
    ]);
    expect(vi.mocked(props.onMessage).mock.calls.at(-1)![0]).toMatch(/^已用「示範：標點斷句＋補空隙」整理現有字幕：2 句 → 3 句，變更 2 句；/u);
  });

  it('a refused edit reports nothing; 重新聽打 starts the transcription and closes', async () => {
    const onTranscribe = vi.fn();
    const { props, button, click } = await open('ok', { onReplaceSubtitles: vi.fn(() => false), onTranscribe });
    await click(button('只整理現有字幕'));
    expect(props.onMessage).not.toHaveBeenCalled();
    await click(button('重新聽打並新增字幕'));
    expect(onTranscribe).toHaveBeenCalledTimes(1);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });
});
