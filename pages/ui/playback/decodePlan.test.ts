import { describe, expect, it } from 'vitest';
import { chooseDecodePlan, decoderCapabilities, type DecoderCapabilities } from './decodePlan.ts';

const all: DecoderCapabilities = { webCodecsAvailable: true, workerAvailable: true, offscreenCanvasAvailable: true };
const video = (videoCodec?: string) => ({ type: 'video', videoCodec });

describe('the decode plan', () => {
  it.each([
    ['HEVC with WebCodecs', video(' HEVC '), {}, all, { engine: 'webcodecs_worker', codecString: 'hvc1.1.6.L93.B0', workerEnabled: true, webCodecsEnabled: true }],
    ['H.264 with WebCodecs', video('h264'), {}, all, { engine: 'webcodecs_worker', codecString: 'avc1.42E01E' }],
    ['ProRes', video('prores'), {}, all, { engine: 'native_media_element', workerEnabled: true, reason: '尚未對 prores 建立 WebCodecs codec mapping。' }],
    ['no codec name', video(), {}, all, { reason: '尚未對 unknown 建立 WebCodecs codec mapping。' }],
    ['no video', { type: 'image' }, {}, all, { engine: 'native_media_element', reason: '沒有可解碼的影片素材。' }],
    [
      'the element asked for',
      video('h264'),
      { videoDecodeStrategy: 'native_media_element' },
      all,
      { reason: '播放設定指定使用 native media element。', workerEnabled: false },
    ],
    ['no worker', video('h264'), {}, { ...all, workerAvailable: false }, { reason: '此 WebView 不支援 Worker，已退回 native media element。' }],
    [
      'no WebCodecs (WebKitGTK)',
      video('h264'),
      {},
      { ...all, webCodecsAvailable: false },
      { engine: 'native_media_element', workerEnabled: true, webCodecsEnabled: false, reason: '此 WebView 不支援 WebCodecs，仍使用 Worker 處理預覽 frame。' },
    ],
  ])('%s', (_name, asset, settings, capabilities, want) => {
    const plan = chooseDecodePlan(asset, settings, capabilities);
    expect(plan).toMatchObject(want);
    if (plan.engine === 'native_media_element') expect(plan.codecString).toBeUndefined();
  });

  it('reads the capabilities from the scope', () => {
    expect(decoderCapabilities({})).toEqual({ webCodecsAvailable: false, workerAvailable: false, offscreenCanvasAvailable: false });
    expect(decoderCapabilities({ VideoDecoder: class {}, Worker: class {}, OffscreenCanvas: class {} })).toEqual(all);
  });
});
