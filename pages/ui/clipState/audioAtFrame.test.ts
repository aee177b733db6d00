import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { resolveAudioVolume } from './audioAtFrame.ts';

const clip = (audio: unknown, motion: Clip['motion'] = undefined): Clip => ({
  id: 's',
  assetId: 'song',
  trackId: 'a1',
  timelineStartFrame: 100,
  sourceInFrame: 0,
  sourceOutFrame: 40,
  label: 's',
  source: 'user',
  audio,
  ...(motion ? { motion } : {}),
});

describe('resolveAudioVolume', () => {
  it.each([
    ['stored level', clip({ volume: 0.5 }), 120, 0.5],
    ['no audio record', clip(undefined), 120, 1],
    ['halfway through a 10-frame fade in', clip({ volume: 0.8, fadeInFrames: 10 }), 105, 0.4],
    [
      'keyed level between two keys',
      clip({ volume: 1 }, [
        { id: 'a', frameOffset: 0, easing: 'linear', audio: { volume: 0 } },
        { id: 'b', frameOffset: 20, easing: 'linear', audio: { volume: 1 } },
      ]),
      110,
      0.5,
    ],
  ])('%s', (_name, c, frame, want) => {
    expect(resolveAudioVolume(c, frame)).toBeCloseTo(want);
  });
});
