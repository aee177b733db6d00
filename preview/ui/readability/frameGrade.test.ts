import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { gradeFrameReadability, readabilitySourceLabel, type ReadabilityBackground } from './frameGrade.ts';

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
