// @vitest-environment happy-dom
// The quick actions' four tools: which buttons exist for which handlers, when they are greyed, and the
// toggle — a press opens the tool's panel, a second press on the current tool closes it, an open
// panel keeps what was typed while another tool or category is shown.
import { act, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount.tsx';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { QuickActions, type QuickActionsProps } from './QuickActions.tsx';
import type { QuickToolContext, QuickToolPanels } from './quickTools.ts';

const services = { runAgentCommand: vi.fn(), analyzeClipAudio: vi.fn(), analyzeShotRange: vi.fn(), requestFullRender: vi.fn() };

// A panel with a text box of its own state, so a remount (lost state) shows.
function Draft({ context, name }: { readonly context: QuickToolContext; readonly name: string }) {
  const [text, setText] = useState('');
  return (
    <div data-panel={name} data-disabled={String(context.disabled)}>
      <input value={text} onChange={(event) => setText(event.target.value)} />
      <button type="button" onClick={context.onClose}>
        關閉{name}
      </button>
    </div>
  );
}

const panels: QuickToolPanels = {
  subtitles: (context) => <Draft context={context} name="subtitles" />,
  script: (context) => <Draft context={context} name="script" />,
  translate: (context) => <Draft context={context} name="translate" />,
  tts: (context) => <Draft context={context} name="tts" />,
};

async function open(overrides: Partial<QuickActionsProps> = {}) {
  const project = fixtureDocument();
  const props: QuickActionsProps = {
    project,
    currentProject: () => project,
    selectedClipIds: [],
    busy: false,
    aiUsable: true,
    onAskAI: vi.fn(),
    onMessage: vi.fn(),
    services,
    newCommandId: (kind) => kind,
    toolPanels: panels,
    ...overrides,
  };
  const mounted = await mount(<QuickActions {...props} />);
  const root = mounted.container;
  const action = (id: string) => root.querySelector(`[data-action="${id}"]`) as HTMLButtonElement | null;
  const category = (label: string) =>
    act(async () =>
      [...root.querySelectorAll('.ai-quick-categories button')].find((b) => b.textContent?.startsWith(label))!.dispatchEvent(new MouseEvent('click', { bubbles: true })),
    );
  const press = (id: string) => act(async () => action(id)!.click());
  const panel = (name: string) => root.querySelector(`[data-panel="${name}"]`) as HTMLElement | null;
  const shown = (name: string) => {
    const found = panel(name);
    return found !== null && !(found.parentElement as HTMLElement).hidden;
  };
  const type = (name: string, text: string) =>
    act(async () => {
      const box = panel(name)!.querySelector('input') as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(box, text);
      box.dispatchEvent(new Event('input', { bubbles: true }));
    });
  return { mounted, root, action, category, press, panel, shown, type, props };
}

const handlers = {
  onAutoSubtitle: vi.fn(),
  onReplaceSubtitles: vi.fn(() => true),
  onUpdateClips: vi.fn(() => true),
  onTextToSpeech: vi.fn(async () => undefined),
};

describe('the quick actions’ tools', () => {
  it.each([
    ['no handler', {}, [], []],
    ['transcription only', { onAutoSubtitle: handlers.onAutoSubtitle }, ['subtitles', 'slips'], []],
    ['clip updates', { onUpdateClips: handlers.onUpdateClips }, ['script', 'slips', 'translate'], []],
    ['every handler', handlers, ['subtitles', 'script', 'slips', 'translate'], ['tts', 'emotion']],
  ])('with %s the tool buttons present are those its handlers allow, in table order', async (_, given, subtitles, creation) => {
    const { mounted, root, category } = await open(given);
    const ids = () => [...root.querySelectorAll('.ai-quick-grid button')].map((b) => b.getAttribute('data-action'));
    await category('字幕與校對');
    expect(ids()).toEqual(subtitles.length > 0 ? subtitles : ['slips']);
    await category('配音與字卡');
    expect(ids()).toEqual(creation.length > 0 ? creation : ['emotion']);
    if (given === handlers) {
      expect(root.querySelector('[data-action="tts"]')?.textContent).toBe('文字轉語音把文字轉成配音，新增到聲音軌');
      await category('字幕與校對');
      expect([...root.querySelectorAll('.ai-quick-grid button strong')].map((b) => b.textContent)).toEqual(['自動上字幕', '原稿校正字幕', '檢查口誤', '翻譯字幕']);
    }
    await mounted.unmount();
  });

  it('a press opens the panel, a second press closes it, and an open panel keeps its text while another tool or category shows', async () => {
    const { mounted, action, category, press, panel, shown, type } = await open(handlers);
    await category('字幕與校對');
    expect(panel('script')).toBeNull();
    await press('script');
    expect(shown('script')).toBe(true);
    expect(action('script')!.getAttribute('aria-pressed')).toBe('true');
    await type('script', '你好嗎？我很好。');

    // Another tool becomes current: the script panel stays mounted but hidden, its button no longer pressed.
    await press('translate');
    expect(shown('translate')).toBe(true);
    expect(shown('script')).toBe(false);
    expect(action('script')!.getAttribute('aria-pressed')).toBe('false');
    // Back to the script tool: the panel opens where it was, text kept (a press on a non-current tool opens).
    await press('script');
    expect(shown('script')).toBe(true);
    expect((panel('script')!.querySelector('input') as HTMLInputElement).value).toBe('你好嗎？我很好。');

    // Another category hides the panel, coming back shows it again.
    await category('配音與字卡');
    expect(shown('script')).toBe(false);
    await category('字幕與校對');
    expect(shown('script')).toBe(true);

    // The current tool pressed again closes its panel (its text gone), and again reopens it empty.
    await press('script');
    expect(panel('script')).toBeNull();
    expect(action('script')!.getAttribute('aria-pressed')).toBe('false');
    await press('script');
    expect((panel('script')!.querySelector('input') as HTMLInputElement).value).toBe('');
    // The panel's own close clears its flag; the other open panel stays.
    await act(async () => panel('script')!.querySelector('button')!.click());
    expect(panel('script')).toBeNull();
    expect(panel('translate')).not.toBeNull();
    await mounted.unmount();
  });

  it('greys the tools while busy and the translation while the AI provider is unusable, and passes that to the panels', async () => {
    const busy = await open({ ...handlers, busy: true });
    await busy.category('字幕與校對');
    expect(['subtitles', 'script', 'translate'].map((id) => busy.action(id)!.disabled)).toEqual([true, true, true]);
    await busy.mounted.unmount();

    const noAi = await open({ ...handlers, aiUsable: false });
    await noAi.category('字幕與校對');
    expect(['subtitles', 'script', 'slips', 'translate'].map((id) => noAi.action(id)!.disabled)).toEqual([false, false, true, true]);
    await noAi.press('script');
    expect(noAi.panel('script')!.dataset.disabled).toBe('false');
    await noAi.mounted.unmount();
  });

  it('the subtitle panel needs the replace handler and the speech panel the speech handler', async () => {
    const { mounted, category, press, panel, action } = await open({ onAutoSubtitle: handlers.onAutoSubtitle, onUpdateClips: handlers.onUpdateClips });
    await category('字幕與校對');
    await press('subtitles');
    expect(action('subtitles')!.getAttribute('aria-pressed')).toBe('true');
    expect(panel('subtitles')).toBeNull();
    await category('配音與字卡');
    expect(action('tts')).toBeNull();
    await mounted.unmount();

    const speech = await open({ onTextToSpeech: handlers.onTextToSpeech });
    await speech.category('配音與字卡');
    await speech.press('tts');
    expect(speech.shown('tts')).toBe(true);
    await speech.mounted.unmount();
  });
});
