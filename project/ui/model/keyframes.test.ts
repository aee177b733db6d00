import { describe, expect, it } from 'vitest';
import type { MotionKeyframe } from './clipTransform.ts';
import { easeProgress, keyedValueAt } from './keyedValues.ts';
import {
  applyTransformPatchAt,
  keyframeFrames,
  keyframeState,
  propertyValueAt,
  removePropertyKeyframe,
  setPropertyAt,
  setPropertyKeyframe,
  togglePropertyKeyframe,
  transformAtOffset,
} from './keyframes.ts';

const key = (frameOffset: number, scale: number, easing: MotionKeyframe['easing'] = 'linear', extra: Partial<MotionKeyframe> = {}): MotionKeyframe => ({
  id: `k${frameOffset}`,
  frameOffset,
  easing,
  transform: { scale },
  ...extra,
});

const clipWith = (motion?: readonly MotionKeyframe[], transform?: Record<string, number>) => ({
  id: 'clip',
  ...(transform ? { transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1, ...transform } } : {}),
  ...(motion ? { motion } : {}),
});

describe('keyframe interpolation', () => {
  it.each([
    [
      'linear',
      [
        [5, 1],
        [10, 1],
        [15, 1.5],
        [19, 1.9],
        [20, 2],
        [25, 2],
      ],
    ],
    [
      'ease_in',
      [
        [5, 1],
        [15, 1.25],
        [25, 2],
      ],
    ],
    [
      'ease_out',
      [
        [5, 1],
        [15, 1.75],
        [25, 2],
      ],
    ],
    [
      'ease_in_out',
      [
        [12.5, 1.125],
        [15, 1.5],
        [17.5, 1.875],
      ],
    ],
    [
      'hold',
      [
        [5, 1],
        [15, 1],
        [19, 1],
        [20, 2],
        [25, 2],
      ],
    ],
  ] as const)('%s from 10 (scale 1) to 20 (scale 2)', (easing, samples) => {
    const clip = clipWith([key(20, 2), key(10, 1, easing)]);
    for (const [frame, value] of samples) expect(propertyValueAt(clip, 'scale', frame)).toBeCloseTo(value, 9);
  });

  it.each([
    [-0.5, 'linear', 0],
    [1.5, 'ease_out', 1],
    [0.25, 'ease_in_out', 0.125],
    [0.75, 'ease_in_out', 0.875],
    [0.5, 'hold', 0],
    [0.3, 'bounce', 0.3],
  ])('easeProgress(%d, %s) is %d', (progress, easing, expected) => {
    expect(easeProgress(progress, easing)).toBeCloseTo(expected, 9);
  });

  it('reads static values without keyframes and holds a single keyframe everywhere', () => {
    const plain = clipWith(undefined, { opacity: 0.4 });
    expect([propertyValueAt(plain, 'opacity', 3), propertyValueAt(plain, 'rotation', 3), propertyValueAt(plain, 'stretchX', 3)]).toEqual([0.4, 0, 1]);
    expect(keyframeState(plain, 'opacity', 3)).toBe('none');
    expect(keyframeFrames(plain)).toEqual([]);
    expect('stretchX' in transformAtOffset(plain, 3)).toBe(false);
    const single = clipWith([key(8, 3)]);
    expect([0, 8, 100].map((frame) => propertyValueAt(single, 'scale', frame))).toEqual([3, 3, 3]);
  });

  it('interpolates keyed values of other kinds, switching non-numbers halfway', () => {
    const keyframes: MotionKeyframe[] = [
      { id: 'a', frameOffset: 0, easing: 'linear', audio: { volume: 0, mode: 'left' } },
      { id: 'b', frameOffset: 10, easing: 'linear', audio: { volume: 1, mode: 'right' } },
    ];
    const read = (field: string) => (keyframe: MotionKeyframe) => (keyframe.audio as Record<string, unknown> | undefined)?.[field];
    expect(keyedValueAt(keyframes, read('volume'), 4, 1)).toBeCloseTo(0.4);
    expect([4, 5].map((frame) => keyedValueAt(keyframes, read('mode'), frame, 'stereo'))).toEqual(['left', 'right']);
    expect(keyedValueAt(keyframes, read('pan'), 4, 0)).toBe(0);
  });
});

describe('keyframe edits', () => {
  it('writes the static value when the property has no keyframes', () => {
    const clip = clipWith([key(0, 1), key(30, 2)]);
    const edited = setPropertyAt(clip, 'opacity', 12, 0.5);
    expect(edited.transform).toEqual({ scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 0.5 });
    expect(edited.motion).toBe(clip.motion);
  });

  it.each([
    [12.6, 13],
    [-3, 0],
  ])('keys a keyframed property typed at frame %d on frame %d', (frame, offset) => {
    const edited = setPropertyAt(clipWith([key(20, 2)]), 'scale', frame, 5);
    expect(edited.motion?.map((keyframe) => [keyframe.frameOffset, keyframe.transform?.scale])).toEqual([
      [offset, 5],
      [20, 2],
    ]);
  });

  it.each([
    ['after an ease_in_out keyframe', 40, 'ease_in_out'],
    ['before every keyframe', 5, 'linear'],
  ])('a new keyframe placed %s gets %s', (_name, frame, easing) => {
    const edited = setPropertyKeyframe(clipWith([key(10, 1, 'ease_in_out'), key(30, 2, 'ease_in_out')]), 'scale', frame, 3);
    expect(edited.motion?.find((keyframe) => keyframe.frameOffset === frame)?.easing).toBe(easing);
  });

  it('merges into a transform keyframe on the frame and marks reframed ones as hand-corrected', () => {
    const clip = clipWith([
      { id: 'style', frameOffset: 10, easing: 'linear', textStyle: { color: '#fff' } },
      key(10, 1, 'linear', { note: 'reframe' }),
      key(20, 1, 'linear', { note: 'mine' }),
    ]);
    const edited = setPropertyKeyframe(setPropertyKeyframe(clip, 'xPercent', 10, 4), 'xPercent', 20, 8);
    expect(edited.motion?.map((keyframe) => [keyframe.id, keyframe.transform, keyframe.note])).toEqual([
      ['style', undefined, undefined],
      ['k10', { scale: 1, xPercent: 4 }, '手動修正'],
      ['k20', { scale: 1, xPercent: 8 }, 'mine'],
    ]);
  });

  it('creates a second keyframe beside one that only carries a text style', () => {
    const edited = setPropertyKeyframe(clipWith([{ id: 'style', frameOffset: 5, easing: 'linear', textStyle: {} }]), 'scale', 5, 2);
    expect(edited.motion).toHaveLength(2);
    expect(edited.motion?.[1]).toMatchObject({ frameOffset: 5, transform: { scale: 2 }, easing: 'linear' });
    expect(edited.motion?.[1].id).toMatch(/^clip_kf_5_[0-9a-z]+$/);
  });

  it('toggles a keyframe on and off without changing any value', () => {
    const clip = clipWith([key(0, 1), key(40, 3)], { rotation: 12 });
    const on = togglePropertyKeyframe(clip, 'scale', 10);
    expect(keyframeState(on, 'scale', 10)).toBe('on');
    const off = togglePropertyKeyframe(on, 'scale', 10.2);
    for (const frame of [0, 5, 10, 20, 39, 50]) expect(propertyValueAt(off, 'scale', frame)).toBeCloseTo(propertyValueAt(clip, 'scale', frame), 9);
    expect(keyframeState(off, 'scale', 10)).toBe('between');
  });

  it('freezes the value of the last removed keyframe and drops an empty motion list', () => {
    const clip = clipWith([key(10, 2.5)], { scale: 1, opacity: 0.7 });
    const off = togglePropertyKeyframe(clip, 'scale', 10);
    expect(off.transform).toEqual({ scale: 2.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 0.7 });
    expect('motion' in off).toBe(false);
    const kept = removePropertyKeyframe(clipWith([{ ...key(10, 2), transform: { scale: 2, rotation: 5 } }]), 'scale', 10);
    expect(kept.motion).toEqual([{ id: 'k10', frameOffset: 10, easing: 'linear', transform: { rotation: 5 } }]);
  });

  it('applies a patch property by property and lists keyframe marks', () => {
    const clip = clipWith([key(0, 1), key(30, 2)]);
    const edited = applyTransformPatchAt(clip, 15, { scale: 4, xPercent: 10, rotation: 'x', stretchY: 2 });
    expect(edited.transform).toEqual({ scale: 1, xPercent: 10, yPercent: 0, rotation: 0, opacity: 1, stretchY: 2 });
    expect(keyframeFrames(edited)).toEqual([0, 15, 30]);
    expect(propertyValueAt(edited, 'scale', 15)).toBe(4);
    expect(transformAtOffset(edited, 15)).toMatchObject({ scale: 4, stretchY: 2 });
    expect('stretchX' in transformAtOffset(edited, 15)).toBe(false);
    expect(clip.motion).toHaveLength(2);
  });
});
