import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EncodeFrameReply, EncodeFrameRequest } from './frameEncoding';
import { createWorkerFrameEncoder, WORKER_TIMEOUT_MESSAGE, type FrameWorker } from './workerFrameEncoder';

function fakeWorker() {
  const posted: EncodeFrameRequest[] = [];
  let listener: ((event: MessageEvent<EncodeFrameReply>) => void) | undefined;
  const worker: FrameWorker = {
    postMessage: (message) => posted.push(message),
    addEventListener: (_type, handler) => {
      listener = handler;
    },
    terminate: vi.fn(),
  };
  const reply = (message: EncodeFrameReply) => listener?.({ data: message } as MessageEvent<EncodeFrameReply>);
  return { worker, posted, reply };
}

const frame = { width: 10, height: 10, close: () => undefined } as unknown as ImageBitmap;
const options = { maxDimension: 1920, mimeType: 'image/webp', quality: 0.88 };

afterEach(() => {
  vi.useRealTimers();
});

describe('createWorkerFrameEncoder', () => {
  it('starts the worker once and matches answers that come back in any order by id', async () => {
    const fake = fakeWorker();
    const start = vi.fn(() => fake.worker);
    const encoder = createWorkerFrameEncoder(start);
    const first = encoder.encode(frame, options);
    const second = encoder.encode(frame, options);
    expect(start).toHaveBeenCalledTimes(1);
    expect(fake.posted.map((message) => [message.id, message.type, message.mimeType])).toEqual([
      [1, 'encode-frame', 'image/webp'],
      [2, 'encode-frame', 'image/webp'],
    ]);
    fake.reply({ id: 2, type: 'error', message: 'webp unsupported' });
    fake.reply({ id: 1, type: 'encoded-frame', mimeType: 'image/webp', buffer: new Uint8Array([5]).buffer });
    await expect(first).resolves.toMatchObject({ mimeType: 'image/webp' });
    await expect(second).rejects.toThrow('webp unsupported');
  });

  it('gives up after 1200 ms and ignores the late answer', async () => {
    vi.useFakeTimers();
    const fake = fakeWorker();
    const encoder = createWorkerFrameEncoder(() => fake.worker);
    const pending = encoder.encode(frame, options);
    let settled = false;
    pending.catch(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(1199);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(pending).rejects.toThrow(WORKER_TIMEOUT_MESSAGE);
    fake.reply({ id: 1, type: 'encoded-frame', mimeType: 'image/webp', buffer: new ArrayBuffer(1) });
  });
});
