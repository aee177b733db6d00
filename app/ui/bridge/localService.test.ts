import { afterEach, describe, expect, it, vi } from 'vitest';
import { jsonPost, pollServiceJob, requestServiceJson, type FetchFunction } from './localService';

afterEach(() => {
  vi.useRealTimers();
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
