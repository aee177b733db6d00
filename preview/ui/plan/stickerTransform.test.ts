import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeTextTracking } from '../../../project/ui/model/textTracking.ts';
import { stickerTransformAt } from './planSegments.ts';

const canvas = { width: 1920, height: 1080 };
const asset = { id: 'st', type: 'image', name: 'star', path: '/star.png', height: 540 } as Asset;
const clip = (id: string, start: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: id === 's' ? 'st' : 'v',
  trackId: 'v2',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 100,
  label: id,
  source: 'user',
  ...extra,
});

describe('a sticker on the preview plan', () => {
  it('without a stored transform sits at the library placement', () => {
    expect(stickerTransformAt(clip('s', 0), asset, { clips: [] }, 5, canvas)).toMatchObject({ scale: 0.6, xPercent: 0, yPercent: 0 });
  });

  it('follows the path tracked in its target clip', () => {
    const textTracking = normalizeTextTracking({
      targetClipId: 'v',
      enabled: true,
      mode: 'pixel',
      points: [
        { frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 },
        { frameOffset: 20, xPercent: 10, yPercent: -4, scale: 1, rotationDegrees: 0, confidence: 1 },
      ],
    });
    const sticker = clip('s', 10, { textTracking, transform: { scale: 1, xPercent: 5, yPercent: 0, rotation: 0, opacity: 1 } });
    const project = { clips: [clip('v', 0, { trackId: 'v1' }), sticker] };
    const at = stickerTransformAt(sticker, asset, project, 10, canvas, (subject) => subject.transform ?? { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 });
    expect(at.xPercent).toBeCloseTo(10);
    expect(at.yPercent).toBeCloseTo(-2);
  });
});
