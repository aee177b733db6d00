import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { setClipFade } from '../../../../project/ui/model/audioLevels.ts';
import { applyAudioSettingsToClips, fadeMaxSeconds, noiseReductionEffects, noiseReductionOf, sharedChannelMode } from './clipAudio.ts';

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
