// @vitest-environment happy-dom
// The workbench on the user's path with fake services: a chat reply with a plan is reviewed and
// applied with one command id, excluded operations are left out, failures land in the history, and
// the silence cut names every track.
import { act, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { AiWorkbenchPanel, type WorkbenchServices } from './AiWorkbenchPanel.tsx';

const available = { providers: ['hermes', 'claude', 'codex'].map((id) => ({ id, enabled: true, available: id === 'codex' })) };

function services(overrides: Partial<WorkbenchServices> = {}): WorkbenchServices {
  return {
    requestAiChat: vi.fn(),
    loadAiProviders: vi.fn(async () => available),
    openProviderDocs: vi.fn(async () => undefined),
    runAgentCommand: vi.fn(async () => ({ ok: true })),
    analyzeClipAudio: vi.fn(),
    analyzeShotRange: vi.fn(),
    requestFullRender: vi.fn(),
    ...overrides,
  };
}

async function open(
  fakes: WorkbenchServices,
  start: ProjectDocument = { ...fixtureDocument(), aiConnection: { providerId: 'codex', providerName: 'Codex', status: 'connected', model: 'codex-default' } },
) {
  let latest = start;
  function Harness() {
    const [project, setProject] = useState(start);
    latest = project;
    return (
      <AiWorkbenchPanel
        project={project}
        currentProject={() => latest}
        selectedClipIds={[]}
        services={fakes}
        onChatHistoryChange={(messages) => setProject((document) => (latest = { ...document, aiChatHistory: messages }))}
        onReviewOperation={() => undefined}
        newCommandId={(kind) => `${kind}_fixed`}
      />
    );
  }
  const mounted = await mount(<Harness />);
  await settle();
  const root = mounted.container;
  const button = (text: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement | undefined;
  const type = async (text: string) => {
    const box = root.querySelector('textarea') as HTMLTextAreaElement;
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
      setter.call(box, text);
      box.dispatchEvent(new Event('input', { bubbles: true }));
    });
  };
  return { mounted, root, button, type, project: () => latest };
}

const planReply = {
  intent: 'edit',
  reply: '建議兩項。',
  plan: {
    id: 'plan_1',
    provider: 'codex',
    createdAt: '2026-12-18T00:00:00.000Z',
    operations: [
      { op: 'add_marker', frame: 10, label: '看這裡' },
      { op: 'delete_clip', clipId: 'missing' },
    ],
  },
  applyCommand: { type: 'apply_operations', prompt: 'x', operations: [] },
};

describe('the AI workbench', () => {
  it('reviews a plan, sends history without the new request, and applies only the kept operations with the plan’s one command id', async () => {
    const fakes = services({ requestAiChat: vi.fn(async () => planReply) });
    const { mounted, root, button, type, project } = await open(fakes);
    await type('加個標記');
    await act(async () => button('送出')!.click());
    await settle();
    const sent = vi.mocked(fakes.requestAiChat).mock.calls[0][0];
    expect(sent).toMatchObject({ prompt: '加個標記', providerId: 'codex', history: [] });
    expect(project().aiChatHistory.map((m) => (m as { content: string }).content)).toEqual(['加個標記', '建議兩項。']);

    const cards = [...root.querySelectorAll('.ai-plan-ops li')];
    expect(cards[0].textContent).toContain('0 - 40');
    expect(cards[0].querySelector('button')?.textContent).toBe('跳到');
    expect(cards[1].querySelectorAll('button')).toHaveLength(0);
    expect(root.textContent).toContain('不可套用');
    expect(button('套用保留項目')!.disabled).toBe(true);

    // Leaving out the invalid operation makes the kept plan valid.
    await act(async () => (cards[1].querySelector('input') as HTMLInputElement).click());
    expect(root.textContent).toContain('已保留 1 / 2 個 operation');
    expect(button('套用保留項目')!.disabled).toBe(false);
    // Leaving out every operation disables applying.
    await act(async () => (cards[0].querySelector('input') as HTMLInputElement).click());
    expect(button('套用保留項目')!.disabled).toBe(true);
    await act(async () => (cards[0].querySelector('input') as HTMLInputElement).click());

    vi.mocked(fakes.runAgentCommand).mockRejectedValueOnce(new Error('Agent bridge request timeout.'));
    await act(async () => button('套用保留項目')!.click());
    await settle();
    expect(root.querySelector('.ai-notice')?.textContent).toBe('Agent bridge request timeout.');
    await act(async () => button('套用保留項目')!.click());
    await settle();
    const [first, second] = vi.mocked(fakes.runAgentCommand).mock.calls.map(([command]) => command as { id: string; operations: unknown[] });
    expect(first.id).toBe('ai_apply_fixed');
    expect(second.id).toBe(first.id);
    expect(second.operations).toEqual([{ op: 'add_marker', frame: 10, label: '看這裡' }]);
    expect(root.querySelector('.ai-plan')).toBeNull();
    await mounted.unmount();
  });

  it('the emotion cards send the library and fonts along, and a sticker the plan names is reviewed over its own length', async () => {
    const heart = {
      key: 'heart',
      version: 1,
      type: 'sticker',
      name: '愛心',
      description: '',
      category: '反應',
      tags: [],
      files: { main: 'heart.png' },
      defaults: { durationSeconds: 2 },
    };
    const reply = {
      ...planReply,
      plan: { ...planReply.plan, operations: [{ op: 'add_library_object', objectKey: 'heart', trackId: 'v2', timelineStartFrame: 30 }] },
    };
    const fakes = services({
      requestAiChat: vi.fn(async () => reply),
      aiResources: { libraryIndex: async () => ({ root: '/library', objects: [heart] }), fontFamilies: async () => ['Noto Sans'], textCardFile: async () => undefined },
    });
    const { mounted, root, button } = await open(fakes);
    await act(async () => button('剪輯整理節奏、精華與畫面')!.click());
    await act(async () => (root.querySelector('[data-action="highlight"]') as HTMLButtonElement).click());
    await settle();
    expect(vi.mocked(fakes.requestAiChat).mock.calls[0][0]).not.toHaveProperty('resources');
    await act(async () => button('配音與字卡聲音與情緒表現')!.click());
    await act(async () => (root.querySelector('[data-action="emotion"]') as HTMLButtonElement).click());
    await settle();
    const sent = vi.mocked(fakes.requestAiChat).mock.calls[1][0] as { resources: { stickers: { key: string }[]; fonts: string[]; popStyles: unknown[] } };
    expect(sent.resources.stickers.map((entry) => entry.key)).toEqual(['heart']);
    expect(sent.resources.fonts).toEqual(['Noto Sans']);
    expect(sent.resources.popStyles.length).toBeGreaterThan(0);
    // Two seconds at 30 fps from frame 30, not the three seconds of an unknown sticker.
    expect(root.querySelector('.ai-plan-ops li')?.textContent).toContain('30 - 90');
    await mounted.unmount();
  });

  it('a failed request appends the service’s text, and a provider that is not installed shows the guide and blocks sending', async () => {
    const fakes = services({ requestAiChat: vi.fn(async () => Promise.reject(new Error('這台電腦沒有安裝可用的 AI 服務。'))) });
    const { mounted, root, button, type, project } = await open(fakes);
    await type('你好');
    await act(async () => button('送出')!.click());
    await settle();
    expect(project().aiChatHistory.map((m) => (m as { content: string }).content)).toEqual(['你好', '目前無法完成：這台電腦沒有安裝可用的 AI 服務。']);
    expect(root.querySelector('.ai-provider-guide')).toBeNull();
    await mounted.unmount();

    const hermes = await open(services(), {
      ...fixtureDocument(),
      aiConnection: { providerId: 'hermes', providerName: 'Hermes', status: 'connected', model: 'hermes-default' },
    });
    expect(hermes.root.querySelector('.ai-provider-guide')?.textContent).toContain('這台電腦找不到 Hermes');
    expect(hermes.root.querySelector('option[value="hermes"]')?.textContent).toBe('Hermes · 免費額度可用 · 還沒裝');
    await hermes.type('你好');
    expect(hermes.button('送出')!.disabled).toBe(true);
    expect((hermes.root.querySelector('[data-action="highlight"]') as HTMLButtonElement).disabled).toBe(true);
    expect((hermes.root.querySelector('[data-action="shots"]') as HTMLButtonElement).disabled).toBe(false);
    await hermes.mounted.unmount();
  });

  it('previews the pauses and cuts them on every track, reusing the preview’s command id on a retry', async () => {
    const windows = Array.from({ length: 30 }, (_, i) => ({ start: i / 10, end: (i + 1) / 10, rmsDb: i < 10 || i >= 20 ? -20 : -70 }));
    const fakes = services({ analyzeClipAudio: vi.fn(async () => ({ windows, peakDb: -10, activeRmsDb: -20, duration: 3 })) });
    const document = fixtureDocument();
    const { mounted, root, button } = await open(fakes, { ...document, clips: document.clips.filter((clip) => clip.id === 'c1a') });
    await act(async () => (root.querySelector('[data-action="silence"]') as HTMLButtonElement).click());
    await settle();
    expect(root.querySelector('[data-testid="silence-preview"]')?.textContent).toContain('找到 1 段停頓，共 0.67秒');
    vi.mocked(fakes.runAgentCommand).mockRejectedValueOnce(new Error('Agent bridge request timeout.'));
    await act(async () => button('確認剪掉')!.click());
    await settle();
    await act(async () => button('確認剪掉')!.click());
    await settle();
    const commands = vi.mocked(fakes.runAgentCommand).mock.calls.map(([command]) => command);
    expect(commands).toEqual([
      { id: 'silence_fixed', type: 'ripple_delete_ranges', ranges: [[35, 55]], trackIds: ['v2', 'v1', 'a1', 'a2'] },
      { id: 'silence_fixed', type: 'ripple_delete_ranges', ranges: [[35, 55]], trackIds: ['v2', 'v1', 'a1', 'a2'] },
    ]);
    expect(root.querySelector('.ai-notice')?.textContent).toBe('已剪掉 1 段停頓，共 0.67秒。請播放檢查；不滿意按 Ctrl+Z 復原。');
    await mounted.unmount();
  });
});
