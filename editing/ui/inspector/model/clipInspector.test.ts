import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { applyTransformPatchAt, propertyKeyframes, togglePropertyKeyframe } from '../../../../project/ui/model/keyframes.ts';
import {
  addCurrentPoint,
  addSlowPushIn,
  applyTransformToClips,
  blendModeTexts,
  clearMotion,
  currentClipFrame,
  motionCurves,
  resetTransform,
  setKeyframeEasing,
  sourceInValue,
  sourceOutValue,
  transformSummary,
} from './clipInspector.ts';

function clip(extra: Partial<Clip> = {}): Clip {
  return { id: 'c1', assetId: 'a1', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 50, label: 'clip', source: 'user', ...extra };
}

describe('current clip frame', () => {
  it.each([
    ['inside', 110, 10],
    ['before the clip', 40, 0],
    ['20 frames past a 50-frame clip', 170, 49],
  ])('%s', (_name, playhead, want) => {
    expect(currentClipFrame(clip(), playhead)).toBe(want);
  });

  it('counts timeline frames at speed 2', () => {
    expect(currentClipFrame(clip({ speed: 2 }), 190)).toBe(24);
  });
});

describe('transform keyframes from the controls', () => {
  it('a diamond on frame 12 and a slider move on 30 give a second key with the first one easing', () => {
    const keyed = togglePropertyKeyframe(clip({ transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 15, opacity: 1 } }), 'rotation', 12);
    const eased = setKeyframeEasing(keyed, keyed.motion?.[0]?.id ?? '', 'ease_out');
    const moved = applyTransformPatchAt(eased, 30, { rotation: 90 });
    const keys = propertyKeyframes(moved, 'rotation');
    expect(keys.map((key) => [key.frameOffset, key.transform?.rotation, key.easing])).toEqual([
      [12, 15, 'ease_out'],
      [30, 90, 'ease_out'],
    ]);
  });

  it('"＋ 加目前點" beside an audio point keeps the audio and adds the static transform', () => {
    const withAudio = clip({
      transform: { scale: 1.5, xPercent: 10, yPercent: 0, rotation: 0, opacity: 1, stretchX: 2 },
      motion: [{ id: 'a', frameOffset: 5, easing: 'linear', audio: { volume: 0.5, pan: 0 }, transform: { scale: 3 } }],
    });
    const next = addCurrentPoint(withAudio, 5, 1000);
    expect(next.motion).toEqual([
      { id: 'a', frameOffset: 5, easing: 'linear', audio: { volume: 0.5, pan: 0 } },
      {
        id: 'c1_hyperframe_5_1000',
        frameOffset: 5,
        easing: 'ease_in_out',
        transform: { scale: 1.5, xPercent: 10, yPercent: 0, rotation: 0, opacity: 1 },
        note: '目前設定',
      },
    ]);
    expect(next.transform?.stretchX).toBe(2);
  });
});

describe('slow push-in', () => {
  it.each([
    [
      'stops at scale 3 and y −100',
      clip({ transform: { scale: 2.95, xPercent: 5, yPercent: -98, rotation: 0, opacity: 1 } }),
      50,
      { scale: 3, xPercent: 5, yPercent: -100 },
    ],
    ['ends at the timeline length at speed 2', clip({ speed: 2 }), 25, { scale: 1.12, xPercent: 0, yPercent: -4 }],
  ])('%s', (_name, source, endFrame, want) => {
    const motion = addSlowPushIn(source).motion ?? [];
    expect(motion.map((key) => key.frameOffset)).toEqual([0, endFrame]);
    expect(motion[1].transform).toMatchObject(want);
    expect(motion[0].note).toBe('起點');
  });

  it('replaces earlier keyframes and keeps the stretch', () => {
    const source = clip({
      transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1, stretchY: 1.4 },
      motion: [{ id: 'x', frameOffset: 7, easing: 'hold', transform: { rotation: 4 } }],
    });
    const next = addSlowPushIn(source);
    expect(next.motion?.map((key) => key.id)).toEqual(['c1_hyperframe_start', 'c1_hyperframe_end']);
    expect(next.transform?.stretchY).toBe(1.4);
    expect(clearMotion(next).motion).toBeUndefined();
  });
});

describe('reset and batch transform', () => {
  it('reset drops transform keys and stretch but keeps other keyframe content', () => {
    const source = clip({
      transform: { scale: 2, xPercent: 3, yPercent: 0, rotation: 9, opacity: 0.5, stretchX: 1.3 },
      motion: [
        { id: 'a', frameOffset: 0, easing: 'linear', transform: { scale: 2 } },
        { id: 'b', frameOffset: 9, easing: 'linear', transform: { scale: 3 }, audio: { volume: 1, pan: 0 } },
      ],
    });
    const next = resetTransform(source);
    expect(next.transform).toEqual({ scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 });
    expect(next.motion).toEqual([{ id: 'b', frameOffset: 9, easing: 'linear', audio: { volume: 1, pan: 0 } }]);
  });

  it('a patch over several clips carries the stretch factors it does not name', () => {
    const stretched = clip({ transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1, stretchX: 2 } });
    const other = clip({ id: 'c2' });
    const [first, second] = applyTransformToClips([stretched, other], ['c1'], { xPercent: 20 });
    expect(first.transform).toEqual({ scale: 1, xPercent: 20, yPercent: 0, rotation: 0, opacity: 1, stretchX: 2 });
    expect(second).toBe(other);
  });
});

describe('keyframe summaries and curves', () => {
  it.each([
    [{ id: 'k', frameOffset: 0, easing: 'linear' as const }, 'no transform'],
    [{ id: 'k', frameOffset: 0, easing: 'linear' as const, transform: { stretchX: 2 } }, 'transform'],
    [
      { id: 'k', frameOffset: 0, easing: 'linear' as const, transform: { scale: 1.125, xPercent: -4, rotation: 30, opacity: 1 } },
      'scale 1.13 / x -4% / rotate 30 deg / opacity 1',
    ],
  ])('%#: %s', (keyframe, want) => {
    expect(transformSummary(keyframe)).toBe(want);
  });

  it('draws a rising line and a flat one at half height', () => {
    const source = clip({
      motion: [
        { id: 'a', frameOffset: 0, easing: 'linear', transform: { scale: 1, opacity: 0.5 } },
        { id: 'b', frameOffset: 50, easing: 'linear', transform: { scale: 2, opacity: 0.5 } },
      ],
    });
    const [scale, opacity] = motionCurves(source, 50);
    expect(scale.property).toBe('scale');
    expect(scale.flat).toBe(false);
    expect(scale.points[0]).toEqual({ x: 4, y: 66 });
    expect(scale.points[80]).toEqual({ x: 236, y: 6 });
    expect(scale.dots).toEqual([
      { x: 4, y: 66 },
      { x: 236, y: 6 },
    ]);
    expect(opacity.flat).toBe(true);
    expect(new Set(opacity.points.map((point) => point.y))).toEqual(new Set([36]));
  });
});

describe('blend mode texts', () => {
  it.each([
    [['zh-TW', 'en-US'], '混合模式'],
    [['en-GB', 'zh-Hant-HK'], '混合模式'],
    [['zh_HK.UTF-8'], '混合模式'],
    [['zh-CN', 'en'], 'Blend mode'],
    [['zh-Hans'], 'Blend mode'],
    [[], 'Blend mode'],
  ])('%j reads %s', (languages, label) => {
    expect(blendModeTexts(languages).label).toBe(label);
  });
});

describe('typed source points', () => {
  it.each([
    ['out 0 with in 10 stores 11', 'out', '0', 11],
    ['out past the asset stops at its end', 'out', '500', 300],
    ['out that is no number takes the minimum', 'out', 'x', 11],
    ['in past the out point stops one before it', 'in', '80', 49],
    ['in that is no number becomes 0', 'in', '', 0],
  ])('%s', (_name, edge, text, want) => {
    const source = clip({ sourceInFrame: 10, sourceOutFrame: 50 });
    expect(edge === 'out' ? sourceOutValue(source, 300, text) : sourceInValue(source, text)).toBe(want);
  });
});
