// The decode worker: scales captured frames and encodes them as still images off the interface
// thread. Answers each "encode-frame" message with "encoded-frame" (the bytes transferred back) or
// "error"; other messages are ignored.
import { encodeFrame, type CanvasMaker, type EncodeFrameRequest } from './frameEncoding';

const makeCanvas: CanvasMaker = typeof OffscreenCanvas === 'function' ? (width, height) => new OffscreenCanvas(width, height) : undefined;

self.addEventListener('message', (event: MessageEvent<unknown>) => {
  const data = event.data as Partial<EncodeFrameRequest> | null;
  if (!data || data.type !== 'encode-frame') return;
  void encodeFrame(data as EncodeFrameRequest, makeCanvas).then((reply) => {
    if (reply.type === 'encoded-frame') self.postMessage(reply, { transfer: [reply.buffer] });
    else self.postMessage(reply);
  });
});
