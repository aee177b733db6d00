import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AgentCommandOutcome, AgentDiagnosticEvent } from '../../../pages/ground/bridge/agentBridge.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE, type AgentCommand, type AgentCommandResult } from './agentCommand.ts';
import { createAgentBridgeLoop, type AgentBusClient } from './bridgeLoop.ts';
import { createCommandGuard } from './commandGuard.ts';

interface FakeBus {
  client: AgentBusClient;
  queue: unknown[][];
  log: string[];
  acks: [string, AgentCommandOutcome][];
  events: AgentDiagnosticEvent[];
  failAck?: boolean;
}

function fakeBus(): FakeBus {
  const bus: FakeBus = {
    queue: [],
    log: [],
    acks: [],
    events: [],
    client: {
      reportAgentAppState: async () => {
        bus.log.push('publish');
        return { ok: true };
      },
      fetchAgentAppCommands: async () => bus.queue.shift() ?? [],
      ackAgentAppCommand: async (id, outcome) => {
        bus.log.push(`ack ${id}`);
        if (bus.failAck) throw new Error('Agent app command ack 失敗。');
        bus.acks.push([id, outcome]);
        return { ok: true };
      },
      renewAgentAppCommand: async (id) => {
        bus.log.push(`renew ${id}`);
        return { ok: true };
      },
      postDiagnosticEvent: async (event) => void bus.events.push(event),
    },
  };
  return bus;
}

function loopOver(bus: FakeBus, apply: (command: AgentCommand) => Promise<AgentCommandResult>, desktop = true) {
  return createAgentBridgeLoop({
    desktop,
    client: bus.client,
    guard: createCommandGuard(),
    readState: () => ({ project: { clips: [] }, playheadFrame: 0 }),
    readContext: () => ({ runtime: 'desktop', runtimeSessionId: 's', projectId: 'p', projectRevision: 1 }),
    apply,
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('agent bridge loop', () => {
  it('runs a re-delivered command once and acknowledges it twice with the same outcome', async () => {
    const bus = fakeBus();
    let runs = 0;
    const loop = loopOver(bus, async () => ({ message: `已執行 ${(runs += 1)} 次` }));
    bus.queue.push([{ id: 'c1', type: 'save_project' }], [{ id: 'c1', type: 'save_project' }]);
    loop.start();
    await vi.advanceTimersByTimeAsync(700);
    loop.stop();
    expect(runs).toBe(1);
    expect(bus.acks).toEqual([
      ['c1', { ok: true, message: '已執行 1 次' }],
      ['c1', { ok: true, message: '已執行 1 次' }],
    ]);
  });

  it('runs two commands of one tick in order, the second only after the first was acknowledged', async () => {
    const bus = fakeBus();
    const loop = loopOver(bus, async (command) => {
      bus.log.push(`start ${command.id}`);
      await new Promise((resolve) => setTimeout(resolve, 300));
      return { message: command.id };
    });
    bus.queue.push([
      { id: 'a', type: 'x' },
      { id: 'b', type: 'y' },
    ]);
    loop.start();
    await vi.advanceTimersByTimeAsync(1000);
    loop.stop();
    const steps = bus.log.filter((line) => line !== 'publish');
    expect(steps).toEqual(['start a', 'ack a', 'start b', 'ack b']);
  });

  it('turns failures into acknowledged outcomes with their code, and data only for a changed project', async () => {
    const bus = fakeBus();
    const failures: Record<string, unknown> = {
      plain: new Error('找不到指定的 clips。'),
      coded: new AgentCommandError('批次已中止或順序不符，這筆指令未執行。', 'batch_stopped', { hidden: true }),
      changed: new AgentCommandError('執行期間專案已變更，未覆蓋目前的剪輯內容。請重新讀取狀態。', PROJECT_CHANGED_CODE, { projectId: 'p' }),
      blank: new Error(''),
    };
    const loop = loopOver(bus, async (command) => {
      throw failures[command.id];
    });
    bus.queue.push(Object.keys(failures).map((id) => ({ id, type: 'x' })));
    await loop.tick(); // a tick of a stopped loop does nothing
    loop.start();
    await vi.advanceTimersByTimeAsync(100);
    loop.stop();
    expect(Object.fromEntries(bus.acks)).toEqual({
      plain: { ok: false, message: '找不到指定的 clips。' },
      coded: { ok: false, message: '批次已中止或順序不符，這筆指令未執行。', code: 'batch_stopped' },
      changed: { ok: false, message: '執行期間專案已變更，未覆蓋目前的剪輯內容。請重新讀取狀態。', code: PROJECT_CHANGED_CODE, data: { projectId: 'p' } },
      blank: { ok: false, message: 'Agent command 執行失敗。' },
    });
  });

  it('renews the lease every 10 s while a command runs, and stops renewing when it ends', async () => {
    const bus = fakeBus();
    let finish: () => void = () => undefined;
    const loop = loopOver(bus, () => new Promise<AgentCommandResult>((resolve) => (finish = () => resolve({ message: 'done' }))));
    bus.queue.push([{ id: 'slow', type: 'x' }]);
    loop.start();
    await vi.advanceTimersByTimeAsync(25_000);
    expect(bus.log.filter((line) => line.startsWith('renew'))).toEqual(['renew slow', 'renew slow']);
    finish();
    await vi.advanceTimersByTimeAsync(30_000);
    loop.stop();
    expect(bus.log.filter((line) => line.startsWith('renew'))).toHaveLength(2);
    expect(bus.acks).toEqual([['slow', { ok: true, message: 'done' }]]);
  });

  it('keeps the outcome of a command whose acknowledgement failed, and reports the delivery error', async () => {
    const bus = fakeBus();
    let runs = 0;
    bus.failAck = true;
    const loop = loopOver(bus, async () => ({ message: `run ${(runs += 1)}` }));
    bus.queue.push([{ id: 'c1', type: 'x' }]);
    loop.start();
    await vi.advanceTimersByTimeAsync(100);
    expect(bus.events.find((event) => event.type === 'agent-command-delivery-error')).toMatchObject({
      message: 'Agent app command ack 失敗。',
      data: { commandId: 'c1' },
    });
    bus.failAck = false;
    bus.queue.push([{ id: 'c1', type: 'x' }]);
    await vi.advanceTimersByTimeAsync(700);
    loop.stop();
    expect(runs).toBe(1);
    expect(bus.acks).toEqual([['c1', { ok: true, message: 'run 1' }]]);
  });

  it('in a browser publishes every second and never reads commands', async () => {
    const bus = fakeBus();
    const fetch = vi.spyOn(bus.client, 'fetchAgentAppCommands');
    const loop = loopOver(bus, async () => ({ message: 'never' }), false);
    loop.start();
    await vi.advanceTimersByTimeAsync(3000);
    loop.stop();
    expect(fetch).not.toHaveBeenCalled();
    expect(bus.log.filter((line) => line === 'publish').length).toBeGreaterThanOrEqual(3);
    expect(bus.events.every((event) => event.runtime === 'browser')).toBe(true);
  });
});

describe('a page that reloads in the middle of a command', () => {
  it('does not get the command again on the new page: it fails with a clear outcome', async () => {
    const { agentBusEndpoints, LEASE_LOST_CODE } = await import('../../../runtime/scripts/agent-bus.mjs');
    const { createAgentBridge } = await import('../../../pages/ground/bridge/agentBridge.ts');
    class HttpError extends Error {
      constructor(
        readonly status: number,
        message: string,
      ) {
        super(message);
      }
    }
    // The service's own bus handlers behind a fetch, on the fake clock.
    const endpoints = agentBusEndpoints({ HttpError, now: () => Date.now() });
    const fetch = async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      const method = init.method ?? 'GET';
      const route = endpoints.find((candidate) => candidate.method === method && new RegExp(`^${candidate.path.replace(/:[a-z]+/g, '[^/]+')}$`).test(url.pathname));
      if (!route) return new Response('{}', { status: 404 });
      const id = decodeURIComponent(url.pathname.split('/')[4] ?? '');
      const answer = await route.handle({ body: typeof init.body === 'string' ? JSON.parse(init.body) : null, url, params: { id }, log: () => undefined });
      return new Response(JSON.stringify(answer), { status: 200 });
    };
    // A reloaded page's scripts are gone: nothing it started (lease renewals included) reaches the service.
    const gone = new Set<string>();
    const page = (session: string, apply: (command: AgentCommand) => Promise<AgentCommandResult>) => {
      const pageFetch = async (input: string, init?: RequestInit) => {
        if (gone.has(session)) throw new TypeError('Load failed');
        return fetch(input, init);
      };
      const client = createAgentBridge({ baseUrl: 'http://127.0.0.1:5174', fetch: pageFetch, token: 'loop-secret-0123456789abcdefghijklmnopq' });
      return createAgentBridgeLoop({
        desktop: true,
        client,
        guard: createCommandGuard(),
        readState: () => ({
          project: { id: 'p', clips: [] },
          playheadFrame: 0,
          commandContext: { runtime: 'desktop', runtimeSessionId: session, projectId: 'p', projectRevision: 1 },
        }),
        readContext: () => ({ runtime: 'desktop', runtimeSessionId: session, projectId: 'p', projectRevision: 1 }),
        apply,
      });
    };

    const run = endpoints.find((e) => e.path === '/agent/app/commands/run-and-wait')!;
    const waiting = run.handle({ body: { command: { id: 'cut-1', type: 'split_clip' }, timeoutMs: 120_000 }, log: () => undefined }) as Promise<unknown>;
    // The old page takes the command and hangs in it; then the page reloads (the old loop stops).
    const oldApply = vi.fn(() => new Promise<AgentCommandResult>(() => undefined));
    const oldPage = page('old', oldApply);
    oldPage.start();
    await vi.advanceTimersByTimeAsync(700);
    expect(oldApply).toHaveBeenCalledTimes(1);
    oldPage.stop();
    gone.add('old');

    const newApply = vi.fn(async () => ({ message: 'ran on the new page' }));
    const newPage = page('new', newApply);
    newPage.start();
    await vi.advanceTimersByTimeAsync(20_000); // well past the old lease
    newPage.stop();
    expect(newApply).not.toHaveBeenCalled();
    await expect(waiting).resolves.toMatchObject({ results: [{ id: 'cut-1', status: 'failed', result: { ok: false, code: LEASE_LOST_CODE } }] });
  });
});
