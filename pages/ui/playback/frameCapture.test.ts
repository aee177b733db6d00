import { describe, expect, it } from 'vitest';
import { captureFrameDataUrl, isNearlyBlack, type CaptureCanvas } from './frameCapture.ts';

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
