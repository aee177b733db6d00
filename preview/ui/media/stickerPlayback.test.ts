import { describe, expect, it } from 'vitest';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isCoveredByFullFrameClip, isFullFrameOpaque, type TransformAt } from './fullFrameClips.ts';
import { stickerNeedsSeek, stickerPlaybackRate, stickerTargetSeconds } from './stickerPlayback.ts';

describe('video sticker timing', () => {
  it.each([
    ['a playing sticker drifting 0.05 s', 1.0, 1.05, true, false],
    ['a playing sticker drifting 0.1 s', 1.0, 1.1, true, true],
    ['a paused sticker one frame off', 1.0, 1.034, false, true],
    ['a paused sticker within 1/120 s', 1.0, 1.005, false, false],
  ])('%s', (_name, current, target, playing, seeks) => {
    expect(stickerNeedsSeek(current, target, playing)).toBe(seeks);
  });

  it.each([
    [-2, 2],
    [10, 4],
    [0.1, 0.25],
    [0, 1],
    [Number.NaN, 1],
    [undefined, 1],
  ])('rate %s plays at %s', (rate, played) => {
    expect(stickerPlaybackRate(rate)).toBe(played);
  });

  it('loops a clip longer than its movie and stays inside the movie', () => {
    expect(stickerTargetSeconds(4.2, 3)).toBeCloseTo(1.2, 6);
    expect(stickerTargetSeconds(2.9999, 3)).toBeCloseTo(2.999, 6);
    expect(stickerTargetSeconds(-1, 3)).toBe(0);
    expect(stickerTargetSeconds(5, Number.NaN)).toBe(5);
  });
});

describe('full-frame opaque clips', () => {
  const canvas = { width: 1920, height: 1080 };
  const video = (id: string, width: number, height: number, extra: Partial<Asset> = {}) =>
    ({ id, type: 'video', name: id, path: `/m/${id}.mp4`, width, height, ...extra }) as Asset;
  const clip = (id: string, trackId: string, assetId: string, extra: Partial<Clip> = {}) =>
    ({ id, assetId, trackId, timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: id, source: 'user', ...extra }) as Clip;
  const at =
    (transform?: ReturnType<TransformAt>): TransformAt =>
    () =>
      transform;

  it.each([
    ['a 16:9 picture untouched', video('a', 1280, 720), {}, undefined, true],
    ['a 16:9 picture at scale 1 without offset', video('a', 3840, 2160), {}, { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 }, true],
    ['a 4:3 picture', video('a', 1440, 1080), {}, undefined, false],
    ['a picture moved aside', video('a', 1920, 1080), {}, { scale: 1, xPercent: 5 }, false],
    ['a picture made smaller', video('a', 1920, 1080), {}, { scale: 0.9 }, false],
    ['a turned picture', video('a', 1920, 1080), {}, { rotation: 2 }, false],
    ['a fading picture', video('a', 1920, 1080), {}, { opacity: 0.5 }, false],
    ['a sticker', video('a', 1920, 1080, { objectLibrary: { type: 'sticker' } } as Partial<Asset>), {}, undefined, false],
    ['a clip cut by a track matte', video('a', 1920, 1080), { trackMatte: { enabled: true, sourceClipId: 'm' } } as Partial<Clip>, undefined, false],
    [
      'the native preview stand-in of a video',
      { id: 'a', type: 'generated', name: 'a', path: 'generated://native-preview/a', width: 1920, height: 1080 } as Asset,
      {},
      undefined,
      true,
    ],
    ['a solid colour', { id: 'a', type: 'generated', name: 'a', path: 'generated://solid/a', width: 1920, height: 1080 } as Asset, {}, undefined, false],
  ])('%s', (_name, asset, extra, transform, opaque) => {
    expect(isFullFrameOpaque(clip('c', 'v1', asset.id, extra), asset, 10, canvas, at(transform))).toBe(opaque);
  });

  it('hides a clip only under a visible full-frame clip of a track listed before its own, at that frame', () => {
    const full = video('full', 1920, 1080);
    const under = clip('under', 'v2', 'sticker');
    const document = {
      tracks: [newTrack('v1'), newTrack('v2')],
      assets: [full, video('sticker', 400, 400, { objectLibrary: { type: 'sticker' } } as Partial<Asset>)],
      clips: [clip('full', 'v1', 'full', { timelineStartFrame: 30 }), under],
    };
    expect(isCoveredByFullFrameClip(document, under, 10, canvas, at())).toBe(false);
    expect(isCoveredByFullFrameClip(document, under, 40, canvas, at())).toBe(true);
    // The same clip on the first track is never covered; a muted covering track hides nothing.
    expect(isCoveredByFullFrameClip(document, { ...under, trackId: 'v1' }, 40, canvas, at())).toBe(false);
    expect(isCoveredByFullFrameClip({ ...document, tracks: [{ ...newTrack('v1'), muted: true }, newTrack('v2')] }, under, 40, canvas, at())).toBe(false);
    expect(isCoveredByFullFrameClip({ ...document, clips: [{ ...document.clips[0], disabled: true }, under] }, under, 40, canvas, at())).toBe(false);
  });
});
