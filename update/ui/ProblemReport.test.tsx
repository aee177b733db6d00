// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../app/ui/root/testing/mount.tsx';
import { helpDispatcher, withHelpActions } from './testing.tsx';
import { createNewProject } from '../../project/ui/model/document.ts';
import { operationLogEntries } from '../../pages/ui/operationLog/index.ts';
import { recordFrontendError } from './errorLog.ts';
import { ERROR_LOG_KEY } from './model/problemReport.ts';
import { CRASH_CHECK_DELAY_MS, ProblemReport, QUICK_LOG_DESCRIPTION, QUICK_NOTICE_MS, WEB_REPORT_MESSAGE, type ProblemReportServices } from './ProblemReport.tsx';

const REPORT = '/home/u/Desktop/柯維迅裁_問題回報_20261217-100000.txt';
let mounted: Mounted | undefined;
let services: ProblemReportServices & { createReport: ReturnType<typeof vi.fn>; pendingCrashes: ReturnType<typeof vi.fn>; acknowledgeCrashes: ReturnType<typeof vi.fn> };

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  services = {
    createReport: vi.fn(async () => REPORT),
    pendingCrashes: vi.fn(async () => []),
    acknowledgeCrashes: vi.fn(async () => null),
  };
});

afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.useRealTimers();
});

async function show(desktop = true): Promise<void> {
  mounted = await mount(withHelpActions(<ProblemReport project={createNewProject()} desktop={desktop} services={services} />));
}

/** Runs a Help menu item's action. */
async function send(action: string): Promise<void> {
  await act(async () => {
    helpDispatcher.dispatch(action);
  });
  await settle();
  await settle();
}

async function wait(ms: number): Promise<void> {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
  await settle();
}

const dialog = () => document.querySelector<HTMLElement>('.problem-report-dialog');
const button = (root: ParentNode, text: string) => [...root.querySelectorAll('button')].find((entry) => entry.textContent === text)!;
const click = async (element: HTMLElement) => {
  await act(async () => element.click());
  await settle();
  await settle();
};
const type = async (text: string) => {
  const area = dialog()!.querySelector('textarea')!;
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(area, text);
    area.dispatchEvent(new Event('input', { bubbles: true }));
  });
};

describe('the problem report dialog', () => {
  it('writes a report with the trimmed description, the project summary and the page log, then names the file', async () => {
    await show();
    await send('report_problem');
    await type('  預覽停住了  ');
    await click(button(dialog()!, '產生回報檔'));
    const [args] = services.createReport.mock.calls[0];
    expect(args.description).toBe('預覽停住了');
    expect(args.reveal).toBeUndefined();
    expect(args.projectSummary.split('\n')[0]).toBe('專案：未命名專案');
    expect(args.frontendLog).toContain('──────── 產生回報當下的畫面狀態 ────────');
    expect(args.frontendLog).toMatch(/（產生回報）$/);
    expect(dialog()!.querySelector('.problem-report-done .problem-report-file')?.textContent).toBe('柯維迅裁_問題回報_20261217-100000.txt');
    await click(button(dialog()!, '完成'));
    expect(dialog()).toBeNull();

    // Opening again starts a new report but keeps the typed description.
    await send('report_problem');
    expect(dialog()!.querySelector('textarea')!.value).toBe('  預覽停住了  ');
  });

  it('shows a failure in its error line and outside the shell refuses without calling anything', async () => {
    services.createReport.mockRejectedValue('寫入回報檔失敗：Permission denied');
    await show();
    await send('report_problem');
    await click(button(dialog()!, '產生回報檔'));
    expect(dialog()!.querySelector('.problem-report-error')?.textContent).toBe('寫入回報檔失敗：Permission denied');
    await mounted!.unmount();

    services.createReport.mockClear();
    await show(false);
    await send('report_problem');
    await click(button(dialog()!, '產生回報檔'));
    expect(dialog()!.querySelector('.problem-report-error')?.textContent).toBe(WEB_REPORT_MESSAGE);
    expect(services.createReport).not.toHaveBeenCalled();
  });
});

describe('the quick problem log', () => {
  it('writes a report without showing it, names the file for 6 s and logs the operation', async () => {
    await show();
    await send('quick_problem_log');
    expect(services.createReport.mock.calls[0][0]).toMatchObject({ description: QUICK_LOG_DESCRIPTION, reveal: false });
    expect(operationLogEntries().some((entry) => entry.type === '按下 記下現在的問題')).toBe(true);
    const notice = () => document.querySelector('.quick-problem-saved');
    // It names the folder the report really went to and tells the user what to do with the file.
    expect(notice()?.textContent).toContain('存在 /home/u/Desktop：柯維迅裁_問題回報_20261217-100000.txt（請先不要重開 App，回報問題時把這個檔案一起附上）');
    expect(notice()?.textContent).not.toContain('Claude');
    await wait(QUICK_NOTICE_MS);
    expect(notice()).toBeNull();
  });

  it('keeps a failure in the notice until dismissed', async () => {
    services.createReport.mockRejectedValue('磁碟已滿');
    await show();
    await send('quick_problem_log');
    const notice = () => document.querySelector('.quick-problem-saved');
    expect(notice()?.textContent).toContain('沒存成功：磁碟已滿');
    expect(notice()?.textContent).not.toContain('存在');
    await wait(QUICK_NOTICE_MS * 2);
    await click(button(notice()!, '知道了'));
    expect(notice()).toBeNull();
  });
});

describe('the crash notice', () => {
  const crash = { path: '/x/crash-1.log', name: 'crash-1.log', modifiedSecs: 1, kind: 'app' };

  it('offers a report 4 s after start when crash logs are pending, with the description started', async () => {
    services.pendingCrashes.mockResolvedValue([crash, crash]);
    await show();
    await wait(CRASH_CHECK_DELAY_MS);
    await settle();
    const notice = document.querySelector<HTMLElement>('.crash-notice[role="alert"]')!;
    expect(notice.textContent).toContain('柯維迅裁上次意外關閉了');
    await click(button(notice, '產生回報'));
    expect(dialog()!.querySelector('textarea')!.value).toBe('程式意外關閉。當時我正在：');
    expect(dialog()!.textContent).toContain('最近的錯誤訊息與當機紀錄（找到 2 筆新的）');
    expect(document.querySelector('.crash-notice[role="alert"]')).toBeNull();
  });

  it('"不用" acknowledges the crash logs and hides the notice', async () => {
    services.pendingCrashes.mockResolvedValue([crash]);
    await show();
    await wait(CRASH_CHECK_DELAY_MS);
    await settle();
    await click(button(document.querySelector('.crash-notice')!, '不用'));
    expect(services.acknowledgeCrashes).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.crash-notice')).toBeNull();
  });
});

describe('the error log', () => {
  it('records window errors and rejections once the component is mounted, and panel failures through the shared call', async () => {
    await show();
    window.dispatchEvent(new ErrorEvent('error', { error: new Error('boom'), message: 'boom' }));
    window.dispatchEvent(new ErrorEvent('error', { error: new Error('boom'), message: 'boom' }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'Script error.' }));
    recordFrontendError('panel', new Error('時間軸: bad'), 'at Panel');
    const log = JSON.parse(localStorage.getItem(ERROR_LOG_KEY)!) as Array<{ source: string; message: string; version: string }>;
    expect(log.map((entry) => [entry.source, entry.message])).toEqual([
      ['error', 'boom'],
      ['error', 'Script error.'],
      ['panel', '時間軸: bad'],
    ]);
    expect(log[0].version).toBe('0.3.630');
  });

  it('keeps working when storage is broken', () => {
    localStorage.setItem(ERROR_LOG_KEY, '{not json');
    recordFrontendError('promise', 'x');
    expect(JSON.parse(localStorage.getItem(ERROR_LOG_KEY)!)).toHaveLength(1);
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => recordFrontendError('promise', 'y')).not.toThrow();
    spy.mockRestore();
  });
});
