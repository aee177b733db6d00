// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { RecoveryDialog } from './RecoveryDialog';

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

const version = (name: string, path: string, kind = 'autosave') => ({ projectName: name, kind, savedAt: 1_700_000_000_000, path });

function buttonNamed(container: HTMLElement, text: string): HTMLButtonElement {
  const button = [...container.querySelectorAll('button')].find((each) => each.textContent === text);
  if (!button) throw new Error(`no button ${text}`);
  return button;
}

describe('RecoveryDialog', () => {
  it('shows only the list of the last chosen path when two switches overlap', async () => {
    const replies = new Map([
      ['/p/a.kvcut', deferred<unknown>()],
      ['/p/b.kvcut', deferred<unknown>()],
    ]);
    const unsaved = deferred<unknown>();
    const listVersions = vi.fn((path: string | null) => (path === null ? unsaved.promise : replies.get(path)!.promise));
    const chosen = ['/p/a.kvcut', '/p/b.kvcut'];
    const view = await mount(
      <RecoveryDialog
        initialProjectPath={null}
        openVersion={async () => false}
        onClose={() => undefined}
        listVersions={listVersions}
        chooseProjectFile={async () => chosen.shift() ?? null}
      />,
    );
    expect(listVersions).toHaveBeenLastCalledWith(null);
    expect(buttonNamed(view.container, '未存檔的自動存檔').getAttribute('aria-pressed')).toBe('true');
    expect(view.container.textContent).toContain('本機未存檔專案');

    await act(async () => buttonNamed(view.container, '選擇專案檔…').click());
    await act(async () => buttonNamed(view.container, '選擇專案檔…').click());
    expect(listVersions.mock.calls.map((call) => call[0])).toEqual([null, '/p/a.kvcut', '/p/b.kvcut']);

    await act(async () => replies.get('/p/b.kvcut')!.resolve([version('B 專案', '/r/b1.kvcut', 'history')]));
    await act(async () => replies.get('/p/a.kvcut')!.resolve([version('A 專案', '/r/a1.kvcut')]));
    await act(async () => unsaved.resolve([version('自動甲', '/r/u.kvcut')]));
    expect(view.container.textContent).toContain('B 專案');
    expect(view.container.textContent).toContain('手動存檔前的版本');
    expect(view.container.textContent).not.toContain('A 專案');
    expect(view.container.textContent).not.toContain('自動甲');
    await view.unmount();
  });

  it('shows a failing list above an empty list and stays usable', async () => {
    const listVersions = vi.fn(async (path: string | null) => {
      if (path === '/p/a.kvcut') throw '無法讀取復原版本';
      return [version('X', '/r/x.kvcut')];
    });
    const view = await mount(<RecoveryDialog initialProjectPath="/p/a.kvcut" openVersion={async () => false} onClose={() => undefined} listVersions={listVersions} />);
    await settle();
    expect(view.container.querySelector('[role="alert"]')?.textContent).toBe('無法讀取復原版本');
    expect(view.container.textContent).toContain('目前沒有可用的復原版本。');
    await act(async () => buttonNamed(view.container, '未存檔的自動存檔').click());
    await settle();
    expect(view.container.querySelector('[role="alert"]')).toBeNull();
    expect(view.container.textContent).toContain('X');
    await view.unmount();
  });

  it('stays open when the open flow reports no success, and closes when it opened the copy', async () => {
    const onClose = vi.fn();
    const answers = [false, true];
    const openVersion = vi.fn(async () => answers.shift() ?? false);
    const view = await mount(
      <RecoveryDialog initialProjectPath="/p/a.kvcut" openVersion={openVersion} onClose={onClose} listVersions={async () => [version('A', '/r/a1.kvcut')]} />,
    );
    await settle();
    await act(async () => buttonNamed(view.container, '開啟副本').click());
    expect(openVersion).toHaveBeenCalledWith('/p/a.kvcut', '/r/a1.kvcut');
    expect(onClose).not.toHaveBeenCalled();
    expect(buttonNamed(view.container, '開啟副本').disabled).toBe(false);
    await act(async () => buttonNamed(view.container, '開啟副本').click());
    expect(onClose).toHaveBeenCalledTimes(1);
    await view.unmount();
  });
});
