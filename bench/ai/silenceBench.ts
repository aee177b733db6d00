// The pause finder of the AI workbench, bundled for Node: the silences of one analysed clip.
import { findSilenceRanges, SILENCE_PRESETS } from '../../editing/ui/ai/model/silenceCut.ts';
import type { AudioAnalysis } from '../../project/ui/audio/audioLeveling.ts';
import type { Clip } from '../../project/ui/model/clip.ts';

export function silencesOf(analysis: AudioAnalysis, fps: number, seconds: number): readonly (readonly [number, number])[] {
  const frames = Math.round(seconds * fps);
  const clip: Clip = {
    id: 'speech',
    assetId: 'speech',
    trackId: 'a1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: frames,
    label: 'speech',
    source: 'user' as Clip['source'],
  };
  return findSilenceRanges([{ clip, analysis }], fps, SILENCE_PRESETS[0]);
}

export const STANDARD = SILENCE_PRESETS[0];
