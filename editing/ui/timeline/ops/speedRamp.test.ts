import { describe, expect, it } from 'vitest';
import { addCurvePoint, moveCurvePoint, normalizeSpeedCurve, rampClipWithCurve, rampClipWithPreset, removeCurvePoint, speedCurveAt } from './speedRamp.ts';
import type { Clip } from './types.ts';

function clip(extra: Partial<Clip> = {}): Clip {
  return { id: 'c1', assetId: 'a1', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 100, label: 'run', source: 'user', ...extra } as Clip;
}

const flat = {
  points: [
    { at: 0, speed: 1 },
    { at: 1, speed: 1 },
  ],
  smooth: true,
};
const slowEnd = {
  points: [
    { at: 0, speed: 1 },
    { at: 1, speed: 0.5 },
  ],
  smooth: false,
};

describe('speed ramp baking', () => {
  it.each([
    ['7 source frames', clip({ sourceOutFrame: 7 }), flat, '片段太短（至少要 8 格）。'],
    ['a flat curve', clip(), flat, '這段太短，看不出速度變化。'],
    ['a title', clip({ text: '標題' }), slowEnd, '字卡不能做速度漸變。'],
    [
      'keyframed motion',
      clip({ motion: [{ id: 'k', frameOffset: 0, easing: 'linear', transform: { scale: 2 } }] }),
      slowEnd,
      '這段有關鍵影格動畫，先把關鍵影格拿掉再做速度漸變。',
    ],
    ['a missing clip', clip({ id: 'other' }), slowEnd, '找不到要變速的片段。'],
  ])('refuses %s', (_name, source, curve, reason) => {
    const clips = [source];
    const result = rampClipWithCurve(clips, 'c1', curve);
    expect(result).toEqual({ ok: false, reason, clips, deltaFrames: 0, segmentCount: 0 });
  });

  it.each([
    [8, 36, 2],
    [100, 36, 25],
    [400, 36, 36],
    [1000, 60, 48],
  ])('%i source frames asking for %i slices get %i', (frames, slices, want) => {
    // A straight ramp changes speed in every slice, so each slice stays its own segment.
    const steep = {
      points: [
        { at: 0, speed: 0.25 },
        { at: 1, speed: 4 },
      ],
      smooth: false,
    };
    expect(rampClipWithCurve([clip({ sourceOutFrame: frames })], 'c1', steep, { slices }).segmentCount).toBe(want);
  });

  it('a clip at speed 2 ramped faster tops out at 4, and its pieces cover the source once', () => {
    const result = rampClipWithPreset([clip({ speed: 2 })], 'c1', 'speed_up');
    expect(result.ok).toBe(true);
    const speeds = result.clips.map((piece) => piece.speed ?? 1);
    expect(Math.max(...speeds)).toBe(4);
    expect(result.clips[0].id).toBe('c1');
    expect(result.clips.map((piece) => [piece.sourceInFrame, piece.sourceOutFrame]).flat()).toEqual(
      result.clips.flatMap((piece, i) => [i === 0 ? 0 : result.clips[i - 1].sourceOutFrame, piece.sourceOutFrame]),
    );
    expect(result.clips.at(-1)?.sourceOutFrame).toBe(100);
  });

  it('cuts linked picture and sound into pairs, keeps transitions at the ends and mutes changed pieces', () => {
    const picture = clip({ linkGroupId: 'g', transition: { type: 'fade', durationFrames: 10 }, transitionOut: { type: 'fade', durationFrames: 5 } } as Partial<Clip>);
    const sound = clip({ id: 'c1a', trackId: 'a1', linkGroupId: 'g', audio: { volume: 0.8, pan: 0.5 } } as Partial<Clip>);
    const later = clip({ id: 'next', trackId: 'v2', timelineStartFrame: 100, sourceOutFrame: 30 });
    const holdThenSlow = {
      points: [
        { at: 0, speed: 1 },
        { at: 0.5, speed: 1 },
        { at: 1, speed: 0.5 },
      ],
      smooth: false,
    };
    const result = rampClipWithCurve([picture, sound, later], 'c1', holdThenSlow, { slices: 10 });
    expect(result.ok).toBe(true);
    const pictures = result.clips.filter((piece) => piece.trackId === 'v1');
    const sounds = result.clips.filter((piece) => piece.trackId === 'a1');
    expect(pictures.length).toBe(result.segmentCount);
    expect(sounds.map((piece) => piece.linkGroupId)).toEqual(pictures.map((piece) => piece.linkGroupId));
    expect(pictures[1].linkGroupId).toBe('g_ramp1');
    expect(pictures[0].transition).toEqual({ type: 'fade', durationFrames: 10 });
    expect(pictures.slice(1).some((piece) => piece.transition !== undefined)).toBe(false);
    expect(pictures.at(-1)?.transitionOut).toEqual({ type: 'fade', durationFrames: 5 });
    expect(sounds[0].audio).toEqual({ volume: 0.8, pan: 0.5 });
    expect(sounds.at(-1)?.audio).toEqual({ volume: 0, pan: 0.5 });
    const moved = result.clips.find((piece) => piece.id === 'next');
    expect(moved?.timelineStartFrame).toBe(100 + result.deltaFrames);
    expect(result.deltaFrames).toBeGreaterThan(0);
  });

  it('refuses sound trimmed apart from its picture', () => {
    const clips = [clip({ linkGroupId: 'g' } as Partial<Clip>), clip({ id: 'c1a', trackId: 'a1', linkGroupId: 'g', sourceOutFrame: 90 } as Partial<Clip>)];
    expect(rampClipWithCurve(clips, 'c1', slowEnd).reason).toBe('連結的畫面和聲音長度不一樣，先對齊再做速度漸變。');
  });

  it('refuses a shortening that would slide a later clip into one straddling the cut on another track', () => {
    const fast = {
      points: [
        { at: 0, speed: 1 },
        { at: 1, speed: 3 },
      ],
      smooth: false,
    };
    const straddling = clip({ id: 'long', trackId: 'v2', timelineStartFrame: 60, sourceOutFrame: 60 });
    const after = clip({ id: 'after', trackId: 'v2', timelineStartFrame: 120, sourceOutFrame: 20 });
    const result = rampClipWithCurve([clip(), straddling, after], 'c1', fast);
    expect(result.ok).toBe(false);
    expect(result.reason).toBe('變速後片段會和其他軌道上跨過切點的片段重疊，請先移開再做速度漸變。');
    // Without the straddling clip the later one simply moves back.
    const free = rampClipWithCurve([clip(), after], 'c1', fast);
    expect(free.ok).toBe(true);
    expect(free.clips.find((piece) => piece.id === 'after')?.timelineStartFrame).toBe(120 + free.deltaFrames);
  });
});

describe('speed curve', () => {
  it('blends in log space: 0.5 and 2 meet at 1 halfway', () => {
    const curve = normalizeSpeedCurve({
      points: [
        { at: 0, speed: 0.5 },
        { at: 1, speed: 2 },
      ],
      smooth: true,
    });
    expect(speedCurveAt(curve, 0.5)).toBeCloseTo(1, 9);
    expect(speedCurveAt(curve, 0)).toBe(0.5);
  });

  it.each([
    [
      'nothing',
      undefined,
      [
        { at: 0, speed: 1 },
        { at: 1, speed: 1 },
      ],
    ],
    [
      'one point',
      { points: [{ at: 0.4, speed: 9 }] },
      [
        { at: 0, speed: 4 },
        { at: 1, speed: 4 },
      ],
    ],
    [
      'bad and unsorted points',
      {
        points: [
          { at: 0.8, speed: 2 },
          { at: 'x', speed: 1 },
          { at: 0.2, speed: 0.1 },
        ],
      },
      [
        { at: 0, speed: 0.25 },
        { at: 1, speed: 2 },
      ],
    ],
  ])('normalises %s', (_name, input, points) => {
    expect(normalizeSpeedCurve(input).points).toEqual(points);
  });

  it('adds, moves and removes points within their limits', () => {
    const curve = normalizeSpeedCurve(undefined);
    const added = addCurvePoint(curve, 0.5, 2);
    expect(added.index).toBe(1);
    expect(addCurvePoint(added.curve, 0.51).index).toBe(-1);
    expect(moveCurvePoint(added.curve, 1, { at: 0.999 }).points[1].at).toBeCloseTo(0.985, 9);
    expect(moveCurvePoint(added.curve, 0, { at: 0.5, speed: 9 }).points[0]).toEqual({ at: 0, speed: 4 });
    expect(removeCurvePoint(added.curve, 0)).toBe(added.curve);
    expect(removeCurvePoint(added.curve, 1).points).toHaveLength(2);
  });
});
