// A text card for the studio timeline and motion tests: 90 frames (three seconds at 30 fps).
import type { Clip } from '../../../../../project/ui/model/clip.ts';

export const studioCard = (extra: Record<string, unknown> = {}): Clip =>
  ({
    id: 'c1',
    assetId: 'a1',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: 'card',
    text: '你好',
    source: 'user',
    ...extra,
  }) as Clip;
