// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../app/ui/root/testing/mount.tsx';
import { helpDispatcher, withHelpActions } from './testing.tsx';
import { UPDATE_SETTINGS_KEY, type AppRelease } from './model/appUpdate.ts';
import { AUTO_CHECK_DELAY_MS, UpdateNotice, WEB_UPDATE_MESSAGE, type UpdateNoticeProps, type UpdateNoticeServices } from './UpdateNotice.tsx';

const release = (version: string, extra: Partial<AppRelease> = {}): AppRelease => ({
  product: 'korvel.brisktrim',
  version,
  url: `/download/brisktrim/${version}.zip`,
  bytes: 1_610_612_736,
  sha256: 'a'.repeat(64),
  notes: null,
  requirements: null,
  channel: null,
  publishedAt: null,
  ...extra,
});

const feed = (latest: AppRelease | null, history: AppRelease[] = []) => ({
  currentVersion: '0.3.630',
  origin: 'https://updates.example',
  devFeed: false,
  latest,
  history,
  error: null,
});

let mounted: Mounted | undefined;
let services: UpdateNoticeServices & { fetchFeed: ReturnType<typeof vi.fn>; install: ReturnType<typeof vi.fn>; runCommand: ReturnType<typeof vi.fn> };

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  services = {
    fetchFeed: vi.fn(async () => feed(release('0.3.700', { notes: '修正匯出', channel: 'stable' }), [release('0.3.620', { notes: '上一版' }), release('0.3.600')])),
    install: vi.fn(async () => '/home/u/.local/opt/korvel'),
    runCommand: vi.fn(async () => ({ ok: true })),
  };
});

afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.useRealTimers();
});

async function show(props: Partial<UpdateNoticeProps> = {}): Promise<HTMLElement> {
  mounted = await mount(
    withHelpActions(<UpdateNotice unsavedNewProject={false} hasProjectFile={true} projectHasContent={true} desktop={true} services={services} {...props} />),
  );
  return document.body;
}

async function wait(ms: number): Promise<void> {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
  await settle();
  await settle();
}

async function menuCheck(): Promise<void> {
  await act(async () => {
    helpDispatcher.dispatch('check_update');
  });
  await settle();
}

const bar = () => document.querySelector('.app-update-notice');
const dialog = () => document.querySelector<HTMLElement>('.app-update-dialog');
const button = (root: ParentNode, text: string) => [...root.querySelectorAll('button')].find((entry) => entry.textContent === text)!;
const click = async (element: HTMLElement) => {
  await act(async () => element.click());
  await settle();
  await settle();
};

describe('the automatic check', () => {
  it('shows the bar 8 s after start for a newer release, and "略過這版" keeps it away for good', async () => {
    await show();
    await wait(AUTO_CHECK_DELAY_MS - 1);
    expect(services.fetchFeed).not.toHaveBeenCalled();
    await wait(1);
    expect(bar()?.textContent).toContain('柯維迅裁 v0.3.700 可以更新了');
    expect(bar()?.textContent).toContain('目前是 v0.3.630。要更新再按，不會自己安裝。');
    await click(button(bar()!, '略過這版'));
    expect(bar()).toBeNull();
    expect(JSON.parse(localStorage.getItem(UPDATE_SETTINGS_KEY)!)).toEqual({ autoCheck: true, skippedVersion: '0.3.700' });

    // The next start: the check runs, the skipped version brings no bar, the dialog still offers it.
    await mounted!.unmount();
    await show();
    await wait(AUTO_CHECK_DELAY_MS);
    expect(services.fetchFeed).toHaveBeenCalledTimes(2);
    expect(bar()).toBeNull();
    await menuCheck();
    expect(dialog()!.querySelector('.app-update-release h3')?.textContent).toBe('新版 v0.3.700');
    expect(button(dialog()!, '更新並重新打開').disabled).toBe(false);
  });

  it('never runs with automatic checks turned off, or outside the desktop shell', async () => {
    localStorage.setItem(UPDATE_SETTINGS_KEY, JSON.stringify({ autoCheck: false }));
    await show();
    await wait(AUTO_CHECK_DELAY_MS * 3);
    expect(services.fetchFeed).not.toHaveBeenCalled();
    await menuCheck();
    expect(services.fetchFeed).toHaveBeenCalledTimes(1);

    await mounted!.unmount();
    localStorage.clear();
    await show({ desktop: false });
    await wait(AUTO_CHECK_DELAY_MS * 3);
    await menuCheck();
    expect(services.fetchFeed).toHaveBeenCalledTimes(1);
    expect(dialog()!.querySelector('.app-update-message')?.textContent).toBe(WEB_UPDATE_MESSAGE);
  });
});

describe('the dialog', () => {
  it('shows the release with its size and channel, the roll-back list and the setting', async () => {
    services.fetchFeed.mockResolvedValue(
      feed(
        release('0.3.700', { notes: '修正匯出', channel: 'beta', requirements: 'Debian 12' }),
        ['0.3.600', '0.3.610', '0.3.620', '0.3.500', '0.3.400', '0.3.300', '0.3.700'].map((version) =>
          release(version, { notes: version === '0.3.620' ? '長'.repeat(70) : null }),
        ),
      ),
    );
    await show();
    await menuCheck();
    const root = dialog()!;
    expect(root.querySelector('.app-update-current')?.textContent).toBe('目前版本：v0.3.630');
    expect(root.querySelector('.app-update-size')?.textContent).toBe('1.5 GB・beta');
    expect(root.querySelector('.app-update-requirements')?.textContent).toBe('需求：Debian 12');
    const rows = [...root.querySelectorAll('.app-update-rollback li')];
    expect(rows.map((row) => row.querySelector('.app-update-rollback-version')?.textContent)).toEqual(['v0.3.620', 'v0.3.610', 'v0.3.600', 'v0.3.500', 'v0.3.400']);
    expect(rows[0].querySelector('.app-update-rollback-notes')?.textContent).toBe(`${'長'.repeat(60)}…`);
    const auto = root.querySelector<HTMLInputElement>('.app-update-auto input')!;
    expect(auto.checked).toBe(true);
    await click(auto);
    expect(JSON.parse(localStorage.getItem(UPDATE_SETTINGS_KEY)!)).toEqual({ autoCheck: false, skippedVersion: null });
  });

  it.each([
    ['the running version is the latest', feed(release('0.3.630')), '✅ 已經是最新版。'],
    ['the latest fetch failed', { ...feed(null), error: '暫時無法取得更新資訊（網路或伺服器沒有回應）。' }, '暫時無法取得更新資訊（網路或伺服器沒有回應）。'],
  ])('says so when %s', async (_name, answer, text) => {
    services.fetchFeed.mockResolvedValue(answer);
    await show();
    await menuCheck();
    expect(dialog()!.querySelector('.app-update-status')?.textContent).toBe(text);
    expect(dialog()!.querySelector('.app-update-release')).toBeNull();
  });

  it('warns about an unsaved new project and offers no install for it', async () => {
    await show({ unsavedNewProject: true, hasProjectFile: false });
    await menuCheck();
    expect(dialog()!.querySelector('.app-update-warning')?.textContent).toContain('目前的專案還沒存過檔');
    expect(button(dialog()!, '更新並重新打開').disabled).toBe(true);
    expect(button(dialog()!, '改裝這版').disabled).toBe(true);
  });
});

describe('installing', () => {
  it('saves first, then installs the release exactly as delivered', async () => {
    await show();
    await menuCheck();
    await click(button(dialog()!, '更新並重新打開'));
    expect(services.runCommand).toHaveBeenCalledWith({ type: 'save_project' }, 30000);
    const [args] = services.install.mock.calls[0];
    expect(args).toEqual({ release: release('0.3.700', { notes: '修正匯出', channel: 'stable' }), allowDowngrade: false });
    expect(dialog()!.querySelector('.app-update-message')?.textContent).toBe('已換上新版，正在重新打開……');
  });

  it('rolls back with downgrades allowed', async () => {
    await show();
    await menuCheck();
    await click(button(dialog()!, '改裝這版'));
    expect(services.install.mock.calls[0][0]).toMatchObject({ release: { version: '0.3.620' }, allowDowngrade: true });
  });

  it.each([
    ['a saved project whose save fails', { hasProjectFile: true, projectHasContent: true }, false, '專案存檔失敗（磁碟已滿），所以沒有更新'],
    ['a new project with content that cannot be saved', { hasProjectFile: false, projectHasContent: true }, false, '專案存檔失敗（專案還沒存過檔），所以沒有更新'],
    ['an empty new project', { hasProjectFile: false, projectHasContent: false }, true, '已換上新版'],
  ])('%s: installs %s', async (_name, props, installs, text) => {
    services.runCommand.mockRejectedValue(new Error('磁碟已滿'));
    await show(props);
    await menuCheck();
    await click(button(dialog()!, '更新並重新打開'));
    expect(services.install).toHaveBeenCalledTimes(installs ? 1 : 0);
    expect(dialog()!.querySelector('.app-update-message')?.textContent).toContain(text);
    expect(button(dialog()!, '關閉').disabled).toBe(installs);
  });

  it('keeps the buttons disabled while an install runs and allows another try after a failure', async () => {
    let fail: (reason: string) => void = () => undefined;
    services.install.mockImplementation(() => new Promise((_resolve, reject) => (fail = reject)));
    await show();
    await menuCheck();
    await click(button(dialog()!, '更新並重新打開'));
    expect(dialog()!.querySelector('.app-update-message')?.textContent).toBe('正在下載並驗證 v0.3.700（1.5 GB）……完成後會自動重新打開。');
    expect(button(dialog()!, '更新中……').disabled).toBe(true);
    expect(button(dialog()!, '略過這版').disabled).toBe(true);
    expect(button(dialog()!, '改裝這版').disabled).toBe(true);
    await act(async () => fail('更新檔檢查碼不對（可能下載不完整或被改過），已停止。'));
    await settle();
    expect(dialog()!.querySelector('.app-update-message')?.textContent).toBe('更新檔檢查碼不對（可能下載不完整或被改過），已停止。（目前版本仍可正常使用）');
    expect(button(dialog()!, '更新並重新打開').disabled).toBe(false);
  });
});
