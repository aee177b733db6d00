// The agent endpoints of the local service: every /agent/ route refuses a request without the
// service's secret before anything is queued or published, two editors of one user share the bus,
// and the asset endpoints check paths and find files by name within their bounds.
import { mkdirSync, mkdtempSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createAgentBridge } from '../../pages/ground/bridge/agentBridge.ts';
import { agentProjectEndpoints, findFilesByName } from './agent-project-endpoints.mjs';
import { startRenderServer } from './render-server.mjs';
import { routePath, SERVICE_ROUTES } from './service-routes.mjs';
import { TEST_SERVICE_TOKEN } from './serviceTestToken.ts';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

type Server = ReturnType<typeof startRenderServer>;
let server: Server;
let baseUrl = '';

beforeAll(async () => {
  server = startRenderServer({ port: 0, log: () => undefined, token: TEST_SERVICE_TOKEN });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
});
afterAll(() => new Promise((resolve) => server.close(resolve)));

const authorized = { Authorization: `Bearer ${TEST_SERVICE_TOKEN}` };

// Every agent route, with a body that would queue or publish something if it got through.
const agentRoutes = Object.entries(SERVICE_ROUTES)
  .filter(([, route]) => route.startsWith('/agent/'))
  .map(([name, route]) => [name, routePath(route, { id: 'cmd-1' })] as const);

describe('the service secret in front of the bus', () => {
  it.each(agentRoutes.flatMap(([name, path]) => ['GET', 'POST'].map((method) => [name, method, path] as const)))(
    '%s: %s without or with a wrong secret is refused before anything happens',
    async (_name, method, path) => {
      const body =
        method === 'POST' ? JSON.stringify({ id: 'sneaky', type: 'set_project', command: { id: 'sneaky', type: 'set_project' }, project: { id: 'p' } }) : undefined;
      const attempts: Record<string, string>[] = [{}, { Authorization: 'Bearer not-the-secret-0123456789abcdefghij' }];
      for (const headers of attempts) {
        const reply = await fetch(`${baseUrl}${path}`, { method, headers: { 'Content-Type': 'application/json', ...headers }, body });
        expect(reply.status).toBe(401);
      }
      const queued = await fetch(`${baseUrl}${SERVICE_ROUTES.agentAppCommands}`, { headers: authorized });
      expect(await queued.json()).toEqual({ ok: true, commands: [] });
      const summary = await fetch(`${baseUrl}${SERVICE_ROUTES.agentAppSummary}`, { headers: authorized });
      expect(summary.status).toBe(404);
    },
  );

  it('serves two editors of the same user on one service, each with its own commands', async () => {
    const pageA = createAgentBridge({ baseUrl, token: TEST_SERVICE_TOKEN });
    const pageB = createAgentBridge({ baseUrl, token: TEST_SERVICE_TOKEN });
    const agent = createAgentBridge({ baseUrl, token: TEST_SERVICE_TOKEN });
    const state = (session: string) => ({
      project: { id: `project_${session}`, name: session, clips: [], assets: [], tracks: [] },
      commandContext: { runtime: 'desktop', runtimeSessionId: session, projectId: `project_${session}`, projectRevision: 1 },
      playheadFrame: 0,
    });
    await pageA.reportAgentAppState(state('a') as never);
    await pageB.reportAgentAppState(state('b') as never);
    const first = agent.runAgentCommand({ id: 'two-1', type: 'select_all' }, 10_000);
    const [taken] = (await pageA.fetchAgentAppCommands('a')) as { id: string }[];
    expect(taken.id).toBe('two-1');
    await pageA.ackAgentAppCommand('two-1', { ok: true, message: '已全選 0 個 clips。' });
    await expect(first).resolves.toMatchObject({ status: 'completed' });
    // A command planned against editor B (its commandContext as target) goes to B, though A polls first.
    const summaryB = (await (await fetch(`${baseUrl}${SERVICE_ROUTES.agentAppSummary}?session=b`, { headers: authorized })).json()) as {
      commandContext: unknown;
      project: { id: string };
    };
    expect(summaryB.project.id).toBe('project_b');
    const second = agent.runAgentCommand({ id: 'two-2', type: 'clear_selection', target: summaryB.commandContext }, 10_000);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(await pageA.fetchAgentAppCommands('a')).toEqual([]);
    const [next] = (await pageB.fetchAgentAppCommands('b')) as { id: string }[];
    expect(next.id).toBe('two-2');
    await pageB.ackAgentAppCommand(next.id, { ok: true, message: '已取消選取 clips。' });
    await expect(second).resolves.toMatchObject({ id: 'two-2', status: 'completed' });
  });
});

describe('asset endpoints', () => {
  const folder = mkdtempSync(join(tmpdir(), 'korvel-relink-'));
  mkdirSync(join(folder, 'a', 'b'), { recursive: true });
  writeFileSync(join(folder, 'a', 'b', 'clip.mp4'), 'x');
  writeFileSync(join(folder, 'a', 'clip.mp4'), 'x');
  writeFileSync(join(folder, 'deep.mov'), 'x');
  const outside = mkdtempSync(join(tmpdir(), 'korvel-outside-'));
  writeFileSync(join(outside, 'secret.mp4'), 'x');
  symlinkSync(outside, join(folder, 'link'));

  const endpoints = agentProjectEndpoints({
    HttpError,
    probe: async ({ path }) => {
      if (path.endsWith('missing.mp4')) throw new HttpError(404, `找不到這個檔案：${path}`);
      return { path, sourcePath: path, durationFrames: 90, width: 1280, height: 720, audioStreams: [{ index: 1 }] };
    },
    now: () => 1000,
  });
  const handle = (route: string, body: unknown) => (endpoints.find((e) => e.path === route) as (typeof endpoints)[number]).handle({ body });

  it('finds the nearest file of each name, without following links or taking names with separators', () => {
    const reply = handle(SERVICE_ROUTES.agentAssetsFindByName, { folder, names: ['clip.mp4', 'secret.mp4', '../deep.mov', 'deep.mov'] }) as {
      found: Record<string, string>;
    };
    expect(reply.found).toEqual({ 'clip.mp4': join(folder, 'a', 'clip.mp4'), 'deep.mov': join(folder, 'deep.mov') });
    expect(findFilesByName(folder, ['clip.mp4'], { maxDepth: 0 })).toEqual({});
    expect(() => handle(SERVICE_ROUTES.agentAssetsFindByName, { folder: 'relative', names: [] })).toThrow('find-by-name needs an absolute folder');
  });

  it('checks which paths are files', () => {
    expect(handle(SERVICE_ROUTES.agentAssetsCheckPaths, { paths: [join(folder, 'deep.mov'), join(folder, 'nope.mov'), 'deep.mov', folder] })).toEqual({
      ok: true,
      exists: { [join(folder, 'deep.mov')]: true, [join(folder, 'nope.mov')]: false, 'deep.mov': false, [folder]: false },
    });
  });

  it('imports paths into the project, places them linked, and records each skipped path once', async () => {
    const project = { id: 'p', fps: 30, assets: [], clips: [], importWarnings: [{ path: '/old.mp4' }] };
    const reply = (await handle(SERVICE_ROUTES.agentProjectImportPaths, { project, paths: ['/m/a.mp4', '/m/missing.mp4'] })) as { project: Record<string, unknown[]> };
    expect(reply.project.assets).toMatchObject([{ type: 'video', name: 'a.mp4', path: '/m/a.mp4' }]);
    expect(reply.project.clips).toMatchObject([
      { trackId: 'v1', timelineStartFrame: 0, sourceOutFrame: 90 },
      { trackId: 'a1', timelineStartFrame: 0, sourceOutFrame: 90 },
    ]);
    expect(reply.project.importWarnings).toHaveLength(2);
    const reset = (await handle(SERVICE_ROUTES.agentProjectImportPaths, { project, paths: ['/m/missing.mp4'], reset: true, place: false })) as {
      project: Record<string, unknown[]>;
    };
    expect(reset.project.importWarnings).toHaveLength(1);
  });
});
