import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import { clipAudioParams, clipElementVolume, elementVolume } from './clipAudio.ts';
import {
  fitWithin,
  isStillImageAsset,
  nativeTraceEntries,
  releaseBlobUrl,
  setOutputDevice,
  mediaUrl,
  orientationClass,
  previewScaleFor,
  solidBackgroundColor,
  stickerBoxOnCanvas,
} from './mediaDisplay.ts';
import { choosePreviewSource, previewQualityProfile } from './previewQuality.ts';
import { audioGraphKey, audioSignature, canSkipResync, needsAdjacentPreload, nextVideoClipAfter, showsSnapshotImage } from './playbackDecisions.ts';

describe('display helpers', () => {
  it.each([
    [previewScaleFor('9:16', 540, 960), 0.5],
    [previewScaleFor('16:9', 960, 1080), 0.5],
    [previewScaleFor({ width: 1080, height: 1080 }, 540, 2000), 0.5],
    [previewScaleFor('1:1', 0, 100), 1],
  ])('preview scale %s is %s', (got, want) => {
    expect(got).toBe(want);
  });

  it('fits sizes within a longest side and names orientations', () => {
    expect(fitWithin(3840, 2160)).toMatchObject({ width: 1280, height: 720 });
    expect(fitWithin(640, 360)).toMatchObject({ width: 640, height: 360 });
    expect(fitWithin(Number.NaN, 10, 5)).toMatchObject({ width: 1, height: 5 });
    expect([orientationClass({ width: 9, height: 16 }), orientationClass({ width: 5, height: 5 }), orientationClass({ width: 16, height: 9 })]).toEqual([
      'portrait',
      'square',
      'landscape',
    ]);
  });

  it('takes a solid background only when switched on, black for a colour that is not #RRGGBB', () => {
    expect(solidBackgroundColor({ solidBackground: { enabled: true, color: '#11aa22' } })).toBe('#11aa22');
    expect(solidBackgroundColor({ solidBackground: { enabled: true, color: 'red' } })).toBe('#000000');
    expect(solidBackgroundColor({ solidBackground: { enabled: false, color: '#11aa22' } })).toBeUndefined();
  });

  it('resolves media addresses: demo media as it is, relative paths against the root', () => {
    const environment = { localFileUrl: (path: string) => `file://${path}` };
    expect(mediaUrl('/demo-media/a.mp4', '/p', environment)).toBe('/demo-media/a.mp4');
    expect(mediaUrl('m/a.mp4', '/p', environment)).toBe('file:///p/m/a.mp4');
    expect(mediaUrl('m/a.mp4', undefined, environment)).toBeUndefined();
    expect(mediaUrl('', '/p', environment)).toBeUndefined();
  });

  it('places a library sticker from its default height share and position', () => {
    const asset = {
      id: 's',
      type: 'image',
      name: 's',
      path: '/s.png',
      fps: 30,
      durationFrames: 150,
      width: 400,
      height: 200,
      objectLibrary: { type: 'sticker', defaults: { scale: 0.5, xPercent: 75, yPercent: 50 } },
    };
    expect(stickerBoxOnCanvas(asset, undefined, { width: 1920, height: 1080 })).toEqual({ x: 1440 - 540, y: 540 - 270, width: 1080, height: 540, rotation: 0 });
  });
});

describe('output device of an element', () => {
  it('switches one device at a time, sharing a repeated request, and refuses without device routing', async () => {
    const applied: string[] = [];
    const element = { setSinkId: async (id: string) => void applied.push(id) };
    await Promise.all([setOutputDevice(element, 'a'), setOutputDevice(element, 'a'), setOutputDevice(element, 'b')]);
    expect(applied).toEqual(['a', 'b']);
    await expect(setOutputDevice({}, 'a')).rejects.toThrow('目前桌面 WebView 不支援在 app 內切換音訊輸出，請使用系統音訊設定。');
  });
});

describe('preview quality', () => {
  it('prefers the full file at high and the proxy below, with a failed proxy counting as missing', () => {
    expect(choosePreviewSource('/o.mp4', '/p.mp4', 'high')).toBe('/o.mp4');
    expect(choosePreviewSource('/o.mp4', '/p.mp4', 'good')).toBe('/p.mp4');
    expect(choosePreviewSource('/o.mp4', '/p.mp4', 'good', new Set(['/p.mp4']))).toBe('/o.mp4');
    expect(choosePreviewSource(undefined, '/p.mp4', 'very_high')).toBe('/p.mp4');
    expect(choosePreviewSource(undefined, undefined, 'good')).toBeUndefined();
    expect(previewQualityProfile('weird').value).toBe('good');
  });
});

describe('clip sound parameters', () => {
  const clip = normalizeProjectDocument({
    assets: [{ id: 'a', type: 'audio', durationFrames: 300 }],
    clips: [
      {
        id: 'c',
        assetId: 'a',
        sourceInFrame: 0,
        sourceOutFrame: 300,
        audio: { volume: 80, pan: -2, channelMode: 'left_to_stereo', effects: [{ type: 'noise_reduction', enabled: true, amount: 100 }] },
      },
    ],
  }).clips[0];

  it('multiplies the master volume by the clip volume up to 64, with pan, mode and noise filter when processed', () => {
    const params = clipAudioParams(clip, 100, 2, false);
    expect(params).toMatchObject({ gain: 64, pan: -1, channelMode: 'left_to_stereo', muted: false });
    expect(params.noiseReduction).toMatchObject({ highPassHz: 100, lowPassHz: 14500 });
    const plain = clipAudioParams(clip, 100, 0.5, true, false);
    expect(plain).toMatchObject({ gain: 32, pan: 0, channelMode: 'stereo', muted: true });
    expect(plain).not.toHaveProperty('noiseReduction');
  });

  it.each([
    [elementVolume(0.5, false), 0.5],
    [elementVolume(0.5, true), 0],
    [elementVolume(0.8, false, 2), 1],
    [elementVolume(Number.NaN, false, Number.NaN), 1],
    [clipElementVolume(1, false, undefined), 0],
    [clipElementVolume(1, false, 0.25), 0.25],
  ])('element volume %s is %s', (got, want) => {
    expect(got).toBe(want);
  });
});

describe('playback keys and decisions', () => {
  const clip = { id: 'c', timelineStartFrame: 10, sourceInFrame: 2, sourceOutFrame: 50 };
  it('keys sound elements by what they play', () => {
    expect(audioSignature('original', '/a.wav', false, clip)).toBe('original:/a.wav:c:10:2:50');
    expect(audioSignature('original', '/a.wav', true, clip)).toBe('original:/a.wav:source');
    expect(audioGraphKey('processed', '/a.wav', false)).toBe('processed:/a.wav:timeline');
  });

  it('decides resyncs, snapshots and preloads', () => {
    const flags = { isPlaying: true, playbackRate: 1, signatureUnchanged: true, sourceMode: false, inHandoff: false };
    expect(canSkipResync(flags)).toBe(true);
    expect(canSkipResync({ ...flags, inHandoff: true })).toBe(false);
    expect(canSkipResync({ ...flags, inHandoff: true, sourceMode: true })).toBe(true);
    expect(showsSnapshotImage(false, false, 'still')).toBe(true);
    expect(showsSnapshotImage(true, false, 'still')).toBe(false);
    expect(showsSnapshotImage(true, false, 'still', true)).toBe(true);
    expect(needsAdjacentPreload({ hasAdjacentClip: true, adjacentAssetType: 'video', adjacentMediaSrc: 'b', currentMediaSrc: 'a' })).toBe(true);
    expect(needsAdjacentPreload({ hasAdjacentClip: true, adjacentAssetType: 'video', adjacentMediaSrc: 'a', currentMediaSrc: 'a' })).toBe(false);
  });
});

describe('next video and still pictures', () => {
  const project = normalizeProjectDocument({
    tracks: [{ id: 'v1' }, { id: 'v2' }, { id: 'v3', muted: true }],
    assets: [
      { id: 'cam', type: 'video', durationFrames: 600 },
      { id: 'star', type: 'video', durationFrames: 600, objectLibrary: { type: 'sticker' } },
      { id: 'pic', type: 'image' },
    ],
    clips: [
      { id: 'now', assetId: 'cam', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 100 },
      { id: 'sticker', assetId: 'star', trackId: 'v2', timelineStartFrame: 20, sourceInFrame: 0, sourceOutFrame: 10 },
      { id: 'muted', assetId: 'cam', trackId: 'v3', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 10 },
      { id: 'picture', assetId: 'pic', trackId: 'v2', timelineStartFrame: 40, sourceInFrame: 0, sourceOutFrame: 10 },
      { id: 'low', assetId: 'cam', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 10 },
      { id: 'high', assetId: 'cam', trackId: 'v2', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 10 },
    ],
  });

  it('skips stickers, pictures, silent tracks and the excluded clip, and prefers the upper track on a tie', () => {
    expect(nextVideoClipAfter(project, 0, 'now')?.id).toBe('high');
    expect(nextVideoClipAfter(project, 100)).toBeUndefined();
  });

  it.each([
    [{ type: 'image', path: '/a.png' }, true],
    [{ type: 'generated', generatedKind: 'image', path: '/ai/a.png' }, true],
    [{ type: 'generated', generatedKind: 'image', path: 'generated://native-preview/x' }, false],
    [{ type: 'generated', generatedKind: 'image', path: '/a.png', solidColor: '#ffffff' }, false],
    [{ type: 'video', path: '/a.mp4' }, false],
  ])('%o is a still picture: %s', (asset, want) => {
    expect(isStillImageAsset(asset)).toBe(want);
  });

  it('traces the native player and releases only blob addresses', () => {
    expect(nativeTraceEntries({ control: 1, seconds: 1.23456, status: 'playing' })).toEqual([{ k: 'native', p: 1, t: 1.235, r: 'playing', v: true, s: '', a: true }]);
    expect(nativeTraceEntries({ control: 2, seconds: 0, status: 'paused' })[0]).not.toHaveProperty('p');
    expect(nativeTraceEntries(undefined)).toEqual([]);
    const revoked: string[] = [];
    releaseBlobUrl('blob:x', (url) => revoked.push(url));
    releaseBlobUrl('http://x', (url) => revoked.push(url));
    expect(revoked).toEqual(['blob:x']);
  });
});
