import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { pluginPreviewMark, textCardMark } from './renderStatus.ts';
import { chooseClipStrip, stillPicturePath } from './stripChoice.ts';
import { createWaveformRequests, currentWaveformPath, waveformBackgroundPositionX, waveformCrop, WAVEFORM_NO_SOURCE, WAVEFORM_OUTSIDE_DESKTOP } from './waveform.ts';

const asset = (extra: Partial<Asset> = {}): Asset => ({ id: 'asset_a', type: 'audio', name: 'a', path: '/m/a.wav', fps: 30, durationFrames: 600, ...extra });

describe('waveformCrop', () => {
  it.each([
    { name: 'source 150..300 of 600 frames', range: [150, 300], frames: 600, crop: { widthPercent: 400, leftPercent: -100 }, position: 100 / 3 },
    { name: 'the whole asset', range: [0, 600], frames: 600, crop: { widthPercent: 100, leftPercent: 0 }, position: 0 },
    { name: 'a range past the end is clamped to the asset', range: [500, 900], frames: 600, crop: { widthPercent: 600, leftPercent: -500 }, position: 100 },
    { name: 'an empty range counts one frame', range: [10, 10], frames: 20, crop: { widthPercent: 2000, leftPercent: -1000 }, position: 1000 / 19 },
  ])('$name', ({ range, frames, crop, position }) => {
    const got = waveformCrop({ sourceInFrame: range[0]!, sourceOutFrame: range[1]! }, { durationFrames: frames });
    expect(got).toEqual({ widthPercent: expect.closeTo(crop.widthPercent, 6), leftPercent: expect.closeTo(crop.leftPercent, 6) });
    expect(waveformBackgroundPositionX(got!)).toBeCloseTo(position, 6);
  });

  it('has nothing for an asset without a length', () => {
    expect(waveformCrop({ sourceInFrame: 0, sourceOutFrame: 10 }, { durationFrames: 0 })).toBeUndefined();
    expect(waveformCrop({ sourceInFrame: 0, sourceOutFrame: 10 }, undefined)).toBeUndefined();
  });

  it.each([
    ['/c/a.v3.png', '/c/a.v3.png'],
    ['  /c/A.V3.PNG ', '/c/A.V3.PNG'],
    ['/c/a.v2.png', undefined],
    [42, undefined],
  ])('recorded waveform %j counts as %j', (waveformPath, want) => expect(currentWaveformPath(asset({ waveformPath }))).toBe(want));
});

describe('requestAudioWaveform', () => {
  function core() {
    const calls: { args: unknown; answer: (reply: unknown) => void; fail: (message: string) => void }[] = [];
    const ensure = (args: unknown) => new Promise<unknown>((answer, fail) => calls.push({ args, answer, fail }));
    return { calls, requests: createWaveformRequests(ensure, () => true) };
  }

  it('sends one command for two blocks of one asset, and asks again once it settled', async () => {
    const { calls, requests } = core();
    const first = requests.requestAudioWaveform(asset({ path: 'media/a.wav' }), '/p');
    const second = requests.requestAudioWaveform(asset({ path: 'media/a.wav' }), '/p');
    expect(calls).toHaveLength(1);
    expect(calls[0]!.args).toEqual({ assetId: 'asset_a', sourcePath: '/p/media/a.wav', projectRootPath: '/p' });
    calls[0]!.answer({ outputPath: '/p/cache/a.v3.png' });
    expect(await first).toBe('/p/cache/a.v3.png');
    expect(await second).toBe('/p/cache/a.v3.png');
    void requests.requestAudioWaveform(asset(), '/p');
    expect(calls).toHaveLength(2);
  });

  it.each([
    { name: 'outside the desktop shell', desktop: false, item: asset(), root: '/p', message: WAVEFORM_OUTSIDE_DESKTOP },
    { name: 'a relative project root', desktop: true, item: asset(), root: 'p', message: WAVEFORM_NO_SOURCE },
    { name: 'no file to analyse', desktop: true, item: asset({ path: 'generated://music' }), root: '/p', message: WAVEFORM_NO_SOURCE },
  ])('refuses $name', async ({ desktop, item, root, message }) => {
    const requests = createWaveformRequests(
      () => Promise.resolve({ outputPath: '/x' }),
      () => desktop,
    );
    await expect(requests.requestAudioWaveform(item, root)).rejects.toBe(message);
  });

  it('passes a failure on and forgets it', async () => {
    const { calls, requests } = core();
    const failed = requests.requestAudioWaveform(asset(), '/p');
    calls[0]!.fail('ffmpeg failed');
    await expect(failed).rejects.toBe('ffmpeg failed');
    void requests.requestAudioWaveform(asset(), '/p');
    expect(calls).toHaveLength(2);
  });
});

describe('strip choice', () => {
  const video = asset({ type: 'video', path: '/m/v.mp4', audioStreams: [{ codecName: 'aac' }] });
  it.each([
    { name: 'sound rows draw their own waveform', item: video, track: 'audio', hide: false, want: { kind: 'none', waveform: false } },
    { name: 'a video with sound on a video row', item: video, track: 'video', hide: false, want: { kind: 'filmstrip', waveform: true } },
    { name: 'its sound on a linked clip', item: video, track: 'video', hide: true, want: { kind: 'filmstrip', waveform: false } },
    { name: 'a silent video', item: asset({ type: 'video' }), track: 'video', hide: false, want: { kind: 'filmstrip', waveform: false } },
    { name: 'a sticker', item: asset({ type: 'image', objectLibrary: { type: 'sticker' } }), track: 'video', hide: false, want: { kind: 'sticker', waveform: false } },
    { name: 'a title row', item: asset({ type: 'subtitle' }), track: 'text', hide: false, want: { kind: 'none', waveform: false } },
  ])('$name', ({ item, track, hide, want }) => expect(chooseClipStrip(item, track, hide)).toEqual(want));

  it('falls back to the thumbnail, or an image itself', () => {
    expect(stillPicturePath(asset({ type: 'video', thumbnailPath: 'thumbs/v.jpg' }), '/p')).toBe('/p/thumbs/v.jpg');
    expect(stillPicturePath(asset({ type: 'image', path: '/m/i.png' }), '/p')).toBe('/m/i.png');
    expect(stillPicturePath(asset({ type: 'video' }), '/p')).toBeUndefined();
  });
});

describe('render status marks', () => {
  it.each([
    { entry: { status: 'queued' as const }, want: { state: 'queued', label: '字卡待算圖', title: '字卡待算圖' } },
    { entry: { status: 'rendering' as const, progress: 0.426 }, want: { state: 'rendering', label: '字卡算圖中', title: '字卡算圖中 43%', fill: 43 } },
    { entry: { status: 'ready' as const }, want: { state: 'ready', label: '字卡已算好（播放直接用算好的畫面）', title: '預覽已算好；輸出用的全解析度檔排隊中' } },
    {
      entry: { status: 'ready' as const, exportReady: true },
      want: { state: 'ready', label: '字卡已算好（播放直接用算好的畫面）', title: '字卡已算好（播放、輸出都直接用算好的畫面）' },
    },
    { entry: { status: 'failed' as const }, want: { state: 'failed', label: '字卡算圖失敗，播放時用即時畫面', title: '字卡算圖失敗，播放時用即時畫面' } },
  ])('text card $entry.status', ({ entry, want }) => expect(textCardMark(entry)).toEqual(want));

  it.each([
    { entry: { status: 'queued' as const, progress: 0.4 }, want: { state: 'rendering', label: '外掛效果算圖中', title: '外掛效果排隊算圖中', fill: 40 } },
    { entry: { status: 'running' as const, progress: 7 }, want: { state: 'rendering', label: '外掛效果算圖中', title: '外掛效果算圖中 100%', fill: 100 } },
    { entry: { status: 'ready' as const }, want: { state: 'ready', label: '外掛效果已算好', title: '外掛效果已算好（播放直接用算好的畫面）' } },
    { entry: { status: 'error' as const, error: 'GPU 不足' }, want: { state: 'failed', label: '外掛效果算圖失敗', title: '外掛效果算圖失敗：GPU 不足' } },
    { entry: { status: 'cancelled' as const }, want: undefined },
  ])('plug-in preview $entry.status', ({ entry, want }) => expect(pluginPreviewMark(entry)).toEqual(want));
});
