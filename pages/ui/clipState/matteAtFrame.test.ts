import { describe, expect, it } from 'vitest';
import type { MotionKeyframe } from '../../../project/ui/model/clipTransform.ts';
import { normalizeTextMatte, type TextMatteSource } from '../../../project/ui/model/text/mediaFill.ts';
import { interpolateMattes, matteAtFrame } from './matteAtFrame.ts';

const key = (frameOffset: number, matte: unknown, easing: MotionKeyframe['easing'] = 'linear'): MotionKeyframe => ({
  id: `m${frameOffset}`,
  frameOffset,
  easing,
  matte: matte as TextMatteSource,
});
const rect = (extra: Record<string, unknown>) => normalizeTextMatte({ kind: 'shape', shape: 'rectangle', ...extra });
const pen = (x: number, extra: Record<string, unknown> = {}) =>
  normalizeTextMatte({
    kind: 'pen',
    closed: true,
    points: [
      { id: 'a', xPercent: x, yPercent: 10, outTangent: { xPercent: 4, yPercent: 0 } },
      { id: 'b', xPercent: 50, yPercent: 90 },
      { id: 'c', xPercent: 90, yPercent: 10 },
    ],
    ...extra,
  });

describe('matteAtFrame', () => {
  const motion = [key(0, rect({ xPercent: 20 })), key(10, rect({ xPercent: 60 })), key(20, { kind: 'shape', shape: 'ellipse', xPercent: 0 })];

  it.each([
    ['before the first key its matte (rounded frame)', 0.4, { shape: 'rectangle', xPercent: 20 }],
    ['halfway between two rectangles', 5, { shape: 'rectangle', xPercent: 40 }],
    ['a rectangle does not blend into an ellipse', 15, { shape: 'rectangle', xPercent: 60 }],
    ['the ellipse from its own key on', 20, { shape: 'ellipse', xPercent: 0 }],
    ['after the last key it holds', 400, { shape: 'ellipse' }],
  ])('%s', (_name, frame, want) => {
    expect(matteAtFrame(undefined, motion, frame)).toMatchObject(want);
  });

  it('holds with a hold easing and eases with the earlier key', () => {
    const held = [key(0, rect({ xPercent: 20 }), 'hold'), key(10, rect({ xPercent: 60 }))];
    expect(matteAtFrame(undefined, held, 9)).toMatchObject({ xPercent: 20 });
    const eased = [key(0, rect({ xPercent: 20 }), 'ease_in'), key(10, rect({ xPercent: 60 }))];
    expect(matteAtFrame(undefined, eased, 5)).toMatchObject({ xPercent: 30 });
  });

  it('uses the base matte without matte keys', () => {
    expect(matteAtFrame({ kind: 'shape', shape: 'ellipse' }, [{ id: 't', frameOffset: 0, easing: 'linear', transform: { scale: 2 } }], 3)).toMatchObject({
      kind: 'shape',
      shape: 'ellipse',
    });
  });
});

describe('interpolateMattes', () => {
  it('turns a shape the shorter way round', () => {
    expect(interpolateMattes(rect({ rotation: 170 }), rect({ rotation: -170 }), 0.5)).toMatchObject({ rotation: 180 });
    expect(interpolateMattes(rect({ rotation: -170 }), rect({ rotation: 170 }), 0.25)).toMatchObject({ rotation: -175 });
  });

  it('blends pen points and their tangents, a missing tangent counting as none', () => {
    const mid = interpolateMattes(
      pen(10),
      pen(30, { points: [{ id: 'a', xPercent: 30, yPercent: 10, inTangent: { xPercent: -8, yPercent: 0 } }, { id: 'b' }, { id: 'c' }] }),
      0.5,
    );
    expect(mid.kind === 'pen' && mid.points[0]).toEqual({
      id: 'a',
      xPercent: 20,
      yPercent: 10,
      inTangent: { xPercent: -4, yPercent: 0 },
      outTangent: { xPercent: 2, yPercent: 0 },
    });
    expect(mid.kind === 'pen' && 'inTangent' in mid.points[1]).toBe(false);
  });

  it.each([
    ['pens with other point ids', pen(10), pen(30, { points: [{ id: 'x' }, { id: 'b' }, { id: 'c' }] })],
    ['an inverted and a plain matte', rect({ xPercent: 0 }), rect({ xPercent: 100, inverted: true })],
    ['a text and a shape matte', normalizeTextMatte({ kind: 'text' }), rect({})],
  ])('%s do not blend', (_name, a, b) => {
    expect(interpolateMattes(a, b, 0.5)).toBe(a);
    expect(interpolateMattes(a, b, 1)).toBe(b);
  });

  it('blends the opacity of text mattes', () => {
    expect(interpolateMattes(normalizeTextMatte({ opacity: 0 }), normalizeTextMatte({ opacity: 1 }), 0.25)).toMatchObject({ kind: 'text', opacity: 0.25 });
  });
});
