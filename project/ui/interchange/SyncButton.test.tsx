// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount';
import { PREMIERE_SYNC_BUTTON, SyncButton } from './SyncButton';
import { createSyncStatusStore, SYNC_MESSAGE_MS } from './syncStatus';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.useRealTimers();
});

const button = () => mounted!.container.querySelector('button')!;
const status = () => mounted!.container.querySelector<HTMLElement>('[role="status"]')!;

describe('sync button', () => {
  it('reads "同步中…" and is disabled while busy, shows the state beside it and the details as tooltips', async () => {
    const store = createSyncStatusStore();
    const onSync = vi.fn();
    mounted = await mount(<SyncButton status={store} {...PREMIERE_SYNC_BUTTON} onSync={onSync} />);
    expect([button().textContent, button().title, button().disabled]).toEqual(['⇄ 同步 Pr', PREMIERE_SYNC_BUTTON.hint, false]);
    await act(async () => button().click());
    expect(onSync).toHaveBeenCalledTimes(1);
    await act(async () => store.set({ state: 'busy', message: '檢查 Pr 有沒有連上…' }));
    expect([button().textContent, button().disabled, status().textContent, status().className]).toEqual([
      '同步中…',
      true,
      '檢查 Pr 有沒有連上…',
      'timeline-sync-status is-busy',
    ]);
    await act(async () => store.set({ state: 'error', message: 'Pr 沒有連上', details: '沒帶過去：底色（純色）' }));
    expect([button().textContent, button().disabled, button().title, status().title, status().className]).toEqual([
      '⇄ 同步 Pr',
      false,
      '沒帶過去：底色（純色）',
      '沒帶過去：底色（純色）',
      'timeline-sync-status is-error',
    ]);
  });

  it('clears the message 12 s after it was last set, keeping the state', async () => {
    vi.useFakeTimers();
    const store = createSyncStatusStore();
    mounted = await mount(<SyncButton status={store} {...PREMIERE_SYNC_BUTTON} onSync={() => undefined} />);
    await act(async () => store.set({ state: 'busy', message: '第一則' }));
    await act(async () => vi.advanceTimersByTime(SYNC_MESSAGE_MS - 1000));
    await act(async () => store.set({ state: 'done', message: '第二則' }));
    await act(async () => vi.advanceTimersByTime(SYNC_MESSAGE_MS - 1000));
    expect(status().textContent).toBe('第二則');
    await act(async () => vi.advanceTimersByTime(1000));
    expect(status().textContent).toBe('');
    expect(store.get()).toMatchObject({ state: 'done', message: '' });
  });

  it('ends its timer when the button goes away', async () => {
    vi.useFakeTimers();
    const store = createSyncStatusStore();
    mounted = await mount(<SyncButton status={store} {...PREMIERE_SYNC_BUTTON} onSync={() => undefined} />);
    await act(async () => store.set({ state: 'done', message: '已同步' }));
    expect(vi.getTimerCount()).toBe(1);
    await mounted.unmount();
    mounted = undefined;
    expect(vi.getTimerCount()).toBe(0);
    expect(store.get().message).toBe('已同步');
  });
});
