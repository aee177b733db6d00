import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { agentBusEndpoints, LEASE_LOST_CODE, LEASE_LOST_MESSAGE, type AgentBusEndpoint } from './agent-bus.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let clock: number;
let logged: string[];
let endpoints: AgentBusEndpoint[];

function setUp(options: { maxQueued?: number } = {}) {
  clock = 1_000_000;
  logged = [];
  let counter = 0;
  endpoints = agentBusEndpoints({ HttpError, now: () => clock, newId: () => `gen-${(counter += 1)}`, ...options });
}

function call(method: string, route: string, body?: unknown, params?: Record<string, string>, query = ''): unknown {
  const endpoint = endpoints.find((e) => e.method === method && e.path === route);
  if (!endpoint) throw new Error(`no endpoint ${method} ${route}`);
  return endpoint.handle({ body, params, url: new URL(`http://127.0.0.1${route}${query}`), log: (line) => void logged.push(line) });
}

/** The page's poll: `app=1` leases, to the page session named (else the one that last reported). */
const poll = (session?: string) =>
  (call('GET', '/agent/app/commands', undefined, undefined, `?app=1${session ? `&session=${session}` : ''}`) as { commands: { id: string; type: string }[] }).commands;
const ack = (id: string, outcome: unknown) => call('POST', '/agent/app/commands/:id/ack', outcome, { id });

function statusOf(run: () => unknown): number | undefined {
  try {
    run();
  } catch (error) {
    return (error as HttpError).status;
  }
  return undefined;
}

beforeEach(() => setUp());
afterEach(() => vi.useRealTimers());

describe('agent command queue', () => {
  it('queues one command or a list, gives ids to those without, and hands them out in order', () => {
    expect(call('POST', '/agent/app/commands', { type: 'save_project' })).toEqual({ ok: true, ids: ['gen-1'] });
    expect(call('POST', '/agent/app/commands', [{ id: 'b', type: 'undo' }, { type: 'redo' }])).toEqual({ ok: true, ids: ['b', 'gen-2'] });
    expect(poll().map((c) => [c.id, c.type])).toEqual([
      ['gen-1', 'save_project'],
      ['b', 'undo'],
      ['gen-2', 'redo'],
    ]);
    // The log names the type and id only.
    expect(logged).toContain('agent command queued save_project gen-1');
  });

  it.each([
    ['no object', 'save_project'],
    ['no type', { id: 'x' }],
    ['a blank type', { type: ' ' }],
    ['a numeric id', { id: 3, type: 'undo' }],
  ])('refuses a command with %s, queueing nothing of its list', (_name, bad) => {
    expect(statusOf(() => call('POST', '/agent/app/commands', [{ id: 'good', type: 'undo' }, bad]))).toBe(400);
    expect(poll()).toEqual([]);
  });

  it('refuses an id that is already queued', () => {
    call('POST', '/agent/app/commands', { id: 'same', type: 'undo' });
    expect(statusOf(() => call('POST', '/agent/app/commands', { id: 'same', type: 'redo' }))).toBe(409);
  });

  it('keeps the queue bounded', () => {
    setUp({ maxQueued: 3 });
    call('POST', '/agent/app/commands', [{ type: 'a' }, { type: 'b' }]);
    expect(statusOf(() => call('POST', '/agent/app/commands', [{ type: 'c' }, { type: 'd' }]))).toBe(429);
    expect(call('POST', '/agent/app/commands', { type: 'c' })).toEqual({ ok: true, ids: ['gen-3'] });
    expect(statusOf(() => call('POST', '/agent/app/commands', { type: 'e' }))).toBe(429);
    // An acknowledged command makes room again.
    ack('gen-1', { ok: true, message: 'done' });
    expect(call('POST', '/agent/app/commands', { type: 'e' })).toEqual({ ok: true, ids: ['gen-4'] });
  });
});

describe('leases', () => {
  it('hands a command out once while leased, again after the lease lapses, and renewals extend it', () => {
    call('POST', '/agent/app/commands', { id: 'c1', type: 'save_project' });
    expect(poll().map((c) => c.id)).toEqual(['c1']);
    clock += 14_000;
    expect(poll()).toEqual([]);
    call('POST', '/agent/app/commands/:id/renew', undefined, { id: 'c1' });
    clock += 14_000;
    expect(poll()).toEqual([]);
    clock += 1_001;
    expect(poll().map((c) => c.id)).toEqual(['c1']);
  });

  it('answers 404 for acknowledging or renewing an unknown id, and accepts a repeated acknowledgement', () => {
    expect(statusOf(() => ack('nobody', { ok: true, message: 'x' }))).toBe(404);
    expect(statusOf(() => call('POST', '/agent/app/commands/:id/renew', undefined, { id: 'nobody' }))).toBe(404);
    call('POST', '/agent/app/commands', { id: 'c1', type: 'undo' });
    poll();
    expect(ack('c1', { ok: true, message: '已復原。' })).toEqual({ ok: true, id: 'c1' });
    expect(ack('c1', { ok: true, message: '已復原。' })).toEqual({ ok: true, id: 'c1' });
    expect(poll()).toEqual([]);
    expect(statusOf(() => call('POST', '/agent/app/commands/:id/renew', undefined, { id: 'c1' }))).toBe(404);
  });
});

describe('leases across page reloads, listing and retries', () => {
  it('hands a lapsed lease back only to the page that held it; after a reload the command fails clearly', async () => {
    call('POST', '/agent/app/commands', { id: 'k1', type: 'split_clip' });
    const waiting = call('POST', '/agent/app/commands/run-and-wait', { command: { id: 'k2', type: 'remove_clips' }, timeoutMs: 60_000 }) as Promise<unknown>;
    expect(poll('page-a').map((c) => c.id)).toEqual(['k1', 'k2']);
    clock += 20_000; // the lease lapsed while page A still runs k1
    expect(poll('page-a').map((c) => c.id)).toEqual(['k1', 'k2']);
    clock += 20_000; // page A reloaded: its new session must not run what the old page held
    expect(poll('page-b')).toEqual([]);
    const failed = call('GET', '/agent/app/commands/:id', undefined, { id: 'k1' });
    expect(failed).toMatchObject({ id: 'k1', status: 'failed', result: { ok: false, code: LEASE_LOST_CODE, message: LEASE_LOST_MESSAGE } });
    await expect(waiting).resolves.toMatchObject({ results: [{ id: 'k2', status: 'failed', result: { code: LEASE_LOST_CODE } }] });
    // A command queued after the reload goes to the new page as usual.
    call('POST', '/agent/app/commands', { id: 'k3', type: 'undo' });
    expect(poll('page-b').map((c) => c.id)).toEqual(['k3']);
  });

  it("lists the queue without leasing it when the poll is not the page's", () => {
    call('POST', '/agent/app/commands', [{ id: 'l1', type: 'undo' }]);
    const listed = call('GET', '/agent/app/commands') as { commands: { id: string }[] };
    expect(listed.commands.map((c) => c.id)).toEqual(['l1']);
    expect(call('GET', '/agent/app/commands/:id', undefined, { id: 'l1' })).toMatchObject({ status: 'queued', type: 'undo' });
    expect(poll().map((c) => c.id)).toEqual(['l1']);
    expect(call('GET', '/agent/app/commands/:id', undefined, { id: 'l1' })).toMatchObject({ status: 'running' });
    expect(statusOf(() => call('GET', '/agent/app/commands/:id', undefined, { id: 'nobody' }))).toBe(404);
  });

  it('answers a retry with the same id from the first outcome without running it again', async () => {
    call('POST', '/agent/app/commands', { id: 'r1', type: 'split_clip' });
    poll();
    ack('r1', { ok: true, message: '已在 frame 40 切開 clip：c1。' });
    expect(call('POST', '/agent/app/commands', { id: 'r1', type: 'split_clip' })).toEqual({ ok: true, ids: ['r1'] });
    expect(poll()).toEqual([]);
    const again = await (call('POST', '/agent/app/commands/run-and-wait', { command: { id: 'r1', type: 'split_clip' }, timeoutMs: 1000 }) as Promise<unknown>);
    expect(again).toEqual({ ok: true, results: [{ id: 'r1', status: 'completed', result: { ok: true, message: '已在 frame 40 切開 clip：c1。' } }] });
  });
});

describe('run and wait', () => {
  it('answers the outcome once the page acknowledges the command', async () => {
    const waiting = call('POST', '/agent/app/commands/run-and-wait', {
      command: { type: 'set_project', project: {} },
      timeoutMs: 60_000,
      source: 'onboarding',
    }) as Promise<unknown>;
    const [command] = poll();
    expect(command.type).toBe('set_project');
    ack(command.id, { ok: false, message: 'project timeline is invalid' });
    await expect(waiting).resolves.toEqual({
      ok: true,
      results: [{ id: command.id, status: 'failed', result: { ok: false, message: 'project timeline is invalid' } }],
    });
    // The project itself never reaches the log.
    expect(logged.join('\n')).not.toContain('project timeline');
  });

  it('answers 504 when nobody acknowledges in time, and withdraws a command never handed out', async () => {
    vi.useFakeTimers();
    const waiting = call('POST', '/agent/app/commands/run-and-wait', { command: { type: 'save_project' }, timeoutMs: 5000 }) as Promise<unknown>;
    const settled = waiting.then(
      () => undefined,
      (error: HttpError) => error,
    );
    await vi.advanceTimersByTimeAsync(5000);
    const error = await settled;
    expect(error?.status).toBe(504);
    expect(poll()).toEqual([]);
  });

  it('withdraws a timed-out command that a page took and then left, so it never runs later', async () => {
    vi.useFakeTimers();
    const waiting = call('POST', '/agent/app/commands/run-and-wait', { command: { id: 'w1', type: 'save_project' }, timeoutMs: 5000 }) as Promise<unknown>;
    const settled = waiting.then(
      () => undefined,
      (error: HttpError) => error,
    );
    expect(poll().map((c) => c.id)).toEqual(['w1']); // a page takes it and goes away
    await vi.advanceTimersByTimeAsync(5000);
    expect((await settled)?.status).toBe(504);
    clock += 60_000; // long past the lease: a new page polls
    expect(poll()).toEqual([]);
    // A late acknowledgement or renewal of the withdrawn command is refused.
    expect(statusOf(() => ack('w1', { ok: true, message: '已儲存。' }))).toBe(409);
    expect(statusOf(() => call('POST', '/agent/app/commands/:id/renew', undefined, { id: 'w1' }))).toBe(409);
  });

  it('refuses a command without a type before queueing', async () => {
    const refused = call('POST', '/agent/app/commands/run-and-wait', { command: { id: 'x' }, timeoutMs: 10 }) as Promise<unknown>;
    await expect(refused).rejects.toMatchObject({ status: 400 });
    expect(poll()).toEqual([]);
  });
});

describe('published state and summary', () => {
  const project = {
    id: 'p1',
    name: '範例',
    clips: [{ id: 'c1', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30 }],
    assets: [],
    tracks: [{ id: 'v1', type: 'video' }],
    markers: [],
  };
  const context = (session: string) => ({ commandContext: { runtime: 'desktop', runtimeSessionId: session, projectId: 'p1', projectRevision: 1 } });

  it('asks for the project until one arrived in this page session, and summarises it', async () => {
    await expect(call('GET', '/agent/app/summary')).rejects.toMatchObject({ status: 404 });
    expect(call('POST', '/agent/app/state', { ...context('s1'), projectUnchanged: true })).toEqual({ ok: true, needProject: true });
    expect(call('POST', '/agent/app/state', { ...context('s1'), project, playheadFrame: 3 })).toEqual({ ok: true, needProject: false });
    expect(call('POST', '/agent/app/state', { ...context('s1'), projectUnchanged: true, playheadFrame: 4 })).toEqual({ ok: true, needProject: false });
    const summary = (await call('GET', '/agent/app/summary')) as Record<string, unknown>;
    expect(summary).toMatchObject({ playheadFrame: 4, project: { id: 'p1', clipCount: 1, tracks: [{ id: 'v1', locked: false }] } });
    expect(summary).toMatchObject({ connected: true, stale: false, commandQueue: { queued: 0, running: 0, failed: 0 } });
    // A reloaded page (new session) must send its project again.
    expect(call('POST', '/agent/app/state', { ...context('s2'), projectUnchanged: true })).toEqual({ ok: true, needProject: true });
  });

  it('follows the project that is open now', async () => {
    const other = { ...project, id: 'p2', name: '另一個', clips: [] };
    call('POST', '/agent/app/state', { ...context('s1'), projectRevision: 1, project });
    expect(call('POST', '/agent/app/state', { ...context('s1'), projectRevision: 1, projectUnchanged: true })).toEqual({ ok: true, needProject: false });
    // The page opened another project but reported it as unchanged: the service asks for it and
    // shows no stale summary meanwhile.
    expect(call('POST', '/agent/app/state', { ...context('s1'), projectRevision: 2, projectUnchanged: true })).toEqual({ ok: true, needProject: true });
    // A summary asked meanwhile waits for the page's next report instead of showing the old project.
    const summary = call('GET', '/agent/app/summary') as Promise<unknown>;
    call('POST', '/agent/app/state', { ...context('s1'), projectRevision: 2, project: other });
    await expect(summary).resolves.toMatchObject({ project: { id: 'p2', name: '另一個', clipCount: 0 } });
  });

  it('answers 404 when the page never sends the project it moved on to', async () => {
    vi.useFakeTimers();
    call('POST', '/agent/app/state', { ...context('s1'), projectRevision: 1, project });
    call('POST', '/agent/app/state', { ...context('s1'), projectRevision: 2, projectUnchanged: true });
    const summary = (call('GET', '/agent/app/summary') as Promise<unknown>).catch((error: HttpError) => error.status);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await summary).toBe(404);
  });
});

describe('the bus over HTTP with the page client', () => {
  it('carries a command from run-and-wait to the page and its outcome back, and refuses foreign origins', async () => {
    vi.useRealTimers();
    const { startRenderServer } = await import('./render-server.mjs');
    const { createAgentBridge } = await import('../../pages/ground/bridge/agentBridge.ts');
    const token = 'bus-test-secret-0123456789abcdefghijklmnop';
    const server = startRenderServer({ port: 0, log: () => undefined, token });
    await new Promise<void>((resolve) => server.once('listening', () => resolve()));
    try {
      const baseUrl = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
      const page = createAgentBridge({ baseUrl, token });
      const agent = createAgentBridge({ baseUrl, token });
      const waiting = agent.runAgentCommand({ type: 'save_project' }, 10_000, { source: 'update-notice' });
      let commands: unknown[] = [];
      for (let i = 0; i < 100 && commands.length === 0; i += 1) {
        commands = await page.fetchAgentAppCommands();
        if (commands.length === 0) await new Promise((resolve) => setTimeout(resolve, 20));
      }
      const [command] = commands as { id: string; type: string }[];
      expect(command.type).toBe('save_project');
      await page.renewAgentAppCommand(command.id);
      await page.ackAgentAppCommand(command.id, { ok: true, message: '已儲存專案：/p.kvcut' });
      await expect(waiting).resolves.toEqual({ id: command.id, status: 'completed', result: { ok: true, message: '已儲存專案：/p.kvcut' } });

      // A failed outcome reaches the caller as its message; a time-out as the service's error text.
      const failing = agent.runAgentCommand({ type: 'save_project' }, 10_000);
      const [second] = (await page.fetchAgentAppCommands()) as { id: string }[];
      await page.ackAgentAppCommand(second.id, { ok: false, message: 'Agent save_project 需要既有 projectFilePath，避免跳出人工另存視窗。' });
      await expect(failing).rejects.toThrow('Agent save_project 需要既有 projectFilePath，避免跳出人工另存視窗。');
      await expect(agent.runAgentCommand({ type: 'save_project' }, 50)).rejects.toThrow('Agent app command 執行逾時');
      await expect(page.ackAgentAppCommand('nobody', { ok: true, message: '' })).rejects.toThrow('Agent app command ack 失敗。');

      const foreign = await fetch(`${baseUrl}/agent/app/commands`, { method: 'POST', headers: { Origin: 'https://attacker.example' }, body: '{"type":"set_project"}' });
      expect(foreign.status).toBe(401);
      const withSecret = { Origin: 'https://attacker.example', Authorization: `Bearer ${token}` };
      const foreignWithSecret = await fetch(`${baseUrl}/agent/app/commands`, { method: 'POST', headers: withSecret, body: '{"type":"set_project"}' });
      expect(foreignWithSecret.status).toBe(403);
      const stranger = createAgentBridge({ baseUrl, token: 'not-the-secret-0123456789abcdefghijkl' });
      await expect(stranger.fetchAgentAppCommands()).rejects.toThrow('Agent app commands 讀取失敗。');
      expect(await page.fetchAgentAppCommands()).toEqual([]);
    } finally {
      await new Promise((resolve) => server.close(resolve));
    }
  });
});
