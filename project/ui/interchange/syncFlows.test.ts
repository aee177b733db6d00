// The two sync flows against a scripted loopback server that plays the applications' side: a
// connected Premiere panel that applies the plan after a few reads, and After Effects replies.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { normalizeProjectDocument } from '../model/document.ts';
import type { Asset } from '../model/assets.ts';
import type { Clip } from '../model/clip.ts';
import { runAfterEffectsSync, runPremiereSync, SYNC_TEXT, type SyncFlowOptions } from './syncFlows.ts';
import { createSyncStatusStore } from './syncStatus.ts';

interface Seen {
  readonly method: string;
  readonly url: string;
  readonly authorization: string | undefined;
  readonly body: string;
}

type Script = (request: Seen) => { readonly status: number; readonly body: unknown };

let server: http.Server;
let base = '';
let script: Script = () => ({ status: 404, body: {} });
const seen: Seen[] = [];

beforeAll(async () => {
  server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => {
      const request = { method: req.method ?? '', url: req.url ?? '', authorization: req.headers.authorization, body: Buffer.concat(chunks).toString('utf8') };
      seen.push(request);
      const { status, body } = script(request);
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(typeof body === 'string' ? body : JSON.stringify(body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => {
  seen.length = 0;
  vi.useRealTimers();
});

const options: SyncFlowOptions = { token: 'flow-test-secret', pollIntervalMs: 10 };
const withBase = () => ({ ...options, baseUrl: base });

const assets: Asset[] = [
  { id: 'cam', type: 'video', name: 'cam.mp4', path: '/media/cam.mp4', fps: 30, durationFrames: 300 },
  { id: 'solid', type: 'generated', name: '純色', path: 'generated:solid', fps: 30, durationFrames: 300 },
];
const clip = (id: string, assetId: string, start: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: '',
  source: 'user',
  ...extra,
});
const project = (clips: readonly Clip[]) => ({ ...normalizeProjectDocument({ id: 'p1', name: '片子', fps: 30 }), assets, clips });
const withMedia = project([clip('a', 'cam', 0), clip('b', 'cam', 30), clip('s', 'solid', 60, { label: '底色' })]);

/** A connected panel that has applied the plan on the `applyOn`th read of its result. */
function connectedPanel(applyOn: number, result: unknown): Script {
  let reads = 0;
  return ({ method, url }) => {
    if (url === '/premiere/sync/status') return { status: 200, body: { panelConnected: true } };
    if (method === 'POST' && url === '/premiere/sync/plan') return { status: 200, body: { ok: true } };
    if (url.startsWith('/premiere/sync/result/')) return (reads += 1) >= applyOn ? { status: 200, body: result } : { status: 404, body: { error: 'not yet' } };
    return { status: 500, body: {} };
  };
}

describe('Premiere sync', () => {
  it('sends the plan to a connected panel and reports its result after a few reads, with the counts', async () => {
    script = connectedPanel(3, { ok: true, message: '序列已更新', warnings: ['字型 Inter 沒有安裝'] });
    const status = createSyncStatusStore();
    const messages: string[] = [];
    status.subscribe(() => messages.push(status.get().message));
    await runPremiereSync(withMedia, status, { ...withBase(), revision: 'r/1 2' });
    expect(status.get()).toMatchObject({
      state: 'done',
      message: '已同步到 Pr：序列已更新（1 項提醒、1 項沒帶過去，見說明）',
      details: '沒帶過去：底色（不是實際的影音檔（文字卡、純色或生成畫面））\n提醒：字型 Inter 沒有安裝',
    });
    expect(messages).toContain(SYNC_TEXT.premiereChecking);
    expect(messages).toContain('已送出 2 段到 Pr，等 Pr 建好…');
    expect(seen.map(({ method, url }) => `${method} ${url}`)).toEqual([
      'GET /premiere/sync/status',
      'POST /premiere/sync/plan',
      ...Array(3).fill('GET /premiere/sync/result/r%2F1%202'),
    ]);
    expect(seen.every(({ authorization }) => authorization === 'Bearer flow-test-secret')).toBe(true);
    expect(JSON.parse(seen[1]!.body)).toMatchObject({ schema: 1, revision: 'r/1 2', sequenceName: '柯維迅裁｜片子', clips: [{ id: 'a' }, { id: 'b' }] });
  });

  it.each([
    ['the panel is not connected', () => ({ status: 200, body: { panelConnected: false } }), SYNC_TEXT.premiereNotConnected],
    ['the status is not OK', () => ({ status: 503, body: {} }), '同步失敗：算圖服務沒有回應'],
    [
      'the plan is refused with a reason',
      ({ url }: Seen) => (url.endsWith('status') ? { status: 200, body: { panelConnected: true } } : { status: 409, body: { error: '面板正在忙' } }),
      '同步失敗：面板正在忙',
    ],
    [
      'the plan is refused without one',
      ({ url }: Seen) => (url.endsWith('status') ? { status: 200, body: { panelConnected: true } } : { status: 500, body: 'oops' }),
      '同步失敗：送出同步計畫失敗',
    ],
    ['Premiere could not apply it', connectedPanel(1, { ok: false, message: '找不到檔案' }), '同步失敗：找不到檔案'],
  ])('shows an error when %s', async (_name, play, message) => {
    script = play as Script;
    const status = createSyncStatusStore();
    await runPremiereSync(withMedia, status, withBase());
    expect(status.get()).toMatchObject({ state: 'error', message });
  });

  it('asks nothing of the service for a timeline with nothing to send, and lists what stayed behind', async () => {
    const status = createSyncStatusStore();
    await runPremiereSync(project([clip('s', 'solid', 0, { label: '底色' })]), status, withBase());
    expect(status.get()).toMatchObject({ state: 'error', message: SYNC_TEXT.premiereNothing, details: '沒帶過去：底色（不是實際的影音檔（文字卡、純色或生成畫面））' });
    expect(seen).toEqual([]);
  });

  it('gives up after 60 s without a result', async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(async (url: string) => {
      if (url.endsWith('/premiere/sync/status')) return Response.json({ panelConnected: true });
      if (url.endsWith('/premiere/sync/plan')) return Response.json({ ok: true });
      return Response.json({ error: 'not yet' }, { status: 404 });
    });
    const status = createSyncStatusStore();
    const run = runPremiereSync(withMedia, status, { token: 'x', fetch, baseUrl: 'http://127.0.0.1:9' });
    await vi.advanceTimersByTimeAsync(59_000);
    expect(status.get().state).toBe('busy');
    await vi.advanceTimersByTimeAsync(1_500);
    await run;
    expect(status.get()).toMatchObject({ state: 'error', message: SYNC_TEXT.premiereTimeout });
    const reads = fetch.mock.calls.filter(([url]) => url.includes('/result/')).length;
    expect(reads).toBeGreaterThanOrEqual(119);
    expect(reads).toBeLessThanOrEqual(121);
  });

  it('ignores a press while a sync is running', async () => {
    script = connectedPanel(2, { ok: true, message: '好了' });
    const status = createSyncStatusStore();
    const first = runPremiereSync(withMedia, status, withBase());
    await runPremiereSync(withMedia, status, withBase());
    await first;
    expect(seen.filter(({ url }) => url.endsWith('/plan'))).toHaveLength(1);
    expect(status.get()).toMatchObject({ state: 'done', message: '已同步到 Pr：好了（1 項沒帶過去，見說明）' });
  });
});

describe('After Effects sync', () => {
  it('reports the composition built, with its name and layer count', async () => {
    script = () => ({ status: 200, body: { ok: true, compName: '柯維迅裁｜片子 2', layerCount: 2, warnings: [] } });
    const status = createSyncStatusStore();
    await runAfterEffectsSync(project([clip('a', 'cam', 0), clip('t', 'cam', 0, { text: '字', trackId: 'v2' })]), status, withBase());
    expect(status.get()).toMatchObject({ state: 'done', message: '已在 AE 建好「柯維迅裁｜片子 2」，2 個圖層', details: '' });
    expect(seen.map(({ method, url }) => `${method} ${url}`)).toEqual(['POST /after-effects/sync']);
  });

  it.each([
    ['status 500 with ok true', { status: 500, body: { ok: true, error: '合成壞了' } }, '同步 AE 失敗：合成壞了'],
    ['ok false without an error', { status: 200, body: { ok: false } }, '同步 AE 失敗：不明原因'],
    ['a reply that is not JSON', { status: 200, body: '<html>' }, '同步 AE 失敗：算圖服務沒有回應'],
  ])('shows an error for %s', async (_name, reply, message) => {
    script = () => reply;
    const status = createSyncStatusStore();
    await runAfterEffectsSync(withMedia, status, withBase());
    expect(status.get()).toMatchObject({ state: 'error', message });
  });

  it('names the defaults and the notes when the reply leaves them out', async () => {
    script = () => ({ status: 200, body: { ok: true, warnings: ['縮放超過 AE 上限'] } });
    const status = createSyncStatusStore();
    await runAfterEffectsSync(withMedia, status, withBase());
    expect(status.get()).toMatchObject({
      state: 'done',
      message: '已在 AE 建好「柯維迅裁｜片子」，2 個圖層（1 項提醒、1 項沒帶過去，滑鼠停在按鈕上看）',
      details: '沒帶過去：底色（不是實際的影音檔（純色或生成畫面））\n提醒：縮放超過 AE 上限',
    });
  });

  it('sends nothing for a timeline without layers, and words a service that cannot be reached', async () => {
    const status = createSyncStatusStore();
    await runAfterEffectsSync(project([]), status, withBase());
    expect(status.get()).toMatchObject({ state: 'error', message: SYNC_TEXT.aeNothing });
    const unreachable = vi.fn(async () => {
      throw new TypeError('Load failed');
    });
    await runAfterEffectsSync(withMedia, status, { token: 'x', fetch: unreachable });
    expect(status.get()).toMatchObject({ state: 'error', message: '同步 AE 失敗：Load failed' });
  });
});
