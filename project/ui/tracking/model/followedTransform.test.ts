import { describe, expect, it } from 'vitest';
import { transformAtOffset } from '../../model/keyframes.ts';
import type { Clip } from '../../model/clip.ts';
import type { ClipTransform } from '../../model/clipTransform.ts';
import { normalizeTextTracking } from '../../model/textTracking.ts';
import { correctionFromDrag, perspectiveCorrectionFromQuad, trackedClipTransformAt, trackedPerspective } from './followedTransform.ts';
import { trackedPointAt } from './trackedPath.ts';

const evaluate = (clip: Clip, frame: number): ClipTransform => transformAtOffset(clip, frame - clip.timelineStartFrame);

/** A target on V1 from frame 10 that moves from x 0 to x 10 and from scale `fromScale` to 2 over 20 frames. */
function target(fromScale = 1): Clip {
  return {
    id: 'target',
    assetId: 'video',
    trackId: 'v1',
    timelineStartFrame: 10,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 'target',
    source: 'user',
    motion: [
      { id: 'a', frameOffset: 0, easing: 'linear', transform: { xPercent: 0, scale: fromScale } },
      { id: 'b', frameOffset: 20, easing: 'linear', transform: { xPercent: 10, scale: 2 } },
    ],
  };
}

function title(tracking: Record<string, unknown>, transform?: ClipTransform): Clip {
  return {
    id: 'title',
    assetId: 'text',
    trackId: 'v2',
    timelineStartFrame: 10,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 't',
    text: '追蹤',
    source: 'user',
    ...(transform ? { transform } : {}),
    textTracking: normalizeTextTracking({ targetClipId: 'target', enabled: true, ...tracking }),
  };
}

const quad = (x: number, y: number) => ({
  topLeft: { xPercent: x, yPercent: y },
  topRight: { xPercent: x, yPercent: y },
  bottomRight: { xPercent: x, yPercent: y },
  bottomLeft: { xPercent: x, yPercent: y },
});

describe('trackedClipTransformAt', () => {
  it('follows the target by the influence: 10 % to the right at influence 0.5 moves the title 5 %', () => {
    const clip = title({ influence: 0.5 });
    const moved = trackedClipTransformAt(clip, { clips: [target(), clip] }, 30, evaluate);
    expect(moved.xPercent).toBeCloseTo(5);
    expect(moved.yPercent).toBeCloseTo(0);
  });

  it.each([
    ['tracking off', { enabled: false }],
    ['a missing target', { targetClipId: 'gone' }],
  ])('gives the evaluator value with %s', (_name, change) => {
    const clip = title({ influence: 1, ...change }, { scale: 1.5, xPercent: 3, yPercent: 4, rotation: 5, opacity: 0.5 });
    expect(trackedClipTransformAt(clip, { clips: [target(), clip] }, 30, evaluate)).toEqual(evaluate(clip, 30));
  });

  it('keeps the scale ratio at 1 when the target starts at scale 0', () => {
    const clip = title({ followScale: true }, { scale: 1.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 });
    expect(trackedClipTransformAt(clip, { clips: [target(0), clip] }, 30, evaluate).scale).toBeCloseTo(1.5);
    // The same growth from scale 1 doubles the title.
    expect(trackedClipTransformAt(clip, { clips: [target(1), clip] }, 30, evaluate).scale).toBeCloseTo(3);
  });

  it('adds the tracked point and the correction in pixel mode, and ignores corrections in transform mode', () => {
    const tracking = {
      influence: 1,
      followScale: true,
      followRotation: true,
      points: [
        { frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 },
        { frameOffset: 20, xPercent: 4, yPercent: -6, scale: 1.5, rotationDegrees: 30, confidence: 1 },
      ],
      corrections: [{ frameOffset: 20, xPercent: 1, yPercent: 2, scale: 2, rotationDegrees: 3 }],
    };
    const pixel = title({ ...tracking, mode: 'pixel' });
    const followed = trackedClipTransformAt(pixel, { clips: [target(), pixel] }, 30, evaluate);
    expect(followed).toMatchObject({ xPercent: 10 + 4 + 1, yPercent: -6 + 2, rotation: 33, opacity: 1 });
    expect(followed.scale).toBeCloseTo(2 * 1.5 * 2);
    const byTransform = title({ ...tracking, mode: 'transform' });
    const plain = trackedClipTransformAt(byTransform, { clips: [target(), byTransform] }, 30, evaluate);
    expect(plain).toMatchObject({ xPercent: 10, yPercent: 0, rotation: 0 });
    expect(plain.scale).toBeCloseTo(2);
  });

  it('uses only the corner offsets of a correction while pinned in perspective', () => {
    const clip = title({
      mode: 'pixel',
      followPerspective: true,
      region: { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 },
      points: [{ frameOffset: 20, xPercent: 4, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1, cornerPin: quad(50, 50) }],
      corrections: [{ frameOffset: 20, xPercent: 9, yPercent: 9, scale: 3, rotationDegrees: 40, cornerPinOffset: quad(1, -2) }],
    });
    const document = { clips: [target(), clip] };
    // followPerspective switches position, scale and rotation following off: the clip keeps its own values.
    expect(trackedClipTransformAt(clip, document, 30, evaluate)).toMatchObject({ xPercent: 0, yPercent: 0, scale: 1, rotation: 0 });
    const pin = trackedPerspective(clip, document, 30);
    expect(pin?.source.topLeft).toEqual({ xPercent: 40, yPercent: 40 });
    // Every corner moves all the way to the tracked corner (influence 1), then by the correction's offset.
    expect(pin?.destination.topLeft).toEqual({ xPercent: 51, yPercent: 48 });
    expect(pin?.destination.bottomRight).toEqual({ xPercent: 51, yPercent: 48 });
  });
});

describe('corrections from drags', () => {
  const tracked = (extra: Record<string, unknown> = {}) =>
    title({
      mode: 'pixel',
      followScale: true,
      points: [
        { frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 },
        { frameOffset: 20, xPercent: 0, yPercent: 0, scale: 2, rotationDegrees: 0, confidence: 1 },
      ],
      ...extra,
    });

  it('stores the ratio to the followed scale: scale 2 over a followed 4 gives 0.5', () => {
    const clip = tracked({ corrections: [{ frameOffset: 20, xPercent: 7, yPercent: 0, scale: 3, rotationDegrees: 0 }] });
    // Followed scale at frame 30: target ratio 2 × tracked 2 = 4 (the stored correction is left out).
    const next = correctionFromDrag(clip, { clips: [target(), clip] }, 30, { scale: 2 }, evaluate);
    expect(next.textTracking?.corrections).toEqual([{ frameOffset: 20, xPercent: 7, yPercent: 0, scale: 0.5, rotationDegrees: 0 }]);
  });

  it('clamps the correction and replaces the one at the same offset only', () => {
    const clip = tracked({ corrections: [{ frameOffset: 5, xPercent: 1, yPercent: 1, scale: 1, rotationDegrees: 0 }] });
    const next = correctionFromDrag(clip, { clips: [target(), clip] }, 30, { xPercent: 500, rotation: -5000, scale: 1000 }, evaluate);
    expect(next.textTracking?.corrections).toEqual([
      { frameOffset: 5, xPercent: 1, yPercent: 1, scale: 1, rotationDegrees: 0 },
      { frameOffset: 20, xPercent: 100, yPercent: 0, scale: 10, rotationDegrees: -1080 },
    ]);
  });

  it('leaves clips in transform mode alone', () => {
    const clip = title({ mode: 'transform' });
    expect(correctionFromDrag(clip, { clips: [target(), clip] }, 30, { xPercent: 5 }, evaluate)).toBe(clip);
  });

  it('stores a dragged perspective quad as corner offsets against the uncorrected destination', () => {
    const clip = title({
      mode: 'pixel',
      followPerspective: true,
      influence: 0.5,
      region: { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 },
      points: [{ frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1, cornerPin: quad(60, 60) }],
    });
    const document = { clips: [target(), clip] };
    const uncorrected = trackedPerspective(clip, document, 10)!.destination;
    // Top left: 40 → halfway to 60 = 50.
    expect(uncorrected.topLeft).toEqual({ xPercent: 50, yPercent: 50 });
    const dragged = { ...uncorrected, topLeft: { xPercent: 53, yPercent: 400 } };
    const next = perspectiveCorrectionFromQuad(clip, document, 10, dragged);
    const offset = next.textTracking?.corrections[0].cornerPinOffset as Record<string, unknown>;
    expect(offset.topLeft).toEqual({ xPercent: 3, yPercent: 100 });
    expect(offset.bottomRight).toEqual({ xPercent: 0, yPercent: 0 });
    expect(trackedPerspective(next, document, 10)?.destination.topLeft).toEqual({ xPercent: 53, yPercent: 150 });
  });
});

describe('trackedPointAt', () => {
  const point = (frameOffset: number, rotationDegrees: number, x: number, cornerPin?: unknown) => ({
    frameOffset,
    xPercent: x,
    yPercent: 0,
    scale: 1,
    rotationDegrees,
    confidence: 1,
    ...(cornerPin ? { cornerPin } : {}),
  });
  const points = [point(0, 350, 0, quad(0, 0)), point(10, 10, 10, quad(10, 20))];

  it.each([
    ['holds the first point before it', -5, { xPercent: 0, rotationDegrees: 350 }],
    ['holds the last point after it', 99, { xPercent: 10, rotationDegrees: 10 }],
    ['turns the short way round between points', 5, { xPercent: 5, rotationDegrees: 360 }],
  ])('%s', (_name, frame, want) => {
    expect(trackedPointAt(points, frame)).toMatchObject(want);
  });

  it('interpolates corner pins corner by corner', () => {
    expect(trackedPointAt(points, 5)?.cornerPin?.bottomLeft).toEqual({ xPercent: 5, yPercent: 10 });
  });

  it('has nothing without points', () => {
    expect(trackedPointAt([], 3)).toBeUndefined();
  });
});
