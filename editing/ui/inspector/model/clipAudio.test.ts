import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { setClipFade } from '../../../../project/ui/model/audioLevels.ts';
import {
  addAudioPoint,
  applyAudioSettingsToClips,
  audioClipFrame,
  audioSummary,
  fadeMaxSeconds,
  noiseReductionEffects,
  noiseReductionOf,
  removeAudioPoints,
  sharedChannelMode,
} from './clipAudio.ts';

function clip(id: string, audio?: unknown, frames = 50): Clip {
  return { id, assetId: 'a', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: frames, label: id, source: 'user', ...(audio ? { audio } : {}) };
}

describe('clip sound settings', () => {
  it('a patch over several clips keeps fades and plug-ins and leaves others alone', () => {
    const withFades = clip('a', { fadeInFrames: 5, fadeOutFrames: 6, plugins: ['x'] });
    const other = clip('b');
    const [changed, same] = applyAudioSettingsToClips([withFades, other], ['a'], { channelMode: 'left_to_stereo' });
    expect(changed.audio).toEqual({ volume: 1, pan: 0, channelMode: 'left_to_stereo', fadeInFrames: 5, fadeOutFrames: 6, plugins: ['x'] });
    expect(same).toBe(other);
  });

  it.each([
    ['one mode', [clip('a', { channelMode: 'right_to_stereo' })], 'right_to_stereo'],
    ['unset counts as stereo', [clip('a'), clip('b', { channelMode: 'stereo' })], 'stereo'],
    ['two modes', [clip('a', { channelMode: 'left_to_stereo' }), clip('b')], 'mixed'],
  ])('channel mode of %s', (_name, clips, want) => {
    expect(sharedChannelMode(clips)).toBe(want);
  });

  it('noise reduction turns on at 45, stays first and disabled when off', () => {
    const source = clip('a', { effects: [{ id: 'eq', type: 'eq' }] });
    const on = { ...source, audio: { ...(source.audio as object), effects: noiseReductionEffects(source, { enabled: true }) } };
    expect(noiseReductionOf(on)).toEqual({ id: 'noise_reduction', enabled: true, amount: 45 });
    const off = noiseReductionEffects(on, { enabled: false });
    expect(off).toEqual([
      { id: 'noise_reduction', type: 'noise_reduction', enabled: false, amount: 45 },
      { id: 'eq', type: 'eq' },
    ]);
    expect(noiseReductionEffects(on, { amount: 150 })[0]).toMatchObject({ amount: 100 });
  });

  it.each([
    [60, 2],
    [600, 10],
    [1, 0.1],
  ])('a %i-frame clip at 30 fps offers fades up to %f s', (frames, seconds) => {
    expect(fadeMaxSeconds(clip('a', undefined, frames), 30)).toBeCloseTo(seconds, 9);
  });

  it('a 2 s fade-out after a 40-frame fade-in on 50 frames stores 10', () => {
    const faded = setClipFade(clip('a', { fadeInFrames: 40 }), 'out', 2 * 30);
    expect((faded.audio as { fadeOutFrames: number }).fadeOutFrames).toBe(10);
  });
});

describe('audio motion points', () => {
  it('a point where a transform keyframe sits joins it, and the clip takes the same sound', () => {
    const source = { ...clip('a', { volume: 1, pan: 0, fadeInFrames: 3 }), motion: [{ id: 'k', frameOffset: 10, easing: 'linear' as const, transform: { scale: 2 } }] };
    const next = addAudioPoint(source, 10, 3, -0.5, 7);
    expect(next.motion).toEqual([{ id: 'k', frameOffset: 10, easing: 'linear', transform: { scale: 2 }, audio: { volume: 2, pan: -0.5 }, note: '目前音訊設定' }]);
    expect(next.audio).toEqual({ volume: 2, pan: -0.5, channelMode: 'stereo', fadeInFrames: 3 });
    const added = addAudioPoint(next, 20, 0.5, 0, 7);
    expect(added.motion?.map((keyframe) => keyframe.id)).toEqual(['k', 'a_audio_20_7']);
    expect(audioSummary(added.motion![1])).toBe('volume 0.5 / pan 0');
    // Taking the sound off keeps the transform keyframe and drops the sound-only one.
    expect(removeAudioPoints(added).motion).toEqual([{ id: 'k', frameOffset: 10, easing: 'linear', transform: { scale: 2 }, note: '目前音訊設定' }]);
  });

  it('counts timeline frames: at speed 2 a playhead past the clip lands on its timeline length', () => {
    const fast = { ...clip('a', undefined, 100), speed: 2, timelineStartFrame: 10 };
    expect(audioClipFrame(fast, 500)).toBe(50);
    expect(audioClipFrame(fast, 0)).toBe(0);
  });
});
