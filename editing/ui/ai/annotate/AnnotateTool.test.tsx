// @vitest-environment happy-dom
// The annotate tool on the user's path with fake services: a click draws nothing, an empty request
// shows the hint, the offline planner shows its plan at once and applies it with the job's command
// id; a real provider closes the panel, fails with the service's text, and the offline retry plans.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { createAiJobStore } from '../model/aiJobStore.ts';
import { AnnotateTool, type AnnotateServices } from './AnnotateTool.tsx';
import { createAnnotateMode } from './annotateMode.ts';

const connection = (providerId: string, providerName: string) => ({ providerId, providerName, status: 'connected', model: `${providerId}-default` });

async function openTool(project: ProjectDocument, services: AnnotateServices) {
  const session = createEditorSession(project, { now: () => 0, later: () => undefined });
  session.state.playheadFrame = 320;
  const mode = createAnnotateMode();
  const jobs = createAiJobStore();
  const report = vi.fn();
  mode.set(true);
  const mounted = await mount(<AnnotateTool session={session} report={report} services={services} jobs={jobs} mode={mode} />);
  const layer = () => mounted.container.querySelector('.ai-annotate-layer') as HTMLElement;
  layer().getBoundingClientRect = () => ({ left: 0, top: 0, width: 100, height: 100, right: 100, bottom: 100, x: 0, y: 0, toJSON: () => ({}) });
  const panel = () => document.body.querySelector('.ai-annotate-panel') as HTMLElement | null;
  const pointer = (type: string, x: number, y: number) =>
    act(async () => {
      layer().dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y, pointerId: 1 }));
    });
  const drag = async (from: readonly [number, number], to: readonly [number, number]) => {
    await pointer('pointerdown', ...from);
    await pointer('pointermove', ...to);
    await pointer('pointerup', ...to);
  };
  const button = (text: string) => [...(panel()?.querySelectorAll('button') ?? [])].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
  const type = async (text: string) => {
    const input = panel()!.querySelector('input') as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
  };
  return { mounted, session, mode, jobs, report, layer, panel, drag, pointer, button, type };
}

describe('the annotate tool', () => {
  it('with the offline planner: a click draws nothing, nothing drawn asks for a drawing, a circled title plans and applies once', async () => {
    const services: AnnotateServices = { requestPlan: vi.fn(), applyPlan: vi.fn(async () => undefined) };
    const tool = await openTool({ ...fixtureDocument(), aiConnection: connection('mock', 'Mock AI') }, services);
    await tool.pointer('pointerdown', 40, 40);
    await tool.pointer('pointerup', 40, 40);
    expect(tool.layer().querySelectorAll('.ai-annotate-stroke')).toHaveLength(0);
    await act(async () => tool.button('交給 AI')!.click());
    expect(tool.panel()!.textContent).toContain('先在畫面上圈出問題，或寫一句哪裡不 OK。');
    expect(tool.jobs.jobs('project_fixture')).toHaveLength(0);

    await tool.drag([30, 70], [70, 95]);
    expect(tool.layer().querySelectorAll('.ai-annotate-stroke')).toHaveLength(1);
    expect(tool.panel()!.querySelector('.ai-annotate-context')?.textContent).toBe('圈在畫面下方 → 對象：文字「標題」 · 00:00:10:20');
    await tool.type('字太小');
    await act(async () => tool.button('交給 AI')!.click());
    await settle();
    expect(tool.mode.isOn()).toBe(true);
    expect(tool.panel()!.textContent).toMatch(/字級放大到 \d+px/);
    expect(services.requestPlan).not.toHaveBeenCalled();

    await act(async () => tool.button('套用（可 Undo）')!.click());
    await settle();
    const [plan, commandId] = vi.mocked(services.applyPlan).mock.calls[0];
    expect(plan.operations).toEqual([{ op: 'set_text_style', clipId: 't1', textStyle: { fontSize: expect.any(Number) } }]);
    expect(commandId).toMatch(/^annotate_aijob_/);
    expect(tool.report).toHaveBeenCalledWith('success', '已套用 AI 圈選修改（1 個操作）；可 Ctrl+Z 復原。');
    expect(tool.mode.isOn()).toBe(false);
    await tool.mounted.unmount();
  });

  it('with a command-line provider: the panel closes, the job fails with the service’s text, and the offline retry plans', async () => {
    const services: AnnotateServices = {
      requestPlan: vi.fn(async () => Promise.reject(new Error('這台電腦沒有安裝可用的 AI 服務。'))),
      applyPlan: vi.fn(),
    };
    const tool = await openTool({ ...fixtureDocument(), aiConnection: connection('codex', 'Codex') }, services);
    await tool.drag([30, 70], [70, 95]);
    await tool.type('字太小');
    await act(async () => tool.button('交給 AI')!.click());
    await settle();
    expect(tool.mode.isOn()).toBe(false);
    expect(tool.panel()).toBeNull();
    const request = vi.mocked(services.requestPlan).mock.calls[0][0];
    expect(request).toMatchObject({ providerId: 'codex', selectedClipId: 't1' });
    expect(request.prompt).toContain('使用者說：字太小');
    const [job] = tool.jobs.jobs('project_fixture');
    expect(job).toMatchObject({ status: 'error', message: '這台電腦沒有安裝可用的 AI 服務。', canFallback: true, seen: false });

    // Back from its mark: the job's drawing and message.
    tool.jobs.focus(job.id);
    await act(async () => tool.mode.set(true));
    await settle();
    expect(tool.panel()!.textContent).toContain('這台電腦沒有安裝可用的 AI 服務。');
    await act(async () => tool.button('改用離線規則版再試')!.click());
    await settle();
    expect(tool.panel()!.textContent).toMatch(/字級放大到 \d+px/);
    expect(tool.jobs.jobs('project_fixture')).toEqual([expect.objectContaining({ id: job.id, status: 'done' })]);
    await tool.mounted.unmount();
  });
});
