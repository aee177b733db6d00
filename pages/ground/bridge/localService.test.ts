import { afterEach, describe, expect, it, vi } from 'vitest';
import { fileUrlForPath } from './fileUrlForPath';
import {
  fetchLocalService,
  jsonPost,
  LOCAL_SERVICE_UNTRUSTED,
  localServiceReach,
  localServiceToken,
  pollServiceJob,
  requestServiceJson,
  setLocalServiceToken,
  subscribeLocalServiceReach,
  withServiceToken,
  type FetchFunction,
} from './localService';
import { installFakeShell } from './testing/fakeShell';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setLocalServiceToken(undefined);
});

function replying(...replies: { status?: number; text: string }[]) {
  const urls: string[] = [];
  const fetch: FetchFunction = async (url) => {
    urls.push(url);
    const reply = replies.length > 1 ? replies.shift()! : replies[0];
    return new Response(reply.text, { status: reply.status ?? 200 });
  };
  return { urls, fetch };
}

const job = (status: string, extra: object = {}) => ({ text: JSON.stringify({ id: 'job_1', status, ...extra }) });

describe('requestServiceJson', () => {
  it.each<[string, { status?: number; text: string }, unknown]>([
    ['an OK JSON reply', { text: '{"outputPath":"/out/a.mp4"}' }, { outputPath: '/out/a.mp4' }],
    ['an OK reply that is not JSON', { text: 'ok' }, null],
  ])('resolves with %s', async (_name, reply, want) => {
    const { urls, fetch } = replying(reply);
    await expect(requestServiceJson('/media/reverse', jsonPost({ path: '/m/a.mp4' }), '倒放失敗。', { fetch })).resolves.toEqual(want);
    // Plain clients send no app flag.
    expect(urls).toEqual(['http://127.0.0.1:5174/media/reverse']);
  });

  it.each<[string, { status?: number; text: string }, string]>([
    ['the reply error', { status: 500, text: '{"error":"ffmpeg exited with code 1"}' }, 'ffmpeg exited with code 1'],
    ['the fallback without one', { status: 404, text: '{"error":""}' }, '倒放失敗。'],
    ['the fallback for a body that is not JSON', { status: 502, text: 'Bad Gateway' }, '倒放失敗。'],
  ])('rejects with %s', async (_name, reply, message) => {
    const { fetch } = replying(reply);
    await expect(requestServiceJson('/media/reverse', jsonPost({}), '倒放失敗。', { fetch })).rejects.toThrow(message);
  });

  it('passes a network failure on unchanged for the caller to word', async () => {
    const refused = new TypeError('fetch failed');
    await expect(requestServiceJson('/render/status', {}, 'x', { fetch: () => Promise.reject(refused) })).rejects.toBe(refused);
  });
});

describe('pollServiceJob', () => {
  it('reads the job at its interval until a final status and answers the final job', async () => {
    vi.useFakeTimers();
    const { urls, fetch } = replying(job('queued'), job('running', { progress: 0.5 }), job('failed', { error: 'disk full' }));
    const updates: unknown[] = [];
    const done = pollServiceJob('/media/person-matte/job_1', { fetch, intervalMs: 700, failure: '去背工作讀取失敗。', onUpdate: (j) => updates.push(j) });
    await vi.advanceTimersByTimeAsync(0);
    expect(urls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(699);
    expect(urls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(urls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(700);
    await expect(done).resolves.toEqual({ id: 'job_1', status: 'failed', error: 'disk full' });
    expect(updates.map((u) => (u as { status: string }).status)).toEqual(['queued', 'running', 'failed']);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each<[string, { status?: number; text: string }, string]>([
    ['a poll that is not OK', { status: 404, text: '{"error":"job not found"}' }, 'job not found'],
    ['a reply that is not a job', { text: 'null' }, '去背工作讀取失敗。'],
  ])('stops with %s', async (_name, reply, message) => {
    const { fetch } = replying(reply);
    await expect(pollServiceJob('/media/person-matte/job_1', { fetch, intervalMs: 10, failure: '去背工作讀取失敗。' })).rejects.toThrow(message);
  });

  it('stops when the caller aborts between polls', async () => {
    vi.useFakeTimers();
    const { urls, fetch } = replying(job('running'));
    const controller = new AbortController();
    const done = pollServiceJob('/render/jobs/job_1', { fetch, intervalMs: 1000, failure: 'x', signal: controller.signal });
    const outcome = expect(done).rejects.toBe('closed');
    await vi.advanceTimersByTimeAsync(500);
    controller.abort('closed');
    await outcome;
    await vi.advanceTimersByTimeAsync(5000);
    expect(urls).toHaveLength(1);
  });
});

describe('the service secret', () => {
  const SECRET = 'page-secret-0123456789abcdefghijklmnopq';

  function recording(status = 200) {
    const sent: { url: string; authorization: string | null }[] = [];
    const fetch: FetchFunction = async (url, init) => {
      sent.push({ url, authorization: new Headers(init?.headers).get('Authorization') });
      return new Response('{}', { status });
    };
    return { sent, fetch };
  }

  it('inside the shell asks the core once and sends it with every request', async () => {
    const shell = installFakeShell((call) => (call.command === 'local_service_token' ? { token: SECRET } : null));
    const { sent, fetch } = recording();
    await requestServiceJson('/render/status', { method: 'GET', headers: { 'Content-Type': 'application/json' } }, 'x', { fetch });
    await requestServiceJson('/storage/locations', { method: 'GET' }, 'x', { fetch });
    expect(sent.map((r) => r.authorization)).toEqual([`Bearer ${SECRET}`, `Bearer ${SECRET}`]);
    expect(shell.calls.filter((c) => c.command === 'local_service_token')).toEqual([{ command: 'local_service_token', args: {} }]);
    expect(localServiceToken()).toBe(SECRET);
  });

  it('outside the shell takes the secret its page was given', async () => {
    vi.stubGlobal('__KORVEL_SERVICE_TOKEN__', SECRET);
    const { sent, fetch } = recording();
    await fetchLocalService('http://127.0.0.1:5174/render/jobs', {}, { fetch });
    expect(sent[0].authorization).toBe(`Bearer ${SECRET}`);
    // Media elements cannot send headers: their URLs carry it.
    expect(fileUrlForPath('/home/u/a b.mp4', {})).toBe(`http://127.0.0.1:5174/media?path=%2Fhome%2Fu%2Fa%20b.mp4&token=${SECRET}`);
  });

  it('outside the shell also takes the secret from its address fragment', async () => {
    vi.stubGlobal('location', { protocol: 'http:', hash: `#serviceToken=${SECRET}` });
    const { sent, fetch } = recording();
    await fetchLocalService('http://127.0.0.1:5174/render/jobs', {}, { fetch });
    expect(sent[0].authorization).toBe(`Bearer ${SECRET}`);
  });

  it('a refused secret is forgotten and asked for again; the page hears the service is unreachable until it answers', async () => {
    let answer = 'stale-secret-0123456789abcdefghijklmnopq';
    installFakeShell((call) => (call.command === 'local_service_token' ? { token: answer } : null));
    const heard: string[] = [];
    const stop = subscribeLocalServiceReach(() => heard.push(localServiceReach()));
    const refused = recording(401);
    await fetchLocalService('http://127.0.0.1:5174/render/jobs', {}, { fetch: refused.fetch });
    expect(localServiceToken()).toBeUndefined();
    answer = SECRET;
    const ok = recording();
    await fetchLocalService('http://127.0.0.1:5174/render/jobs', {}, { fetch: ok.fetch });
    expect(ok.sent[0].authorization).toBe(`Bearer ${SECRET}`);
    await expect(fetchLocalService('http://127.0.0.1:5174/render/jobs', {}, { fetch: () => Promise.reject(new TypeError('fetch failed')) })).rejects.toThrow(
      'fetch failed',
    );
    stop();
    expect(heard).toEqual(['unreachable', 'reachable', 'unreachable']);
  });

  it('inside the shell sends nothing when the core withholds the secret', async () => {
    installFakeShell((call) => {
      if (call.command === 'local_service_token') throw 'the program on the local service’s address is not this user’s service';
      return null;
    });
    const { sent, fetch } = recording();
    await expect(requestServiceJson('/render/full', jsonPost({ project: {} }), 'x', { fetch })).rejects.toThrow(LOCAL_SERVICE_UNTRUSTED);
    expect(sent).toEqual([]);
    expect(localServiceReach()).toBe('unreachable');
  });

  it.each([
    ['http://127.0.0.1:5174/media?path=%2Fa.mp4', 'http://127.0.0.1:5174/media?path=%2Fa.mp4&token=a%2Bb'],
    ['http://127.0.0.1:5174/object-library/file', 'http://127.0.0.1:5174/object-library/file?token=a%2Bb'],
    ['http://127.0.0.1:5174/media?path=%2Fa.mp4#t=3', 'http://127.0.0.1:5174/media?path=%2Fa.mp4&token=a%2Bb#t=3'],
  ])('puts the secret into the query of %s', (url, want) => {
    expect(withServiceToken(url, 'a+b')).toBe(want);
  });
});
