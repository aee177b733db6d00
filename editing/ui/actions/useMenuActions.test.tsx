// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { createActionDispatcher } from './dispatcher';
import { createActionRegistry } from './registry';
import { useMenuActions } from './useMenuActions';
import { workspaceActions } from './workspaceActions';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

function MenuListener() {
  useMenuActions(createActionDispatcher(createActionRegistry(workspaceActions), () => ({})));
  return null;
}

describe('menu event subscriptions', () => {
  it('logs 外掛選單連線失敗 once per 外掛 menu request the shell will not let the page hear', async () => {
    const refused = new Set(['plugins-open-requested', 'plugins-all-requested', 'plugins-manage-requested', 'window-layout-preset-requested']);
    const listen = vi.fn(async (event: string) => {
      if (refused.has(event)) throw new Error(`no ${event}`);
      return () => undefined;
    });
    vi.stubGlobal('__KORVEL_INTERNALS__', { listen, emit: async () => undefined, invoke: async () => null });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await mount(<MenuListener />);
    await settle();
    expect(listen).toHaveBeenCalledWith('plugins-all-requested', expect.any(Function));
    // The layout request names no failure line: its refusal stays quiet.
    expect(warn.mock.calls.map(([line, error]) => [line, (error as Error).message])).toEqual([
      ['外掛選單連線失敗', 'no plugins-open-requested'],
      ['外掛選單連線失敗', 'no plugins-all-requested'],
      ['外掛選單連線失敗', 'no plugins-manage-requested'],
    ]);
  });
});
