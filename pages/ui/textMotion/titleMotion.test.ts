import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { clipTransformAt } from '../clipState/index.ts';
import { prepareRenderProject, titleMotionAt } from '../render/index.ts';
import { starSticker, starStickerAsset, title as fixtureTitle } from '../render/titleFixtures.ts';
import { scaleRotationOf } from './index.ts';

describe('scaleRotationOf', () => {
  it.each<[string | undefined, number, number]>([
    [undefined, 1, 0],
    ['translateX(12px) translateY(-3px)', 1, 0],
    ['scale(2)', 2, 0],
    ['rotate(90deg)', 0, 1],
    ['translate(4px, 5px) rotate(30deg) scale(2)', 2 * Math.cos(Math.PI / 6), 2 * Math.sin(Math.PI / 6)],
    ['rotate(0.25turn) rotate(-45deg)', Math.SQRT1_2, Math.SQRT1_2],
    ['scale(1.5, 3)', 1.5, 0],
  ])('%s', (transform, a, b) => {
    const got = scaleRotationOf(transform);
    expect(got.a).toBeCloseTo(a, 9);
    expect(got.b).toBeCloseTo(b, 9);
  });
});

const title = (extra: Partial<Clip>): Clip => fixtureTitle('card', { timelineStartFrame: 30, ...extra });

describe('titleMotionAt', () => {
  it('answers the animated scale, turn and opacity of the whole title', () => {
    const popping = title({ enterAnimation: { enabled: true, type: 'popIn', duration: 1, easing: 'linear' } });
    const half = titleMotionAt(popping, 45);
    expect(half.a).toBeCloseTo(0.81, 9);
    expect(half.b).toBe(0);
    expect(half.opacity).toBeCloseTo(0.5, 9);
    expect(titleMotionAt(popping, 90)).toEqual({ a: 1, b: 0, opacity: 1 });
    expect(titleMotionAt(title({}), 40)).toEqual({ a: 1, b: 0, opacity: 1 });
  });

  it('times the motion by the given frame rate', () => {
    const swaying = title({ loopAnimation: { enabled: true, type: 'sway', duration: 2, intensity: 100 } });
    // A quarter of a 2 s sway: 15 frames at 30 fps, 30 frames at 60 fps.
    expect(Math.atan2(titleMotionAt(swaying, 45).b, titleMotionAt(swaying, 45).a)).toBeCloseTo((4.5 * Math.PI) / 180, 6);
    expect(Math.atan2(titleMotionAt(swaying, 60, 60).b, titleMotionAt(swaying, 60, 60).a)).toBeCloseTo((4.5 * Math.PI) / 180, 6);
  });

  it('fades a sticker linked to a fading title in the prepared project', () => {
    const card = title({ timelineStartFrame: 0, textCardStickers: [starSticker], enterAnimation: { enabled: true, type: 'fadeIn', duration: 1, easing: 'linear' } });
    const project = { ...createNewProject(new Date(0)), assets: [starStickerAsset], clips: [card] };
    const expanded = prepareRenderProject(project).clips.find((clip) => clip.id === 'card__sticker_star')!;
    expect(clipTransformAt(expanded, 0).opacity).toBeCloseTo(0, 3);
    expect(clipTransformAt(expanded, 15).opacity).toBeCloseTo(0.5, 3);
    expect(clipTransformAt(expanded, 45).opacity).toBeCloseTo(1, 3);
  });
});
