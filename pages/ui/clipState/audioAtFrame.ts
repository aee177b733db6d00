// A clip's sound at a timeline frame, for the preview: its settings (keyed values, fades, plug-in
// gain) and the volume alone, which the preview plan writer sends with each sound segment.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { audioSettingsAt, type AudioDefaults } from '../../../project/ui/model/audioLevels.ts';

/** The clip's sound settings at a timeline frame. */
export function evaluateClipAudioAt(clip: Clip, frame: number): AudioDefaults {
  return audioSettingsAt(clip, frame);
}

/** The clip's volume at a timeline frame (keyed level times fades and plug-in gain). */
export function resolveAudioVolume(clip: Clip, frame: number): number {
  return evaluateClipAudioAt(clip, frame).volume;
}
