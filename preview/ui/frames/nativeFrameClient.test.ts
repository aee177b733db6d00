import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import {
  NATIVE_FRAME_REFUSAL,
  nativeDecoderCapabilities,
  prepareNativeFrame,
  sourceSecondsOfFrame,
  UNSUPPORTED_DECODER_CAPABILITIES,
  usesNativeFrames,
} from './nativeFrameClient';

afterEach(() => {
  vi.unstubAllGlobals();
});

const coreCapabilities = {
  available: true,
  platform: 'linux',
  decoder: 'FFmpeg',
  hardwareDecodePreferred: false,
  metalCompatibleOutput: true,
  directGpuPresentation: false,
  note: '…',
};

describe('native frame decoder client', () => {
  it('outside the desktop shell answers the unsupported record and refuses frames without asking', async () => {
    await expect(nativeDecoderCapabilities()).resolves.toEqual(UNSUPPORTED_DECODER_CAPABILITIES);
    expect(UNSUPPORTED_DECODER_CAPABILITIES).toMatchObject({ available: false, platform: 'unsupported', decoder: 'unavailable' });
    await expect(prepareNativeFrame({ sourcePath: '/m/a.mp4', assetId: 'asset_1', sourceSeconds: 1 })).rejects.toBe(NATIVE_FRAME_REFUSAL);
  });

  it('passes the core record through, and falls back to the unsupported record when the call fails', async () => {
    installFakeShell(() => coreCapabilities);
    await expect(nativeDecoderCapabilities()).resolves.toEqual(coreCapabilities);
    vi.unstubAllGlobals();
    installFakeShell(() => {
      throw new Error('bridge gone');
    });
    await expect(nativeDecoderCapabilities()).resolves.toEqual(UNSUPPORTED_DECODER_CAPABILITIES);
  });

  it('asks for a frame with a null project root and the default edge when none is given', async () => {
    const result = {
      outputPath: '/p/cache/native-video-frames/0123456789abcdef.jpg',
      width: 640,
      height: 360,
      ptsSeconds: 1,
      rotationDegrees: 0,
      decoder: 'FFmpeg',
      decodeMs: 9,
      reused: false,
    };
    const shell = installFakeShell(() => result);
    await expect(prepareNativeFrame({ sourcePath: '/m/a.mp4', projectRootPath: '', assetId: 'asset_1', sourceSeconds: 1 })).resolves.toEqual(result);
    await prepareNativeFrame({ sourcePath: '/m/a.mp4', projectRootPath: '/p', assetId: 'asset_1', sourceSeconds: 2, maxEdge: 640 });
    expect(shell.calls).toEqual([
      { command: 'prepare_native_video_frame', args: { sourcePath: '/m/a.mp4', projectRootPath: null, assetId: 'asset_1', sourceSeconds: 1, maxEdge: 1280 } },
      { command: 'prepare_native_video_frame', args: { sourcePath: '/m/a.mp4', projectRootPath: '/p', assetId: 'asset_1', sourceSeconds: 2, maxEdge: 640 } },
    ]);
  });

  it('hands on the core message of a failed frame', async () => {
    installFakeShell(() => {
      throw '找不到影片檔案：/m/a.mp4';
    });
    await expect(prepareNativeFrame({ sourcePath: '/m/a.mp4', assetId: 'asset_1', sourceSeconds: 0 })).rejects.toBe('找不到影片檔案：/m/a.mp4');
  });
});

describe('usesNativeFrames', () => {
  const base = { enabled: true, monitorMode: 'timeline' as const, assetType: 'video', sourcePath: '/m/a.mp4', projectRoot: '/p' };
  it.each([
    ['a video in timeline mode with absolute paths', base, true],
    ['the setting is off', { ...base, enabled: false }, false],
    ['source mode', { ...base, monitorMode: 'source' as const }, false],
    ['an image', { ...base, assetType: 'image' }, false],
    ['a relative source path', { ...base, sourcePath: 'media/a.mp4' }, false],
    ['no project root', { ...base, projectRoot: undefined }, false],
  ])('%s', (_name, use, want) => {
    expect(usesNativeFrames(use)).toBe(want);
  });

  it('turns source frames into seconds, never negative', () => {
    expect(sourceSecondsOfFrame(45, 30)).toBe(1.5);
    expect(sourceSecondsOfFrame(-3, 30)).toBe(0);
    expect(sourceSecondsOfFrame(2, 0)).toBe(2);
  });
});
