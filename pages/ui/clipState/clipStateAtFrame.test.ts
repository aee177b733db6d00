import { describe, expect, it } from 'vitest';
import type { MotionKeyframe } from '../../../project/ui/model/clipTransform.ts';
import {
  applyClipAnimation,
  clipTransformAt,
  clipTransformCss,
  interpolateMotion,
  keyframeEase,
  keyframedTransformAt,
  textStyleAt,
  transformDefaults,
} from './clipStateAtFrame.ts';

type Easing = MotionKeyframe['easing'];

const key = (frameOffset: number, group: Record<string, unknown>, easing: Easing = 'linear'): MotionKeyframe => ({
  id: `k${frameOffset}`,
  frameOffset,
  easing,
  ...group,
});

const clip = (extra: Record<string, unknown> = {}) => ({
  id: 'c1',
  assetId: 'a1',
  trackId: 'v1',
  timelineStartFrame: 100,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  label: 'c',
  source: 'user' as const,
  ...extra,
});

describe('keyframeEase', () => {
  it.each([
    [0.5, 'linear', 0.5],
    [0.5, 'ease_in', 0.25],
    [0.5, 'ease_out', 0.75],
    [0.25, 'ease_in_out', 0.125],
    [0.75, 'ease_in_out', 0.875],
    [0.3, 'hold', 0.3],
    [0.3, 'bounce', 0.3],
    [-1, 'linear', 0],
    [2, 'ease_in', 1],
  ])('t %s with %s gives %s', (t, easing, want) => {
    expect(keyframeEase(t, easing)).toBeCloseTo(want);
  });
});

describe('transform at a frame', () => {
  const scaleKeys = (easing: Easing) => [key(0, { transform: { scale: 1 } }, easing), key(10, { transform: { scale: 2 } })];

  it.each([
    ['linear halfway', 'linear', 105, 1.5],
    ['ease_in halfway', 'ease_in', 105, 1.25],
    ['hold halfway', 'hold', 105, 1],
    ['hold just before the next key', 'hold', 109, 1],
    ['hold at the next key', 'hold', 110, 2],
    ['before the clip starts the first key holds', 'linear', 40, 1],
    ['after the last key it holds', 'linear', 180, 2],
  ] as const)('%s', (_name, easing, frame, scale) => {
    expect(clipTransformAt(clip({ motion: scaleKeys(easing) }), frame).scale).toBeCloseTo(scale);
  });

  it('keys the stored transform and fills its defaults', () => {
    const stored = clip({
      transform: { scale: 1.5, xPercent: 10, yPercent: 0, rotation: 0, opacity: 0.5 },
      motion: [key(0, { transform: { xPercent: 0 } }), key(20, { transform: { xPercent: 40 } })],
    });
    expect(keyframedTransformAt(stored, 110)).toEqual({ scale: 1.5, xPercent: 20, yPercent: 0, rotation: 0, opacity: 0.5 });
    expect(keyframedTransformAt(undefined, 10)).toBeUndefined();
    expect(transformDefaults(undefined)).toEqual({ scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 });
    expect(transformDefaults({ stretchX: 2 })).toMatchObject({ stretchX: 2, scale: 1 });
  });

  it('puts the clip animation on top of the keyframes', () => {
    // A 1 s fade in at 30 fps: at 15 frames in the clip is half faded in, on top of its keyed opacity.
    const animated = clip({ motion: [key(0, { transform: { opacity: 0.8 } })], clipAnimation: { enter: { kind: 'fade', seconds: 1 } } });
    expect(clipTransformAt(animated, 115, { fps: 30 }).opacity).toBeCloseTo(0.4);
    expect(clipTransformAt(animated, 150, { fps: 30 }).opacity).toBeCloseTo(0.8);
    // The zoom enter scales the keyed scale; a clip without animation is left as it is.
    const zoom = clip({ transform: { scale: 2, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 }, clipAnimation: { enter: { kind: 'zoomIn', seconds: 1 } } });
    expect(clipTransformAt(zoom, 100, { fps: 30 }).scale).toBeCloseTo(1.2);
    const plain = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };
    expect(applyClipAnimation(plain, clip(), 100)).toBe(plain);
  });
});

describe('interpolateMotion', () => {
  it('switches a non-number halfway whatever the easing, and keeps unkeyed properties', () => {
    const motion = [key(0, { textStyle: { color: '#ff0000' } }, 'ease_in'), key(10, { textStyle: { color: '#00ff00' } })];
    const base = { color: '#ffffff', fontSize: 80 };
    const at = (frame: number) => interpolateMotion(base, { timelineStartFrame: 0, motion }, frame, 'textStyle');
    expect(at(4)).toEqual({ color: '#ff0000', fontSize: 80 });
    expect(at(5)).toEqual({ color: '#00ff00', fontSize: 80 });
  });

  it('answers the base itself when no keyframe carries the group', () => {
    const base = { volume: 1 };
    expect(interpolateMotion(base, { timelineStartFrame: 0, motion: [key(0, { transform: { scale: 2 } })] }, 3, 'audio')).toBe(base);
  });
});

describe('text style at a frame', () => {
  it('keys only the font size and keeps every other stored value', () => {
    const titled = clip({
      text: '標題',
      textStyle: { fontSize: 100, color: '#ffd23f', strokes: [] },
      motion: [key(0, { textStyle: { fontSize: 100 } }), key(10, { textStyle: { fontSize: 200 } })],
    });
    const style = textStyleAt(titled, 105);
    expect(style.fontSize).toBe(150);
    expect(style.color).toBe('#ffd23f');
    expect(style.strokes).toEqual([]);
    expect(style.shadow).toMatchObject({ enabled: true, blur: 6 });
  });

  it('takes a media fill matte from the matte keyframes at the clip frame', () => {
    const shape = (xPercent: number, extra: Record<string, unknown> = {}) => ({ kind: 'shape', shape: 'rectangle', xPercent, ...extra });
    const titled = clip({
      text: 'A',
      textStyle: { mediaFill: { enabled: true, assetId: 'img', matte: shape(50) } },
      motion: [key(0, { matte: shape(20) }), key(10, { matte: shape(60) })],
    });
    const matte = textStyleAt(titled, 105).mediaFill?.matte;
    expect(matte).toMatchObject({ kind: 'shape', xPercent: 40 });
    // Without matte keyframes the stored matte is drawn.
    const still = clip({ text: 'A', textStyle: { mediaFill: { enabled: true, matte: shape(50) } } });
    expect(textStyleAt(still, 105).mediaFill?.matte).toMatchObject({ xPercent: 50 });
  });
});

describe('clipTransformCss', () => {
  it.each([
    ['plain scale', { scale: 2, xPercent: 10, yPercent: -5, rotation: 30, opacity: 0.5 }, 0.5, 'translate(10%, -5%) rotate(30deg) scale(2)'],
    ['stretched', { scale: 2, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1, stretchX: 1.5 }, 1, 'translate(0%, 0%) rotate(0deg) scale(3, 2)'],
    ['nothing', undefined, 1, 'translate(0%, 0%) rotate(0deg) scale(1)'],
  ])('%s', (_name, transform, opacity, text) => {
    expect(clipTransformCss(transform)).toEqual({ opacity, transform: text });
  });
});
