// The Premiere and After Effects sync requests on the real service stand-in, started in this process:
// behind the secret, truthful about the missing applications, and strict about the plan's shape.
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { NO_AFTER_EFFECTS_MESSAGE, NO_PREMIERE_MESSAGE, SYNC_PLAN_LIMIT_BYTES } from './interchange-sync.mjs';
import { startRenderServer } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { createSyncStatusStore } from '../../project/ui/interchange/syncStatus.ts';
import { runAfterEffectsSync, runPremiereSync, SYNC_TEXT } from '../../project/ui/interchange/syncFlows.ts';
import { buildAfterEffectsSyncPlan } from '../../project/ui/interchange/model/afterEffectsSyncPlan.ts';
import { buildPremiereSyncPlan } from '../../project/ui/interchange/model/premiereSyncPlan.ts';

let server: Server;
let base = '';
let dataRoot = '';

beforeAll(async () => {
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-interchange-'));
  server = startRenderServer({ port: 0, log: () => {}, token: TEST_SERVICE_TOKEN, dataRoot });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(dataRoot, { recursive: true, force: true });
});

async function call(method: string, route: string, body?: unknown, headers: Record<string, string> = TEST_SERVICE_AUTH) {
  const reply = await fetch(`${base}${route}`, {
    method,
    headers: { ...headers, 'Content-Type': 'application/json' },
    ...(body === undefined ? {} : { body: typeof body === 'string' ? body : JSON.stringify(body) }),
  });
  return { status: reply.status, body: (await reply.json()) as Record<string, unknown> };
}

const document = {
  ...normalizeProjectDocument({ id: 'p1', name: '短片', fps: 30 }),
  assets: [{ id: 'cam', type: 'video', name: 'cam.mp4', path: '/media/cam.mp4', fps: 30, durationFrames: 90 }],
  clips: [{ id: 'c1', assetId: 'cam', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: '', source: 'user' as const }],
};

describe('sync requests of the stand-in', () => {
  it('answers every request only with the secret', async () => {
    for (const [method, route] of [
      ['GET', '/premiere/sync/status'],
      ['POST', '/premiere/sync/plan'],
      ['GET', '/premiere/sync/result/1'],
      ['POST', '/after-effects/sync'],
    ]) {
      expect((await call(method!, route!, method === 'POST' ? {} : undefined, {})).status).toBe(401);
    }
  });

  it('says no Premiere panel is connected, refuses a plan with the reason and has no result', async () => {
    expect(await call('GET', '/premiere/sync/status')).toEqual({ status: 200, body: { panelConnected: false } });
    const plan = buildPremiereSyncPlan(document, { revision: 'rev/1' });
    expect(await call('POST', '/premiere/sync/plan', plan)).toEqual({ status: 503, body: { error: NO_PREMIERE_MESSAGE } });
    const result = await call('GET', `/premiere/sync/result/${encodeURIComponent(plan.revision)}`);
    expect(result.status).toBe(404);
    expect(result.body.error).toContain('rev/1');
  });

  it('answers an After Effects plan with ok false and the reason', async () => {
    expect(await call('POST', '/after-effects/sync', buildAfterEffectsSyncPlan(document))).toEqual({
      status: 200,
      body: { ok: false, warnings: [], error: NO_AFTER_EFFECTS_MESSAGE },
    });
  });

  it.each([
    ['/premiere/sync/plan', '[1]', 'the body must be a JSON object'],
    ['/premiere/sync/plan', { schema: 2 }, 'schema must be 1'],
    ['/premiere/sync/plan', { schema: 1, revision: 5 }, 'revision must be text'],
    ['/premiere/sync/plan', { ...buildPremiereSyncPlan(document), clips: [3] }, 'clips must be a list of objects'],
    ['/after-effects/sync', { ...buildAfterEffectsSyncPlan(document), fps: '30' }, 'fps must be a number'],
    ['/after-effects/sync', { ...buildAfterEffectsSyncPlan(document), skipped: null }, 'skipped must be a list'],
    ['/after-effects/sync', '{"schema":', 'request body is not valid JSON'],
  ])('refuses a malformed plan to %s (%j)', async (route, body, problem) => {
    const reply = await call('POST', route, body);
    expect(reply.status).toBe(400);
    expect(reply.body.error).toContain(problem);
  });

  it('refuses a plan above its size limit', async () => {
    const reply = await call('POST', '/after-effects/sync', { schema: 1, pad: 'x'.repeat(SYNC_PLAN_LIMIT_BYTES) });
    expect(reply.status).toBe(413);
  });

  it("gives the page's buttons the stand-in's answers", async () => {
    const options = { baseUrl: base, token: TEST_SERVICE_TOKEN };
    const premiere = createSyncStatusStore();
    await runPremiereSync(document, premiere, options);
    expect(premiere.get()).toMatchObject({ state: 'error', message: SYNC_TEXT.premiereNotConnected });
    const afterEffects = createSyncStatusStore();
    await runAfterEffectsSync(document, afterEffects, options);
    expect(afterEffects.get()).toMatchObject({ state: 'error', message: `同步 AE 失敗：${NO_AFTER_EFFECTS_MESSAGE}` });
  });
});
