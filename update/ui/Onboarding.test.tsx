// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../app/ui/root/testing/mount.tsx';
import { helpDispatcher, withHelpActions } from './testing.tsx';
import { ActionDispatcherProvider, createActionDispatcher } from '../../editing/ui/actions/index.ts';
import { createEditorActionRegistry } from '../../app/ui/root/editorActionList.ts';
import { shortcutText } from '../../pages/ground/keys/keyTable.ts';
import type { ProjectDocument } from '../../project/ui/model/document.ts';
import { ONBOARDING_DELAY_MS, ONBOARDING_DONE_KEY, Onboarding, PROJECT_NOT_EMPTY_MESSAGE, WELCOME_STEPS, type OnboardingProject } from './Onboarding.tsx';

const empty: OnboardingProject = { clips: [], assets: [] };
let mounted: Mounted | undefined;
let runCommand: ReturnType<typeof vi.fn<(command: unknown, timeoutMs: number) => Promise<unknown>>>;
let importMedia: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  runCommand = vi.fn(async (_command: unknown, _timeoutMs: number): Promise<unknown> => ({ ok: true }));
  importMedia = vi.fn(() => undefined);
});

afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.useRealTimers();
});

async function show(project: OnboardingProject = empty): Promise<void> {
  mounted = await mount(withHelpActions(<Onboarding project={project} onImportMedia={importMedia} runCommand={runCommand} />));
}

async function wait(ms: number): Promise<void> {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
}

const dialog = () => document.querySelector<HTMLElement>('.onboarding-dialog');
const button = (text: string) => [...dialog()!.querySelectorAll('button')].find((entry) => entry.textContent === text);
const click = async (element: HTMLElement) => {
  await act(async () => element.click());
  await settle();
  await settle();
};
const menu = () =>
  act(async () => {
    helpDispatcher.dispatch('onboarding');
  });
async function toLastStep(): Promise<void> {
  for (let step = 1; step < WELCOME_STEPS.length; step += 1) await click(button('下一步')!);
}

describe('onboarding', () => {
  it('opens once by itself on an empty project, 2.5 s after start, and "略過" marks it done', async () => {
    await show();
    await wait(ONBOARDING_DELAY_MS - 1);
    expect(dialog()).toBeNull();
    await wait(1);
    expect(dialog()!.querySelector('h3')?.textContent).toBe('1. 放進素材');
    expect(button('上一步')).toBeUndefined();
    await click(button('略過')!);
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(ONBOARDING_DONE_KEY)).toBe('1');

    await mounted!.unmount();
    await show();
    await wait(ONBOARDING_DELAY_MS * 2);
    expect(dialog()).toBeNull();
    await menu();
    expect(dialog()).not.toBeNull();
  });

  it('stays closed at start for a project with content, and counts the project as it was at mount', async () => {
    await show({ clips: [], assets: [{}] });
    await mounted!.rerender(withHelpActions(<Onboarding project={empty} onImportMedia={importMedia} runCommand={runCommand} />));
    await wait(ONBOARDING_DELAY_MS * 2);
    expect(dialog()).toBeNull();
  });

  it('does not open over a project file the shell hands over after the start, and steps aside for one opened while it shows', async () => {
    await show();
    const handedOver: OnboardingProject = { clips: [], assets: [], projectFilePath: '/home/u/影片/空的.kvcut' };
    await mounted!.rerender(withHelpActions(<Onboarding project={handedOver} onImportMedia={importMedia} runCommand={runCommand} />));
    await wait(ONBOARDING_DELAY_MS * 2);
    expect(dialog()).toBeNull();

    await mounted!.unmount();
    await show();
    await wait(ONBOARDING_DELAY_MS);
    expect(dialog()).not.toBeNull();
    await mounted!.rerender(withHelpActions(<Onboarding project={handedOver} onImportMedia={importMedia} runCommand={runCommand} />));
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(ONBOARDING_DONE_KEY)).toBeNull();
    // Asked for from the Help menu, it stays over an open project file.
    await menu();
    expect(dialog()).not.toBeNull();
  });

  it('walks the four steps with the buttons and the step dots', async () => {
    await show();
    await menu();
    await click(button('下一步')!);
    expect(dialog()!.querySelector('h3')?.textContent).toBe('2. 剪接');
    await click(button('上一步')!);
    const dots = [...dialog()!.querySelectorAll<HTMLElement>('[role="tab"]')];
    expect(dots.map((dot) => dot.getAttribute('aria-label'))).toEqual(WELCOME_STEPS.map((step) => step.title));
    await click(dots[3]);
    expect(dialog()!.querySelector('h3')?.textContent).toBe('4. 輸出');
    expect(dots[3].getAttribute('aria-selected')).toBe('true');
    expect(button('下一步')).toBeUndefined();
    expect(button('打開範例專案')?.title).toBe('不用影片檔：深藍背景＋字卡＋教學標記');
  });

  it("names the keys of actions as the editor's action records hold them", async () => {
    const editorDispatcher = createActionDispatcher(createEditorActionRegistry(), () => ({}));
    mounted = await mount(
      <ActionDispatcherProvider dispatcher={editorDispatcher}>
        <Onboarding project={empty} onImportMedia={importMedia} runCommand={runCommand} />
      </ActionDispatcherProvider>,
    );
    await wait(ONBOARDING_DELAY_MS);
    await click(button('下一步')!);
    const body = () => dialog()!.querySelector('.onboarding-step p')?.textContent;
    expect(body()).toBe(shortcutText('空白鍵播放、B 刀片切開、Delete 刪除、⇧Delete 刪除並往前補。拖片段邊緣可以修剪，按住 ⇧ 拖就是波紋修剪。'));
    await click(button('下一步')!);
    expect(body()).toBe(
      shortcutText('時間軸上方「✦ AI 工作台」（⌘⇧A）：一鍵去停頓、自動上字幕、直式版、找 60 秒精華、YouTube 章節、檢查口誤。沒有 AI 也能免費用 Hermes。'),
    );
  });

  it('"匯入我的影片" marks it done, closes and runs the import', async () => {
    await show();
    await menu();
    await toLastStep();
    await click(button('匯入我的影片')!);
    expect(importMedia).toHaveBeenCalledTimes(1);
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(ONBOARDING_DONE_KEY)).toBe('1');
  });

  it('sends the five-card sample project to the editor and closes when it is loaded', async () => {
    await show();
    await menu();
    await toLastStep();
    await click(button('打開範例專案')!);
    expect(runCommand).toHaveBeenCalledTimes(1);
    const [command, limit] = runCommand.mock.calls[0] as [{ type: string; project: ProjectDocument }, number];
    expect(limit).toBe(30000);
    expect(command.type).toBe('set_project');
    expect(command.project.clips.map((clip) => clip.text)).toHaveLength(5);
    expect(command.project.markers.map((marker) => (marker as { id: string }).id)).toEqual([
      'marker_sample_1',
      'marker_sample_2',
      'marker_sample_3',
      'marker_sample_4',
      'marker_sample_5',
    ]);
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(ONBOARDING_DONE_KEY)).toBe('1');
  });

  it('refuses the sample over a project with an asset, and shows a failed opening while staying open', async () => {
    await show();
    await menu();
    await toLastStep();
    await mounted!.rerender(withHelpActions(<Onboarding project={{ clips: [], assets: [{}] }} onImportMedia={importMedia} runCommand={runCommand} />));
    await click(button('打開範例專案')!);
    expect(runCommand).not.toHaveBeenCalled();
    expect(dialog()!.querySelector('.onboarding-message')?.textContent).toBe(PROJECT_NOT_EMPTY_MESSAGE);

    await mounted!.rerender(withHelpActions(<Onboarding project={empty} onImportMedia={importMedia} runCommand={runCommand} />));
    runCommand.mockRejectedValueOnce(new Error('Agent app command 執行逾時。')).mockRejectedValueOnce(new Error(''));
    await click(button('打開範例專案')!);
    expect(dialog()!.querySelector('.onboarding-message')?.textContent).toBe('Agent app command 執行逾時。');
    await click(button('打開範例專案')!);
    expect(dialog()!.querySelector('.onboarding-message')?.textContent).toBe('打開範例專案失敗。');
    expect(localStorage.getItem(ONBOARDING_DONE_KEY)).toBeNull();
  });

  it('is not closed by Escape', async () => {
    await show();
    await menu();
    await act(async () => {
      document.querySelector('dialog')!.dispatchEvent(new Event('cancel', { cancelable: true }));
    });
    expect(dialog()).not.toBeNull();
  });
});
