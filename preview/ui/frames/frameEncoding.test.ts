import { describe, expect, it, vi } from 'vitest';
import { encodeFrame, encodedFrameSize, type EncoderCanvas } from './frameEncoding';

function bitmap(width: number, height: number) {
  return { width, height, close: vi.fn() } as unknown as ImageBitmap & { close: ReturnType<typeof vi.fn> };
}

function canvasMaker(options: { context?: boolean; blob?: () => Promise<Blob> } = {}) {
  const made: { width: number; height: number; drawn?: number[] }[] = [];
  const make = (width: number, height: number): EncoderCanvas => {
    const record: { width: number; height: number; drawn?: number[] } = { width, height };
    made.push(record);
    return {
      getContext: () =>
        options.context === false
          ? null
          : {
              drawImage: (_image, x, y, w, h) => {
                record.drawn = [x, y, w, h];
              },
            },
      convertToBlob: options.blob ?? (async ({ type }) => new Blob([new Uint8Array([1, 2, 3])], { type })),
    };
  };
  return { make, made };
}

describe('encodedFrameSize', () => {
  it.each([
    ['4K down to 960', 3840, 2160, 960, { width: 960, height: 540 }],
    ['never enlarged', 640, 360, 1280, { width: 640, height: 360 }],
    ['maxDimension 0 is taken as 1', 640, 360, 0, { width: 1, height: 1 }],
    ['portrait', 1080, 1920, 960, { width: 540, height: 960 }],
    ['fractional sizes are rounded', 99.6, 0.2, 4000, { width: 100, height: 1 }],
  ])('%s', (_name, width, height, maxDimension, want) => {
    expect(encodedFrameSize(width, height, maxDimension)).toEqual(want);
  });
});

describe('encodeFrame', () => {
  const request = (frame: ImageBitmap) => ({ id: 7, type: 'encode-frame' as const, bitmap: frame, maxDimension: 960, mimeType: 'image/webp', quality: 0.88 });

  it('draws the frame scaled into an opaque canvas and answers the bytes', async () => {
    const frame = bitmap(3840, 2160);
    const { make, made } = canvasMaker();
    const reply = await encodeFrame(request(frame), make);
    expect(reply).toMatchObject({ id: 7, type: 'encoded-frame', mimeType: 'image/webp' });
    expect(reply.type === 'encoded-frame' && Array.from(new Uint8Array(reply.buffer))).toEqual([1, 2, 3]);
    expect(made).toEqual([{ width: 960, height: 540, drawn: [0, 0, 960, 540] }]);
    expect(frame.close).toHaveBeenCalled();
  });

  it('answers the requested type when the blob names none', async () => {
    const { make } = canvasMaker({ blob: async () => new Blob([new Uint8Array([9])]) });
    const reply = await encodeFrame(request(bitmap(10, 10)), make);
    expect(reply).toMatchObject({ type: 'encoded-frame', mimeType: 'image/webp' });
  });

  it.each([
    ['no off-screen canvas', undefined, 'OffscreenCanvas is not available in this worker.'],
    ['no 2D context', canvasMaker({ context: false }).make, '2D canvas context is not available in worker.'],
    ['a failing encode', canvasMaker({ blob: () => Promise.reject(new Error('')) }).make, 'Worker frame encode failed.'],
    ['an encode failure with a message', canvasMaker({ blob: () => Promise.reject(new Error('webp unsupported')) }).make, 'webp unsupported'],
  ])('%s closes the bitmap and answers an error with the same id', async (_name, make, message) => {
    const frame = bitmap(640, 360);
    frame.close
      .mockImplementationOnce(() => undefined)
      .mockImplementation(() => {
        throw new Error('already closed');
      });
    const reply = await encodeFrame(request(frame), make);
    expect(reply).toEqual({ id: 7, type: 'error', message });
    expect(frame.close).toHaveBeenCalled();
  });
});
