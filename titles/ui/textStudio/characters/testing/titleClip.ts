// A title clip for the character tests: the text as its text and label, with any other keys given.
import type { Clip } from '../../../../../project/ui/model/clip.ts';

export function titleClip(text: string, extra: Record<string, unknown> = {}): Clip {
  return {
    id: 'title-1',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: text,
    text,
    source: 'user',
    ...extra,
  } as unknown as Clip;
}
