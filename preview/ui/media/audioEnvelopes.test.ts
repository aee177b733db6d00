import { describe, expect, it, vi } from 'vitest';
import { createAudioEnvelopeCache, ENVELOPE_RETRY_MS } from './audioEnvelopes.ts';

const envelope = { hop: 0.05, left: [0.5], right: [0.25], leftPeak: [0.6], rightPeak: [0.3] };
const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('audio envelope cache', () => {
  it('asks once per file, keeps the answer and ignores relative paths', async () => {
    const fetcher = vi.fn(async () => json(200, envelope));
    const cache = createAudioEnvelopeCache('http://svc', fetcher);
    expect(cache.request('relative.wav')).toBeUndefined();
    expect(cache.request('/a.wav')).toBeUndefined();
    expect(cache.request('/a.wav')).toBeUndefined();
    await settle();
    expect(cache.request('/a.wav')).toEqual(envelope);
    expect(fetcher).toHaveBeenCalledTimes(1);
    expect(fetcher.mock.calls[0]).toEqual(['http://svc/audio/envelope', expect.objectContaining({ method: 'POST', body: JSON.stringify({ path: '/a.wav' }) })]);
  });

  it.each([
    ['the service unreachable', () => Promise.reject(new TypeError('Load failed'))],
    ['the service not ready', async () => json(503, '輸出引擎還沒有建置')],
  ])('asks again once %s answers', async (_name, firstReply) => {
    let clock = 1000;
    const fetcher = vi.fn<(url: string, init: RequestInit) => Promise<Response>>(firstReply);
    const cache = createAudioEnvelopeCache('http://svc', fetcher, () => clock);
    cache.request('/a.wav');
    await settle();
    expect(cache.request('/a.wav')).toBeUndefined();
    expect(fetcher).toHaveBeenCalledTimes(1);
    clock += ENVELOPE_RETRY_MS;
    fetcher.mockImplementation(async () => json(200, envelope));
    cache.request('/a.wav');
    await settle();
    expect(cache.request('/a.wav')).toEqual(envelope);
    expect(fetcher).toHaveBeenCalledTimes(2);
  });

  it('does not ask again for a file the service refused to measure', async () => {
    let clock = 0;
    const fetcher = vi.fn(async () => json(422, '讀不到這個檔案的聲音'));
    const cache = createAudioEnvelopeCache('http://svc', fetcher, () => clock);
    cache.request('/video-without-sound.mp4');
    await settle();
    clock += 60_000;
    expect(cache.request('/video-without-sound.mp4')).toBeUndefined();
    expect(fetcher).toHaveBeenCalledTimes(1);
  });
});
