import { describe, expect, it } from 'vitest';
import type { WorkerFrameEncoder } from '../../../preview/ui/frames/workerFrameEncoder.ts';
import { captureFrameDataUrl, captureFrameInWorker, isNearlyBlack, type CaptureCanvas } from './frameCapture.ts';

/** A canvas whose every pixel reads as one grey level; it remembers the sizes it was given. */
function greyCanvas(level: number, sizes: { width: number; height: number }[] = []) {
  return (): CaptureCanvas => {
    const canvas: CaptureCanvas = {
      width: 0,
      height: 0,
      getContext: () => ({
        drawImage: () => sizes.push({ width: canvas.width, height: canvas.height }),
        getImageData: (_x, _y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4).map((_, index) => (index % 4 === 3 ? 255 : level)) }),
      }),
      toDataURL: (type, quality) => `data:${type};q=${quality}`,
    };
    return canvas;
  };
}

const picture = {} as CanvasImageSource;

describe('painted-frame test', () => {
  it.each([
    [5, true],
    [6, false],
    [200, false],
  ])('a frame of grey level %s is black: %s', (level, want) => {
    expect(isNearlyBlack(picture, 1920, 1080, greyCanvas(level))).toBe(want);
  });

  it('samples a 64-pixel-wide copy and treats a sizeless picture as black', () => {
    const sizes: { width: number; height: number }[] = [];
    isNearlyBlack(picture, 1920, 1080, greyCanvas(100, sizes));
    expect(sizes).toEqual([{ width: 64, height: 36 }]);
    expect(isNearlyBlack(picture, 0, 1080, greyCanvas(100))).toBe(true);
  });

  it('counts a picture it cannot draw as painted', () => {
    const broken = (): CaptureCanvas => {
      throw new Error('tainted');
    };
    expect(isNearlyBlack(picture, 10, 10, broken)).toBe(false);
  });
});

describe('snapshots', () => {
  const video = Object.assign({} as CanvasImageSource, { videoWidth: 3840, videoHeight: 2160 });
  it('never keeps a black frame', () => {
    expect(captureFrameDataUrl(video, 'good', greyCanvas(3))).toBeUndefined();
  });

  it('scales to the quality size and encodes at its snapshot quality', () => {
    const sizes: { width: number; height: number }[] = [];
    expect(captureFrameDataUrl(video, 'medium', greyCanvas(90, sizes))).toBe('data:image/webp;q=0.82');
    expect(sizes[0]).toEqual({ width: 1280, height: 720 });
  });

  it('gives nothing for a video without a picture size', () => {
    expect(captureFrameDataUrl(Object.assign({} as CanvasImageSource, { videoWidth: 0, videoHeight: 0 }), 'good', greyCanvas(90))).toBeUndefined();
  });
});

describe('snapshots in the decode worker', () => {
  const video = Object.assign({} as CanvasImageSource, { videoWidth: 1920, videoHeight: 1080 });
  const bitmap = () => {
    const made = { width: 1920, height: 1080, closed: false, close: () => (made.closed = true) };
    return made as unknown as ImageBitmap & { closed: boolean };
  };
  const encoder = (calls: unknown[]): WorkerFrameEncoder => ({
    encode: async (_bitmap, options) => {
      calls.push(options);
      return { mimeType: 'image/webp', buffer: new ArrayBuffer(4) };
    },
    dispose: () => undefined,
  });

  it('sends the frame with the quality size and snapshot quality', async () => {
    const calls: unknown[] = [];
    const frame = await captureFrameInWorker(video, encoder(calls), 'high', async () => bitmap(), greyCanvas(90));
    expect(frame?.mimeType).toBe('image/webp');
    expect(calls).toEqual([{ maxDimension: 2560, mimeType: 'image/webp', quality: 0.92 }]);
  });

  it('sends no black frame and closes its bitmap; gives nothing without bitmaps', async () => {
    const calls: unknown[] = [];
    const black = bitmap();
    expect(await captureFrameInWorker(video, encoder(calls), 'good', async () => black, greyCanvas(2))).toBeUndefined();
    expect(black.closed).toBe(true);
    expect(await captureFrameInWorker(video, encoder(calls), 'good', undefined)).toBeUndefined();
    expect(calls).toEqual([]);
  });
});
