import { describe, expect, it } from 'vitest';
import { applyAnimationOffsets, clipAnimationOffsets, NEUTRAL_OFFSETS, presetOffsets } from './clipAnimation.ts';
import { DEFAULT_TRANSFORM } from './clipTransform.ts';

const clipOf = (frames: number, clipAnimation: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({
  sourceInFrame: 0,
  sourceOutFrame: frames,
  clipAnimation,
  ...extra,
});

describe('clip animation offsets', () => {
  it('shares a short clip between enter and exit in proportion', () => {
    // 0.4 s clip with 0.5 s enter and exit: each lasts 0.2 s, so 0.1 s is halfway through the fade-in.
    const clip = clipOf(12, { enter: { kind: 'fade', seconds: 0.5 }, exit: { kind: 'fade', seconds: 0.5 } });
    expect(clipAnimationOffsets(clip, 0.1, 30).opacity).toBeCloseTo(0.5);
    expect(clipAnimationOffsets(clip, 0.3, 30).opacity).toBeCloseTo(0.5);
    expect(clipAnimationOffsets(clip, 0.2, 30)).toEqual(NEUTRAL_OFFSETS);
  });

  it.each([
    ['amount 0', { kind: 'spin', seconds: 1, amount: 0 }],
    ['period 0', { kind: 'float', seconds: 0, amount: 1 }],
  ])('a loop of %s changes nothing', (_name, loop) => {
    expect(clipAnimationOffsets(clipOf(300, { loop }), 0.37, 30)).toEqual(NEUTRAL_OFFSETS);
  });

  it.each([
    ['pulse at half period', { kind: 'pulse', seconds: 2, amount: 1 }, 1, { scale: 1.06 }],
    ['float at a quarter period', { kind: 'float', seconds: 1, amount: 2 }, 0.25, { y: 5 }],
    ['spin after 1.5 periods', { kind: 'spin', seconds: 1, amount: 1 }, 1.5, { rotation: 540 }],
    ['heartbeat at its first peak', { kind: 'heartbeat', seconds: 1, amount: 1 }, 0.12, { scale: 1.1 + 0.06 * Math.exp(-((0.2 / 0.045) ** 2)) }],
  ])('loop %s', (_name, loop, seconds, expected) => {
    const offsets = clipAnimationOffsets(clipOf(3000, { loop }), seconds, 30);
    for (const [key, value] of Object.entries(expected)) expect(offsets[key as keyof typeof offsets]).toBeCloseTo(value as number, 6);
  });

  it('gives the same jitter on every call and moves within its amount', () => {
    const clip = clipOf(3000, { loop: { kind: 'jitter', seconds: 1, amount: 1 } });
    const a = clipAnimationOffsets(clip, 0.3, 30);
    expect(clipAnimationOffsets(clip, 0.3, 30)).toEqual(a);
    expect(Math.abs(a.x)).toBeLessThanOrEqual(0.8);
    expect(Math.abs(a.rotation)).toBeLessThanOrEqual(0.6);
  });

  it.each([
    ['slideLeft', 0, { x: 100, opacity: 0 }],
    ['zoomIn', 0.5, { scale: 0.6 + 0.4 * (1 - 0.125), opacity: 0.5 }],
    ['drop', 0, { y: -100, opacity: 0 }],
    ['spin', 0, { rotation: -180, scale: 0.5, opacity: 0 }],
    ['pop', 0, { scale: 0, opacity: 0 }],
  ] as const)('preset %s at %d', (kind, p, expected) => {
    const offsets = presetOffsets(kind, p);
    for (const [key, value] of Object.entries(expected)) expect(offsets[key as keyof typeof offsets]).toBeCloseTo(value, 6);
  });

  it('returns no offset at full progress and uses the animation clock', () => {
    expect(presetOffsets('squash', 1)).toEqual({});
    const clip = clipOf(300, { enter: { kind: 'fade', seconds: 1 } }, { clipAnimationClock: { offsetFrames: 15 } });
    expect(clipAnimationOffsets(clip, 0, 30).opacity).toBeCloseTo(0.5);
  });

  it('combines offsets with the clip transform, keeping opacity in 0..1', () => {
    const result = applyAnimationOffsets({ ...DEFAULT_TRANSFORM, scale: 2, opacity: 0.8 }, { ...NEUTRAL_OFFSETS, scale: 1.5, x: 10, opacity: 2 });
    expect(result).toMatchObject({ scale: 3, xPercent: 10, opacity: 1, stretchX: 1 });
  });
});
