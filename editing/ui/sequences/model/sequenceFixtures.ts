// Test clips for the sequence, nesting, multicam and alignment tests: a clip of asset "cam" showing
// source frames 0..length at a timeline frame, with any other fields given.
import type { Clip } from '../../../../project/ui/model/clip.ts';

export function sequenceClip(id: string, trackId: string, start: number, length: number, extra: Partial<Clip> = {}): Clip {
  return { id, assetId: 'cam', trackId, timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: length, label: id, source: 'user', ...extra };
}
