import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { makeClip as clip, makeTracks } from './fixtures.ts';
import { applyCameraEffect, fillScaleForAsset, visualClipAtFrame } from './index.ts';

const noRandom = () => 0;

describe('camera effects', () => {
  it.each([
    ['an unknown type', clip('c', 'v1', 0, 0, 100), 'spin', 30, '不支援的鏡頭效果：spin'],
    ['a shake on a 10-frame clip at 30 fps', clip('c', 'v1', 0, 0, 10), 'shake', 30, '「鏡頭抖動」需要至少 19 格，這個 clip 太短。'],
    ['a punch-in that needs 49 frames at 60 fps', clip('c', 'v1', 0, 0, 48), 'zoomPunch', 60, '「震驚放大」需要至少 49 格，這個 clip 太短。'],
  ])('refuses %s', (_name, target, type, fps, error) => {
    expect(applyCameraEffect(target, type, 0, fps)).toEqual({ ok: false, error });
  });

  it('moves the effect back to fit and writes its samples as keyframes', () => {
    const result = applyCameraEffect(clip('c', 'v1', 0, 0, 60), 'zoomPunch', 50, 30, noRandom);
    if (!result.ok) throw new Error(result.error);
    expect(result.clip.motion?.map((keyframe) => [keyframe.frameOffset, keyframe.easing, keyframe.transform])).toEqual([
      [35, 'ease_out', { scale: 1 }],
      [38, 'linear', { scale: 1.25 }],
      [50, 'ease_in_out', { scale: 1.27 }],
      [59, 'linear', { scale: 1 }],
    ]);
    expect(result.clip.motion?.[0]).toMatchObject({ id: 'camera_zoomPunch_35_00000', note: '震驚放大' });
  });

  it('rides on the clip motion across the stretch, replacing only the properties it sets', () => {
    const moving = clip('c', 'v1', 0, 0, 100, {
      motion: [
        { id: 'k0', frameOffset: 0, easing: 'linear', transform: { scale: 1 } },
        { id: 'k1', frameOffset: 12, easing: 'linear', transform: { scale: 3, opacity: 0.5 } },
        { id: 'k2', frameOffset: 20, easing: 'linear', transform: { scale: 9 } },
        { id: 'k3', frameOffset: 100, easing: 'linear', transform: { scale: 1 } },
      ],
    });
    const result = applyCameraEffect(moving, 'tiltPunch', 10, 30, noRandom);
    if (!result.ok) throw new Error(result.error);
    const byFrame = new Map(result.clip.motion?.map((keyframe) => [keyframe.frameOffset, keyframe]));
    // The clip's own scale is 1 + 2 × 10/12 at frame 10 and 9 − 8 × 14/80 at frame 34; the effect
    // rides on the straight line between them.
    const from = 1 + (2 * 10) / 12;
    const to = 9 - (8 * 14) / 80;
    expect(byFrame.get(10)?.transform).toEqual({ scale: round4(from), rotation: 0 });
    expect(byFrame.get(14)?.transform).toEqual({ scale: round4((from + ((to - from) * 4) / 24) * 1.15), rotation: -4 });
    expect(byFrame.get(34)?.transform).toEqual({ scale: round4(to), rotation: 0 });
    expect(byFrame.get(12)).toMatchObject({ id: 'k1', transform: { opacity: 0.5 } });
    expect(byFrame.has(20)).toBe(false);
    expect(byFrame.get(0)?.id).toBe('k0');
  });
});

function round4(value: number): number {
  return Math.round(value * 10000) / 10000;
}

describe('fill scale and the clip a camera effect acts on', () => {
  it.each([
    [1920, 1080, { width: 1080, height: 1920 }, 3.17],
    [1920, 1080, { width: 3840, height: 2160 }, 1],
    [1080, 1080, { width: 1920, height: 1080 }, 1.78],
    [undefined, 1080, { width: 1920, height: 1080 }, 1],
  ])('%s x %s on %j fills at %s', (width, height, canvas, scale) => {
    expect(fillScaleForAsset(width, height, canvas)).toBe(scale);
  });

  it('takes the picture clip on v1 first and passes over titles, sound and locked tracks', () => {
    const asset = (id: string, type: string): Asset => ({ id, type, name: id, path: '', fps: 30, durationFrames: 100 });
    const project = {
      tracks: makeTracks(['v3', 'v2', 'v1', 'a1'], ['v3']),
      assets: [asset('pic', 'image'), asset('vid', 'video'), asset('snd', 'audio')],
      clips: [
        clip('locked', 'v3', 0, 0, 50, { assetId: 'vid' }),
        clip('title', 'v2', 0, 0, 50, { assetId: 'pic', text: '字' }),
        clip('top', 'v2', 0, 0, 50, { assetId: 'pic' }),
        clip('main', 'v1', 20, 0, 50, { assetId: 'vid' }),
        clip('sound', 'a1', 0, 0, 50, { assetId: 'snd' }),
      ],
    };
    expect(visualClipAtFrame(project, 30)?.id).toBe('main');
    expect(visualClipAtFrame(project, 10)?.id).toBe('top');
    expect(visualClipAtFrame(project, 80)).toBeUndefined();
  });
});
