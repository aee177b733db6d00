import { describe, expect, it } from 'vitest';
import { aspectRatioForSize, canvasSizeForStyleGuide, customCanvasSizeProblem, formatLabel, normalizeCanvasSize, presetIdForStyleGuide } from './canvas.ts';
import { clipColorKind, completeColorStandard, transferClass } from './colorStandard.ts';

describe('canvas', () => {
  it.each([
    [
      { width: 1921, height: 1079 },
      { width: 1922, height: 1080 },
    ],
    [
      { width: 50, height: 9000 },
      { width: 64, height: 7680 },
    ],
    [{ width: 'x' }, { width: 3840, height: 2160 }],
  ])('normalises %j to %j', (size, expected) => {
    expect(normalizeCanvasSize(size)).toEqual(expected);
  });

  it.each([
    [{ width: 1440, height: 1080 }, '4:3'],
    [{ width: 1000, height: 1000 }, '1:1'],
    [{ width: 1000, height: 700 }, 'custom'],
    [{ width: 1080, height: 566 }, '1.91:1'],
  ])('reads %j as %s', (size, ratio) => {
    expect(aspectRatioForSize(size)).toBe(ratio);
  });

  it.each([
    [{ aspectRatio: '9:16' }, { width: 1080, height: 1920 }],
    [{ aspectRatio: 'custom' }, { width: 3840, height: 2160 }],
    [
      { aspectRatio: '1:1', canvasSize: { width: 999 } },
      { width: 1000, height: 1080 },
    ],
  ])('style guide %j has canvas %j', (styleGuide, size) => {
    expect(canvasSizeForStyleGuide(styleGuide)).toEqual(size);
  });

  it('labels a format by its preset, else by its ratio', () => {
    expect(formatLabel('9:16', { width: 1080, height: 1920 })).toBe('抖音／TikTok／Shorts／Reels · 1080×1920');
    expect(formatLabel('custom', { width: 1000, height: 700 })).toBe('自訂格式 · 1000×700');
    expect(formatLabel('16:9', { width: 1280, height: 720 })).toBe('16:9 · 1280×720');
    expect(presetIdForStyleGuide({ aspectRatio: '16:9', canvasSize: { width: 2560, height: 1440 } })).toBe('youtube-2k');
  });

  it.each([
    [Number.NaN, 100, '請輸入寬度與高度。'],
    [100.5, 100, '寬度與高度必須是整數。'],
    [62, 100, '寬度與高度不能小於 64px。'],
    [7682, 100, '寬度與高度不能超過 7680px。'],
    [101, 100, '寬度與高度必須使用偶數，才能穩定編碼影片。'],
    [1280, 720, undefined],
  ])('custom size %d × %d: %s', (width, height, problem) => {
    expect(customCanvasSizeProblem(width, height)).toBe(problem);
  });
});

describe('colour standard', () => {
  it.each([
    ['ARIB-STD-B67', 'hlg'],
    ['smpte2084', 'pq'],
    ['SMPTE-ST-2084', 'pq'],
    ['bt709', 'rec709'],
    [undefined, 'rec709'],
  ])('transfer %s is %s', (name, transfer) => {
    expect(transferClass(name)).toBe(transfer);
  });

  it('gives HLG video an hlg colour kind and other media sdr', () => {
    expect(clipColorKind({ type: 'video', colorTransfer: 'arib-std-b67' })).toBe('hlg');
    expect(clipColorKind({ type: 'image', colorTransfer: 'arib-std-b67' })).toBe('sdr');
  });

  it('derives the automatic standard from the video of the earliest clip', () => {
    const document = {
      assets: [
        { id: 'first', type: 'video', colorTransfer: 'bt709', width: 1920, height: 1080 },
        { id: 'hdr', type: 'video', colorTransfer: 'smpte2084' },
      ],
      clips: [
        { assetId: 'first', timelineStartFrame: 90 },
        { assetId: 'hdr', timelineStartFrame: 0 },
      ],
    };
    expect(completeColorStandard(document).colorStandard).toEqual({ transfer: 'pq', width: 3840, height: 2160, source: 'auto' });
    expect(completeColorStandard({ ...document, colorStandard: { transfer: 'srgb', source: 'manual' } }).colorStandard).toEqual({ transfer: 'rec709', source: 'manual' });
    const noVideo = { assets: [{ id: 'a', type: 'audio' }], clips: [] };
    expect(completeColorStandard(noVideo)).toBe(noVideo);
  });
});
