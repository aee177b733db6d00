import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeTextTracking } from '../../../project/ui/model/textTracking.ts';
import { buildNativePreviewPlan, type PlanDocument } from './buildNativePreviewPlan.ts';
import { loopedSegments, stickerTransformAt } from './planSegments.ts';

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

describe('a sticker movie on the plan', () => {
  it.each([
    ['inside the movie', { sourceStart: 0.2, duration: 0.8, timelineStart: 1, speed: 1 }, 1.2, [[0.2, 0.8, 1]]],
    [
      'three times as long as the movie',
      { sourceStart: 0, duration: 3, timelineStart: 2, speed: 1 },
      1.2,
      [
        [0, 1.2, 2],
        [0, 1.2, 3.2],
        [0, 0.6, 4.4],
      ],
    ],
    [
      'starting inside its second round, at double speed',
      { sourceStart: 1.5, duration: 2, timelineStart: 0, speed: 2 },
      1.2,
      [
        [0.3, 0.9, 0],
        [0, 1.1, 0.45],
      ],
    ],
    ['of unknown length', { sourceStart: 0, duration: 3, timelineStart: 0, speed: 1 }, undefined, [[0, 3, 0]]],
  ])('%s', (_name, timing, mediaSeconds, expected) => {
    const segment = { clipId: 's', path: '/m/wave.mov', ...timing };
    const pieces = loopedSegments(segment, mediaSeconds);
    expect(pieces.map((piece) => [piece.sourceStart, piece.duration, piece.timelineStart])).toEqual(expected);
    expect(pieces.every((piece) => piece.path === '/m/wave.mov' && piece.clipId === 's')).toBe(true);
  });

  it('loops in the plan the export and the native preview play', () => {
    const wave = { id: 'st', type: 'video', name: 'wave', path: '/m/wave.mov', durationSeconds: 1, width: 400, height: 400, objectLibrary: { type: 'sticker' } } as Asset;
    const document = {
      fps: 30,
      tracks: [{ id: 'v1', type: 'video', name: 'V1', solo: false }],
      assets: [wave],
      clips: [clip('s', 0, { trackId: 'v1', sourceOutFrame: 75 })],
      styleGuide: { canvasSize: canvas },
    };
    const plan = buildNativePreviewPlan(document as unknown as PlanDocument, 75, { canvasWidth: 1920, canvasHeight: 1080 });
    const segments = plan.lanes.flatMap((lane) => lane.segments).filter((segment) => segment.clipId === 's');
    expect(segments.map((segment) => [segment.sourceStart, segment.duration, segment.timelineStart])).toEqual([
      [0, 1, 0],
      [0, 1, 1],
      [0, 0.5, 2],
    ]);
  });
});
