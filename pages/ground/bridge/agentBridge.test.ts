import { afterEach, describe, expect, it, vi } from 'vitest';
import { AgentPlanQuestion, createAgentBridge, translateTimeoutMs, withAppFlag } from './agentBridge';
import type { FetchFunction } from './localService';

const BASE = 'http://127.0.0.1:5174';

interface SentRequest {
  readonly url: string;
  readonly method: string;
  readonly body: unknown;
  readonly contentType: string | null;
}

type Reply = { status?: number; body?: unknown; text?: string };

/** A fake fetch answering from a queue (the last reply repeats) and recording every request. */
function fakeService(...replies: Reply[]) {
  const sent: SentRequest[] = [];
  const fetch: FetchFunction = async (url, init = {}) => {
    const headers = new Headers(init.headers);
    sent.push({
      url,
      method: init.method ?? 'GET',
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
      contentType: headers.get('content-type'),
    });
    const reply = replies.length > 1 ? replies.shift()! : (replies[0] ?? {});
    const text = reply.text ?? JSON.stringify(reply.body ?? {});
    return new Response(text, { status: reply.status ?? 200 });
  };
  return { sent, bridge: createAgentBridge({ fetch }) };
}

/** A fetch that never answers but honours its abort signal, as the browser's does. */
const hangingFetch: FetchFunction = (_url, init) =>
  new Promise((_resolve, reject) => {
    init?.signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
  });

afterEach(() => {
  vi.useRealTimers();
});

describe('the app=1 flag', () => {
  it.each([
    [`${BASE}/agent/status`, `${BASE}/agent/status?app=1`],
    [`${BASE}/agent/app/summary?runtime=desktop`, `${BASE}/agent/app/summary?runtime=desktop&app=1`],
    [BASE, `${BASE}?app=1`],
    ['https://example.com/agent/status', 'https://example.com/agent/status'],
    ['http://127.0.0.1:51740/agent/status', 'http://127.0.0.1:51740/agent/status'],
  ])('%s → %s', (url, want) => {
    expect(withAppFlag(url)).toBe(want);
  });

  it('is added to what the endpoint functions send', async () => {
    const { sent, bridge } = fakeService({ body: { ok: true } });
    await bridge.fetchAgentAppSummary('desktop');
    await bridge.renewAgentAppCommand('cmd/1 2');
    expect(sent.map((r) => r.url)).toEqual([`${BASE}/agent/app/summary?runtime=desktop&app=1`, `${BASE}/agent/app/commands/cmd%2F1%202/renew?app=1`]);
  });
});

describe('time-outs', () => {
  it('a request that does not answer in time is aborted with the time-out message', async () => {
    vi.useFakeTimers();
    const signals: AbortSignal[] = [];
    const bridge = createAgentBridge({
      fetch: (url, init) => {
        signals.push(init!.signal!);
        return hangingFetch(url, init);
      },
    });
    const status = bridge.fetchAgentStatus();
    const outcome = expect(status).rejects.toThrow('Agent bridge request timeout.');
    await vi.advanceTimersByTimeAsync(3999);
    expect(signals[0].aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(signals[0].aborted).toBe(true);
  });

  it.each<[string, (bridge: ReturnType<typeof createAgentBridge>) => Promise<unknown>, number]>([
    ['run-and-wait: its own budget + 2000', (b) => b.runAgentCommand({ type: 'save_project' }, 60000), 62000],
    ['run-and-wait by default', (b) => b.runAgentCommand({ type: 'save_project' }), 32000],
    ['translation of 121 lines', (b) => b.translateLines({ lines: Array(121).fill('a'), target: 'en', providerId: 'hermes' }), 480000],
    ['plan with a quick provider', (b) => b.requestAiPlan({ providerId: 'openai', project: {}, prompt: 'p' }), 60000],
    ['plan with a slow provider', (b) => b.requestAiPlan({ providerId: 'claude', project: {}, prompt: 'p' }), 170000],
    ['plan with an annotation image', (b) => b.requestAiPlan({ providerId: 'local', project: {}, prompt: 'p', annotationImage: 'data:' }), 170000],
    ['lease renewal', (b) => b.renewAgentAppCommand('c1'), 1500],
  ])('%s: %i ms', async (_name, call, timeoutMs) => {
    vi.useFakeTimers();
    const bridge = createAgentBridge({ fetch: hangingFetch });
    let settled = false;
    const pending = call(bridge).then(
      () => (settled = true),
      (error: unknown) => {
        settled = true;
        throw error;
      },
    );
    const outcome = expect(pending).rejects.toThrow('Agent bridge request timeout.');
    await vi.advanceTimersByTimeAsync(timeoutMs - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
  });

  it('an abort error from the request itself reads as the time-out; other network errors pass unchanged', async () => {
    const abort = createAgentBridge({ fetch: () => Promise.reject(new DOMException('aborted', 'AbortError')) });
    await expect(abort.fetchAgentStatus()).rejects.toThrow('Agent bridge request timeout.');
    const refused = new TypeError('fetch failed');
    const network = createAgentBridge({ fetch: () => Promise.reject(refused) });
    await expect(network.fetchAgentStatus()).rejects.toBe(refused);
  });

  it('the timer is cleared once the request settles', async () => {
    vi.useFakeTimers();
    const { bridge } = fakeService({ body: { ok: true } });
    await bridge.fetchAgentStatus();
    await expect(bridge.fetchAgentAppCommands()).resolves.toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a fetch that throws at once fails the request and leaves no timer to fire later', async () => {
    vi.useFakeTimers();
    const broken = new TypeError('fetch is not a function');
    const bridge = createAgentBridge({
      fetch: () => {
        throw broken;
      },
    });
    await expect(bridge.fetchAgentStatus()).rejects.toBe(broken);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    [1, 170000],
    [60, 170000],
    [61, 320000],
    [121, 480000],
  ])('translation of %i lines waits %i ms', (lines, want) => {
    expect(translateTimeoutMs(lines)).toBe(want);
  });
});

describe('fixed failure texts', () => {
  it.each<[string, (bridge: ReturnType<typeof createAgentBridge>) => Promise<unknown>, string]>([
    ['status', (b) => b.fetchAgentStatus(), 'Agent bridge 尚未啟動。'],
    ['summary', (b) => b.fetchAgentAppSummary('desktop'), 'Agent app summary 讀取失敗。'],
    ['commands', (b) => b.fetchAgentAppCommands(), 'Agent app commands 讀取失敗。'],
    ['ack', (b) => b.ackAgentAppCommand('c1', { ok: true, message: 'done' }), 'Agent app command ack 失敗。'],
    ['renew', (b) => b.renewAgentAppCommand('c1'), 'Agent app command lease 續租失敗。'],
    ['providers', (b) => b.loadAiProviders(), '讀不到 AI 連接設定'],
  ])('%s', async (_name, call, message) => {
    const { bridge } = fakeService({ status: 503, body: { error: 'service says no' } });
    await expect(call(bridge)).rejects.toThrow(message);
  });

  it('an OK reply that is not JSON fails with the reading error where replies must be JSON', async () => {
    const { bridge } = fakeService({ text: '<html>' });
    await expect(bridge.fetchAgentStatus()).rejects.toThrow(SyntaxError);
  });

  it('the command list is empty when the reply has none', async () => {
    const { bridge } = fakeService({ body: { ok: true } }, { body: { commands: [{ id: 'c1' }] } });
    await expect(bridge.fetchAgentAppCommands()).resolves.toEqual([]);
    await expect(bridge.fetchAgentAppCommands()).resolves.toEqual([{ id: 'c1' }]);
  });

  it('diagnostic events never fail', async () => {
    const { sent, bridge } = fakeService({ status: 500 });
    await expect(bridge.postDiagnosticEvent({ type: 'agent-tick-error', runtime: 'browser', message: 'x' })).resolves.toBeUndefined();
    expect(sent[0]).toMatchObject({ method: 'POST', contentType: 'application/json', body: { type: 'agent-tick-error', runtime: 'browser' } });
    const down = createAgentBridge({ fetch: () => Promise.reject(new TypeError('fetch failed')) });
    await expect(down.postDiagnosticEvent({ type: 't', runtime: 'desktop' })).resolves.toBeUndefined();
  });

  it('opening the provider pages ignores the reply', async () => {
    const { sent, bridge } = fakeService({ status: 500, text: 'nope' });
    await expect(bridge.openAiProviderSettings()).resolves.toBeUndefined();
    await expect(bridge.openProviderDocs()).resolves.toBeUndefined();
    expect(sent.map((r) => `${r.method} ${r.url}`)).toEqual([`POST ${BASE}/agent/ai/providers/open?app=1`, `POST ${BASE}/agent/ai/hermes-docs/open?app=1`]);
  });
});

describe('state report', () => {
  const clip = { id: 'clip_2', label: 'B' };
  const projectA = { id: 'project_1', clips: [{ id: 'clip_1' }, clip] };
  const projectB = { ...projectA, name: 'renamed' };

  it('sends the project only while the service needs it', async () => {
    const { sent, bridge } = fakeService({ body: { ok: true } }, { body: { ok: true, needProject: true } }, { body: { ok: true } }, { body: { ok: true } });
    await bridge.reportAgentAppState({ project: projectA, selectedClipId: 'clip_2', playheadFrame: 12 });
    await bridge.reportAgentAppState({ project: projectA, selectedClipId: 'clip_2', playheadFrame: 13 });
    await bridge.reportAgentAppState({ project: projectA, selectedClipId: null });
    await bridge.reportAgentAppState({ project: projectB, selectedClipId: 'clip_9' });

    expect(sent[0].body).toEqual({ project: projectA, projectRevision: 1, selectedClipId: 'clip_2', selectedClip: clip, playheadFrame: 12 });
    expect(sent[1].body).toEqual({ projectUnchanged: true, projectRevision: 1, selectedClipId: 'clip_2', selectedClip: clip, playheadFrame: 13 });
    // The second reply asked for the project again.
    expect(sent[2].body).toEqual({ project: projectA, projectRevision: 1, selectedClipId: null, selectedClip: null });
    // A different project object (even with the same id) is a new revision.
    expect(sent[3].body).toEqual({ projectUnchanged: true, projectRevision: 2, selectedClipId: 'clip_9', selectedClip: null });
    expect(sent[0].url).toBe(`${BASE}/agent/app/state?app=1`);
  });

  it('after a failed report the next carries the project again, with the revision unchanged', async () => {
    const { sent, bridge } = fakeService({ body: { ok: true } }, { status: 500, body: { error: 'boom' } }, { body: { ok: true } });
    await bridge.reportAgentAppState({ project: projectA });
    await expect(bridge.reportAgentAppState({ project: projectA })).rejects.toThrow('Agent app state 回報失敗。');
    await bridge.reportAgentAppState({ project: projectA });
    expect(sent.map((r) => (r.body as { projectRevision: number }).projectRevision)).toEqual([1, 1, 1]);
    expect(sent[1].body).toHaveProperty('projectUnchanged', true);
    expect(sent[2].body).toHaveProperty('project', projectA);
  });

  it('a report that cannot reach the service also makes the next one carry the project', async () => {
    let down = false;
    const sent: unknown[] = [];
    const bridge = createAgentBridge({
      fetch: async (_url, init) => {
        sent.push(JSON.parse(String(init?.body)));
        if (down) throw new TypeError('fetch failed');
        return new Response('{}');
      },
    });
    await bridge.reportAgentAppState({ project: projectA });
    down = true;
    await expect(bridge.reportAgentAppState({ project: projectA })).rejects.toThrow('fetch failed');
    down = false;
    await bridge.reportAgentAppState({ project: projectA });
    expect(sent[2]).toHaveProperty('project', projectA);
  });
});

describe('run-and-wait', () => {
  it('sends the command, its budget and the extra fields; answers the first result', async () => {
    const first = { id: 'c1', status: 'completed', result: { ok: true, message: '已儲存' } };
    const { sent, bridge } = fakeService({ body: { results: [first, { id: 'c2', status: 'completed' }] } });
    await expect(bridge.runAgentCommand({ type: 'save_project' }, 30000, { source: 'update-notice' })).resolves.toEqual(first);
    expect(sent[0]).toMatchObject({
      url: `${BASE}/agent/app/commands/run-and-wait?app=1`,
      method: 'POST',
      contentType: 'application/json',
      body: { command: { type: 'save_project' }, timeoutMs: 30000, source: 'update-notice' },
    });
  });

  it.each<[string, Reply, string]>([
    ['not OK with an error', { status: 504, body: { error: 'timed out waiting for the editor' } }, 'timed out waiting for the editor'],
    ['not OK and not JSON', { status: 500, text: 'Internal Server Error' }, 'Agent app command 執行逾時。'],
    ['no results', { body: { results: [] } }, 'Agent app command 沒有回傳結果。'],
    ['a first result that is null', { body: { results: [null, { status: 'completed' }] } }, 'Agent app command 沒有回傳結果。'],
    ['an OK reply that is not JSON', { text: 'not json' }, 'Agent app command 沒有回傳結果。'],
    [
      'the second result failed',
      {
        body: {
          results: [
            { status: 'completed', result: { ok: true, message: 'fine' } },
            { status: 'completed', result: { ok: false, message: '片段被鎖住了' } },
          ],
        },
      },
      '片段被鎖住了',
    ],
    ['a failed status without a message', { body: { results: [{ status: 'failed' }] } }, 'Agent app command 執行失敗。'],
    [
      'the first failure in list order wins',
      {
        body: {
          results: [
            { status: 'failed', result: { message: '第一個' } },
            { status: 'failed', result: { ok: false, message: '第二個' } },
          ],
        },
      },
      '第一個',
    ],
  ])('%s', async (_name, reply, message) => {
    const { bridge } = fakeService(reply);
    await expect(bridge.runAgentCommand({ type: 'apply_operations', operations: [] })).rejects.toThrow(message);
  });
});

describe('AI requests', () => {
  const okPlan = { plan: { operations: [{ op: 'add_marker' }] }, applyCommand: { type: 'apply_operations' }, previewOnly: true };

  it('a plan request sends the optional fields only when given', async () => {
    const { sent, bridge } = fakeService({ body: okPlan });
    const reply = await bridge.requestAiPlan({
      providerId: 'hermes',
      model: 'hermes-default',
      endpoint: '',
      project: { id: 'p' },
      prompt: '剪掉空白',
      selectedClipId: 'clip_1',
    });
    expect(reply).toEqual(okPlan);
    expect(sent[0].body).toEqual({ providerId: 'hermes', model: 'hermes-default', endpoint: '', project: { id: 'p' }, prompt: '剪掉空白', selectedClipId: 'clip_1' });
    await bridge.requestAiPlan({ providerId: 'hermes', project: {}, prompt: 'p', annotation: { frame: 1 }, resources: [] });
    expect(sent[1].body).toMatchObject({ annotation: { frame: 1 }, resources: [] });
    expect(sent[1].body).not.toHaveProperty('annotationImage');
  });

  it('a 422 with an error is the AI asking the user a question', async () => {
    const { bridge } = fakeService({ status: 422, body: { error: '要剪掉哪一段？' } });
    const failure = await bridge.requestAiPlan({ providerId: 'codex', project: {}, prompt: 'p' }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AgentPlanQuestion);
    expect((failure as AgentPlanQuestion).question).toBe('要剪掉哪一段？');
  });

  it.each<[string, Reply, string]>([
    ['a 422 without an error', { status: 422, body: {} }, '後端 AI planning 失敗。'],
    ['another status with an error', { status: 500, body: { error: 'provider offline' } }, 'provider offline'],
    [
      'no plan operations',
      { body: { plan: { operations: 'x' }, previewOnly: true, applyCommand: { type: 'apply_operations' } } },
      '後端 AI planning 沒有回傳可檢查的 plan。',
    ],
    ['not preview-only', { body: { ...okPlan, previewOnly: 'true' } }, '後端 AI planning 必須是 preview-only，並回傳 apply_operations。'],
    ['another apply command', { body: { ...okPlan, applyCommand: { type: 'apply_now' } } }, '後端 AI planning 必須是 preview-only，並回傳 apply_operations。'],
  ])('plan: %s', async (_name, reply, message) => {
    const { bridge } = fakeService(reply);
    const failure = await bridge.requestAiPlan({ providerId: 'openai', project: {}, prompt: 'p' }).catch((error: unknown) => error);
    expect(failure).not.toBeInstanceOf(AgentPlanQuestion);
    expect((failure as Error).message).toBe(message);
  });

  it('translation answers one line a line', async () => {
    const { bridge } = fakeService({ body: { translations: ['Hello', 'World'] } }, { body: { translations: ['Hello'] } }, { status: 500, text: '' });
    const request = { lines: ['你好', '世界'], target: 'en', providerId: 'hermes' };
    await expect(bridge.translateLines(request)).resolves.toEqual(['Hello', 'World']);
    await expect(bridge.translateLines(request)).rejects.toThrow('翻譯的行數對不起來，沒有套用。');
    await expect(bridge.translateLines(request)).rejects.toThrow('翻譯失敗。');
  });

  it.each<[string, Reply, string | object]>([
    ['a reply that is not preview-only', { body: { intent: 'chat', reply: '好的' } }, 'AI 剪接對話回傳格式不正確。'],
    ['a reply without intent', { body: { reply: '好的', previewOnly: true } }, 'AI 剪接對話回傳格式不正確。'],
    [
      'a complete reply',
      { body: { intent: 'chat', reply: '好的', previewOnly: true } },
      { intent: 'chat', reply: '好的', summary: '', previewOnly: true, plan: null, applyCommand: null },
    ],
    ['a plan without its apply command', { body: { intent: 'edit', reply: 'r', previewOnly: true, plan: { operations: [] } } }, 'AI 剪輯計畫缺少可確認的套用指令。'],
    ['a failed reply', { status: 500, text: 'oops' }, 'AI 剪接對話失敗。'],
  ])('chat: %s', async (_name, reply, want) => {
    const { sent, bridge } = fakeService(reply);
    const call = bridge.requestAiChat({ project: {}, prompt: '幫我剪', history: [], selectedClipId: null, providerId: 'hermes' });
    if (typeof want === 'string') await expect(call).rejects.toThrow(want);
    else await expect(call).resolves.toEqual(want);
    expect(sent[0].body).not.toHaveProperty('resources');
  });

  it('auto-tag fills in an empty tag list and description', async () => {
    const { bridge } = fakeService({ body: {} }, { status: 500, body: {} });
    await expect(bridge.requestAutoTag({ path: '/m/a.mp4', providerId: 'hermes' })).resolves.toEqual({ tags: [], description: '' });
    await expect(bridge.requestAutoTag({ path: '/m/a.mp4', providerId: 'hermes' })).rejects.toThrow('AI 標籤失敗。');
  });

  it('path import defaults to no reset and placing the clips', async () => {
    const { sent, bridge } = fakeService({ body: { id: 'project_1' } }, { status: 400, body: { error: 42 } });
    await expect(bridge.importAgentProjectPaths({ project: { id: 'project_1' }, paths: ['/m/a.mp4'] })).resolves.toEqual({ id: 'project_1' });
    expect(sent[0].body).toEqual({ project: { id: 'project_1' }, paths: ['/m/a.mp4'], reset: false, place: true });
    await expect(bridge.importAgentProjectPaths({ project: {}, paths: [], place: false })).rejects.toThrow('Agent 匯入素材失敗。');
    expect(sent[1].body).toMatchObject({ place: false });
  });
});
