import { afterEach, describe, expect, it, vi } from 'vitest';
import { emitEvent, EventSubscriptions, listenAppEvent, listenEvent, type StopListening } from './desktopEvents';
import { EVENT_CONTRACT } from './eventContract';
import type { DesktopInternals } from './desktopGlobals';
import { installFakeShell } from './testing/fakeShell';

afterEach(() => {
  vi.unstubAllGlobals();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('core events', () => {
  it('the handler receives each payload until it stops listening', async () => {
    const shell = installFakeShell();
    const payloads: unknown[] = [];
    const stop = await listenEvent<string>('menu-key-action', (payload) => payloads.push(payload));
    shell.dispatch('menu-key-action', 'undo');
    shell.dispatch('recent-projects-cleared', null);
    await stop();
    shell.dispatch('menu-key-action', 'redo');
    expect(payloads).toEqual(['undo']);
  });

  it('listenAppEvent hands over the whole message', async () => {
    const shell = installFakeShell();
    const messages: unknown[] = [];
    await listenAppEvent('pixel-tracking-progress', (message) => messages.push(message));
    shell.dispatch('pixel-tracking-progress', { requestId: 'r1', progress: 0.5 });
    expect(messages).toEqual([{ event: 'pixel-tracking-progress', id: 1, payload: { requestId: 'r1', progress: 0.5 } }]);
  });

  it('events to the core are sent, and a failing send is ignored', async () => {
    const shell = installFakeShell();
    await emitEvent('panel-visibility-changed', ['timeline-panel', true]);
    expect(shell.emitted).toEqual([{ name: 'panel-visibility-changed', payload: ['timeline-panel', true] }]);

    vi.stubGlobal('__KORVEL_INTERNALS__', { emit: () => Promise.reject('window gone') } as unknown as DesktopInternals);
    await expect(emitEvent('workspace-layout-changed', 'vertical')).resolves.toBeUndefined();
  });

  it('takes only the names of the native event table, each in its own direction', async () => {
    const shell = installFakeShell();
    const directions = new Map(EVENT_CONTRACT.map((entry) => [entry.name, entry.direction]));
    expect(directions.get('menu-key-action')).toBe('to_pages');
    expect(directions.get('plugin-menu-list')).toBe('to_core');
    // @ts-expect-error a name the core never sends
    await listenEvent('menu-key-actoin', () => undefined);
    // @ts-expect-error the core's own events are not the pages' to send
    await emitEvent('menu-key-action');
    expect(shell.emitted).toEqual([{ name: 'menu-key-action', payload: undefined }]);
  });

  it('outside the desktop shell listening is skipped harmlessly and sending does nothing', async () => {
    const stop = await listenEvent('menu-key-action', () => undefined);
    expect(() => stop()).not.toThrow();
    await expect(emitEvent('plugin-menu-list', { seq: 1, entries: [] })).resolves.toBeUndefined();
  });
});

describe('EventSubscriptions', () => {
  it('stops every held subscription on dispose', async () => {
    const subscriptions = new EventSubscriptions();
    const stops = [vi.fn(), vi.fn()];
    for (const stop of stops) subscriptions.add(Promise.resolve(stop));
    await settle();
    subscriptions.dispose();
    for (const stop of stops) expect(stop).toHaveBeenCalledOnce();
  });

  it('stops a subscription that arrives after dispose as soon as it arrives', async () => {
    const subscriptions = new EventSubscriptions();
    const pending = deferred<StopListening>();
    subscriptions.add(pending.promise);
    subscriptions.dispose();
    const stop = vi.fn();
    pending.resolve(stop);
    await settle();
    expect(stop).toHaveBeenCalledOnce();
  });

  it('ignores failed subscriptions and failing stop functions', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      const subscriptions = new EventSubscriptions();
      const after = vi.fn();
      subscriptions.add(Promise.reject(new Error('no bridge')));
      subscriptions.add(Promise.resolve(() => Promise.reject(new Error('already gone'))));
      subscriptions.add(
        Promise.resolve(() => {
          throw new Error('boom');
        }),
      );
      subscriptions.add(Promise.resolve(after));
      await settle();
      expect(() => subscriptions.dispose()).not.toThrow();
      await settle();
      expect(after).toHaveBeenCalledOnce();
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off('unhandledRejection', unhandled);
    }
  });
});
