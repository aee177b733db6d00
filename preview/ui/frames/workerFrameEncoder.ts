// The monitor's side of the decode worker: the worker is started once, on first use; each frame is
// sent with an id of its own and its answer matched by that id (answers may come in any order),
// waited for at most 1200 ms.
import type { EncodeFrameReply, EncodeFrameRequest } from './frameEncoding';

export const WORKER_ENCODE_TIMEOUT_MS = 1200;
export const WORKER_TIMEOUT_MESSAGE = 'Worker frame encode timed out.';

export interface EncodedFrame {
  readonly mimeType: string;
  readonly buffer: ArrayBuffer;
}

/** The part of a Worker the encoder uses. */
export interface FrameWorker {
  postMessage(message: EncodeFrameRequest, transfer: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<EncodeFrameReply>) => void): void;
  terminate(): void;
}

export interface WorkerFrameEncoder {
  encode(bitmap: ImageBitmap, options: { readonly maxDimension: number; readonly mimeType: string; readonly quality: number }): Promise<EncodedFrame>;
  dispose(): void;
}

export function startVideoDecodeWorker(): FrameWorker {
  return new Worker(new URL('./videoDecode.worker.ts', import.meta.url), { type: 'module', name: 'videoDecode.worker' }) as unknown as FrameWorker;
}

export function createWorkerFrameEncoder(makeWorker: () => FrameWorker = startVideoDecodeWorker, timeoutMs = WORKER_ENCODE_TIMEOUT_MS): WorkerFrameEncoder {
  let worker: FrameWorker | undefined;
  let nextId = 1;
  const waiting = new Map<number, { resolve(frame: EncodedFrame): void; reject(reason: Error): void; timer: ReturnType<typeof setTimeout> }>();

  const settle = (reply: EncodeFrameReply) => {
    const entry = waiting.get(reply.id);
    if (!entry) return;
    waiting.delete(reply.id);
    clearTimeout(entry.timer);
    if (reply.type === 'encoded-frame') entry.resolve({ mimeType: reply.mimeType, buffer: reply.buffer });
    else entry.reject(new Error(reply.message));
  };

  const ensureWorker = (): FrameWorker => {
    if (!worker) {
      worker = makeWorker();
      worker.addEventListener('message', (event) => settle(event.data));
    }
    return worker;
  };

  return {
    encode(bitmap, options) {
      return new Promise<EncodedFrame>((resolve, reject) => {
        const id = nextId++;
        const timer = setTimeout(() => {
          waiting.delete(id);
          reject(new Error(WORKER_TIMEOUT_MESSAGE));
        }, timeoutMs);
        waiting.set(id, { resolve, reject, timer });
        try {
          ensureWorker().postMessage({ id, type: 'encode-frame', bitmap, ...options }, [bitmap]);
        } catch (reason) {
          waiting.delete(id);
          clearTimeout(timer);
          reject(reason instanceof Error ? reason : new Error(String(reason)));
        }
      });
    },
    dispose() {
      for (const entry of waiting.values()) {
        clearTimeout(entry.timer);
        entry.reject(new Error(WORKER_TIMEOUT_MESSAGE));
      }
      waiting.clear();
      worker?.terminate();
      worker = undefined;
    },
  };
}
