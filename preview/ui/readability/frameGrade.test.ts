// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { makeClip } from '../../../editing/ui/timeline/ops/fixtures.ts';
import { analyzeBackground, gradeFrameReadability, readabilitySourceLabel, type ReadabilityBackground } from './frameGrade.ts';

const asset = (type: string, name = 'cut.mp4'): Asset => ({ id: `asset_${type}`, type, name, path: `/m/${name}`, fps: 30, durationFrames: 90 });

describe('the monitor’s frame grading', () => {
  it.each<[string, ReadabilityBackground, string]>([
    ['a video frame', { asset: asset('video'), path: '/m/cut.mp4', sourceSeconds: 1 }, '00:00:01:15 · 原生解碼影格：cut.mp4'],
    ['a picture', { asset: asset('image', 'sky.png'), path: '/m/sky.png', sourceSeconds: 0 }, '00:00:01:15 · 圖片：sky.png'],
    ['a video without a file', { asset: asset('video'), sourceSeconds: 0 }, '00:00:01:15 · 專案底色（字幕下方沒有畫面）'],
    ['nothing under the caption', { sourceSeconds: 0 }, '00:00:01:15 · 專案底色（字幕下方沒有畫面）'],
  ])('names where %s came from', (_name, background, want) => {
    expect(readabilitySourceLabel(background, 45, 30)).toBe(want);
  });

  it('answers the frame source’s failure as its message, never a score', async () => {
    const grade = await gradeFrameReadability(
      { background: { asset: asset('video'), path: '/m/cut.mp4', sourceSeconds: 1 }, canvasSize: { width: 1920, height: 1080 }, style: {}, frame: 30, fps: 30 },
      () => Promise.reject(new Error('找不到影片檔。')),
    );
    expect(grade).toEqual({ status: 'unavailable', message: '找不到影片檔。' });
  });
});

describe('the pictures of one frame', () => {
  afterEach(() => vi.restoreAllMocks());

  it('draws the ones under the top picture first, each placed by its clip', async () => {
    // The sample canvas records what is drawn on it, in order, at which size and alpha.
    const drawn: { name: string; width: number; alpha: number; at: [number, number] }[] = [];
    const context = {
      globalAlpha: 1,
      fillStyle: '',
      at: [0, 0] as [number, number],
      fillRect: () => undefined,
      save: () => undefined,
      restore() {
        context.globalAlpha = 1;
        context.at = [0, 0];
      },
      translate(x: number, y: number) {
        context.at = [Math.round(x), Math.round(y)];
      },
      rotate: () => undefined,
      scale: () => undefined,
      drawImage(source: HTMLCanvasElement, _x: number, _y: number, width: number) {
        drawn.push({ name: source.dataset.name ?? '', width: Math.round(width), alpha: context.globalAlpha, at: context.at });
      },
      getImageData: (_x: number, _y: number, width: number, height: number) => ({ data: new Uint8ClampedArray(width * height * 4) }),
    };
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(context as unknown as CanvasRenderingContext2D);
    const picture = async (layer: ReadabilityBackground) => {
      const canvas = document.createElement('canvas');
      canvas.width = 160;
      canvas.height = 90;
      canvas.dataset.name = layer.asset?.name ?? '';
      return canvas;
    };
    const shot: ReadabilityBackground = { asset: asset('video', 'shot.mp4'), path: '/m/shot.mp4', sourceSeconds: 1 };
    const pip: ReadabilityBackground = {
      asset: asset('video', 'pip.mp4'),
      path: '/m/pip.mp4',
      sourceSeconds: 1,
      clip: makeClip('pip', 'v2', 0, 0, 90, { transform: { scale: 0.3, xPercent: 25, yPercent: 0, rotation: 0, opacity: 0.5 } }),
      below: [shot],
    };
    await analyzeBackground(pip, { width: 1920, height: 1080 }, {}, picture);
    expect(drawn.map(({ name, alpha }) => [name, alpha])).toEqual([
      ['shot.mp4', 1],
      ['pip.mp4', 0.5],
    ]);
    // Both cover the sample's width; the picture in picture is moved a quarter of it to the right.
    expect(drawn[0]!.width).toBe(drawn[1]!.width);
    expect(drawn[1]!.at[0] - drawn[0]!.at[0]).toBe(Math.round(drawn[0]!.width / 4));
  });
});
