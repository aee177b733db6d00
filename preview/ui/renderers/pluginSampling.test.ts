// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isBlankFrame, MEDIA_WAIT_MS, pluginSkipReason, PLUGIN_STEP_TIMEOUT_MS, SAMPLING_CANCELLED, SAMPLING_TIMED_OUT, waitForMediaEvent } from './pluginSampling.ts';

describe('waiting for a media element', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // A media element whose listeners are counted, so every outcome is seen to remove them.
  function element() {
    const video = document.createElement('video');
    const listening = new Map<string, number>();
    const add = video.addEventListener.bind(video);
    const remove = video.removeEventListener.bind(video);
    video.addEventListener = ((name: string, listener: EventListener) => {
      listening.set(name, (listening.get(name) ?? 0) + 1);
      add(name, listener);
    }) as typeof video.addEventListener;
    video.removeEventListener = ((name: string, listener: EventListener) => {
      listening.set(name, (listening.get(name) ?? 0) - 1);
      remove(name, listener);
    }) as typeof video.removeEventListener;
    return { video, attached: () => [...listening.values()].reduce((a, b) => a + b, 0) };
  }

  it('gives up a stuck seek after the step time-out and removes its listeners', async () => {
    const { video, attached } = element();
    const waiting = waitForMediaEvent(video, () => false, new AbortController().signal, PLUGIN_STEP_TIMEOUT_MS);
    const outcome = expect(waiting).rejects.toThrow(SAMPLING_TIMED_OUT);
    await vi.advanceTimersByTimeAsync(PLUGIN_STEP_TIMEOUT_MS);
    await outcome;
    expect(attached()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('resolves when the condition holds at once or on a later media event', async () => {
    const { video, attached } = element();
    await expect(waitForMediaEvent(video, () => true, new AbortController().signal)).resolves.toBeUndefined();
    let seeked = false;
    const waiting = waitForMediaEvent(video, () => seeked, new AbortController().signal);
    await vi.advanceTimersByTimeAsync(MEDIA_WAIT_MS - 1);
    seeked = true;
    video.dispatchEvent(new Event('seeked'));
    await expect(waiting).resolves.toBeUndefined();
    expect(attached()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('rejects as cancelled when released, and names the decoder error', async () => {
    const { video, attached } = element();
    const controller = new AbortController();
    const waiting = waitForMediaEvent(video, () => false, controller.signal);
    controller.abort();
    await expect(waiting).rejects.toMatchObject({ name: 'AbortError', message: SAMPLING_CANCELLED });
    await expect(waitForMediaEvent(video, () => true, controller.signal)).rejects.toThrow(SAMPLING_CANCELLED);
    const failing = waitForMediaEvent(video, () => false, new AbortController().signal);
    Object.defineProperty(video, 'error', { value: { code: 4 } });
    video.dispatchEvent(new Event('error'));
    await expect(failing).rejects.toThrow('外掛取樣無法解碼影片（4）。');
    expect(attached()).toBe(0);
  });
});

describe('blank frames', () => {
  it.each([
    ['fully transparent', new Uint8Array(64 * 64 * 4), true],
    ['one opaque sampled pixel', Object.assign(new Uint8Array(64 * 64 * 4), { [3 + 16 * 4 * 10]: 255 }), false],
    ['opaque', new Uint8Array(16 * 16 * 4).fill(255), false],
    ['empty', new Uint8Array(0), true],
  ])('%s', (_name, bytes, blank) => expect(isBlankFrame(bytes)).toBe(blank));
});

describe('overlay pass skips', () => {
  const ready = { hasSource: true, busy: false, beforeRetry: false, seeking: false, hasFrame: true };
  it.each([
    [{}, undefined],
    [{ busy: true, hasSource: false }, 'busy'],
    [{ hasSource: false, hasFrame: false }, 'no source'],
    [{ beforeRetry: true }, 'retry wait'],
    [{ seeking: true }, 'seeking'],
    [{ hasFrame: false }, 'no frame'],
  ])('%o gives %s', (change, reason) => {
    expect(pluginSkipReason({ ...ready, ...change })).toBe(reason);
  });
});
