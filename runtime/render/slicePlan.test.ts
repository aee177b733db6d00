import { describe, expect, it } from 'vitest';
import type { NativePreviewPlan } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import type { PlanSegment } from '../../preview/ui/plan/planValues.ts';
import { sliceGainPoints, slicePlan } from './slicePlan.ts';

const segment = (fields: Partial<PlanSegment>): PlanSegment => ({ clipId: 'c', path: '/m.mp4', sourceStart: 0, duration: 1, timelineStart: 0, speed: 1, ...fields });

function planOf(segments: readonly PlanSegment[], fields: Partial<NativePreviewPlan> = {}): NativePreviewPlan {
  return {
    duration: 4,
    fps: 30,
    renderWidth: 320,
    renderHeight: 180,
    mediaKey: '',
    lanes: [{ trackId: 'v1', segments }],
    instructions: [{ start: 0, end: 4, layers: [[0, 0]] }],
    transitions: [],
    audio: [],
    ...fields,
  };
}

describe('slicePlan', () => {
  it.each([
    {
      name: 'inside the range moves to the range start',
      seg: { sourceStart: 5, duration: 1, timelineStart: 2 },
      range: [1, 4],
      want: { sourceStart: 5, duration: 1, timelineStart: 1 },
    },
    {
      name: 'across the start loses its head',
      seg: { sourceStart: 5, duration: 2, timelineStart: 0.5 },
      range: [1, 4],
      want: { sourceStart: 5.5, duration: 1.5, timelineStart: 0 },
    },
    {
      name: 'across the end loses its tail',
      seg: { sourceStart: 0, duration: 3, timelineStart: 2 },
      range: [0, 4],
      want: { sourceStart: 0, duration: 2, timelineStart: 2 },
    },
    {
      name: 'at double speed cuts twice the source',
      seg: { sourceStart: 0, duration: 4, timelineStart: 1, speed: 2 },
      range: [2, 10],
      want: { sourceStart: 2, duration: 2, timelineStart: 0, speed: 2 },
    },
    {
      name: 'before the range keeps its place without media',
      seg: { sourceStart: 3, duration: 1, timelineStart: 0 },
      range: [2, 4],
      want: { duration: 0, timelineStart: 0 },
    },
    { name: 'after the range likewise', seg: { sourceStart: 3, duration: 1, timelineStart: 3 }, range: [0, 3], want: { duration: 0, timelineStart: 0 } },
  ])('a segment $name', ({ seg, range, want }) => {
    const sliced = slicePlan(planOf([segment(seg)]), range[0], range[1]);
    const got = sliced.lanes[0].segments[0];
    for (const [key, value] of Object.entries(want)) expect(got[key as keyof PlanSegment], key).toBeCloseTo(value as number, 9);
    expect(sliced.duration).toBeCloseTo(range[1] - range[0], 9);
  });

  it('moves per-frame transform rows and transitions by the range start frame', () => {
    const rows = Array.from({ length: 91 }, (_, frame) => [1, frame, 0, 0, 1]);
    const plan = planOf(
      [
        segment({ duration: 3, transformStartFrame: 0, transforms: rows }),
        segment({ duration: 1, timelineStart: 3, transformStartFrame: 90, transforms: [[0.5, 0, 0, 0, 1]] }),
      ],
      {
        transitions: [{ from: [0, 0], to: [0, 1], plugin: 'dissolve', params: {}, easing: 'linear', startFrame: 80, frames: 20, freezeFrames: 0 }],
      },
    );
    const sliced = slicePlan(plan, 1, 2);
    const first = sliced.lanes[0].segments[0];
    expect(first.transformStartFrame).toBe(0);
    expect(first.transforms?.[0]).toEqual([1, 30, 0, 0, 1]);
    expect(first.transforms).toHaveLength(31);
    expect(sliced.lanes[0].segments[1]).toMatchObject({ duration: 0, transforms: [[0.5, 0, 0, 0, 1]] });
    expect(sliced.transitions[0].startFrame).toBe(50);
  });

  it('keeps the instructions that meet the range, cut to it, the last one running to its end', () => {
    const plan = planOf([segment({ duration: 4 })], {
      instructions: [
        { start: 0, end: 1, layers: [[0, 0]] },
        { start: 1, end: 2, layers: [] },
        { start: 2, end: 3.5, layers: [[0, 0]] },
      ],
    });
    expect(slicePlan(plan, 1.5, 4).instructions.map(({ start, end, layers }) => [start, end, layers.length])).toEqual([
      [0, 0.5, 0],
      [0.5, 2.5, 1],
    ]);
  });

  it('drops sound outside the range and cuts gain curves at its ends', () => {
    const plan = planOf([], {
      audio: [
        {
          clipId: 'a',
          path: '/a.wav',
          sourceStart: 0,
          duration: 1,
          timelineStart: 0,
          speed: 1,
          lane: 0,
          volumePoints: [
            [0, 1],
            [1, 1],
          ],
        },
        {
          clipId: 'b',
          path: '/b.wav',
          sourceStart: 0,
          duration: 2,
          timelineStart: 1,
          speed: 1,
          lane: 0,
          volumePoints: [
            [1, 0],
            [3, 1],
          ],
        },
      ],
    });
    const sliced = slicePlan(plan, 2, 4);
    expect(sliced.audio).toHaveLength(1);
    expect(sliced.audio[0]).toMatchObject({ clipId: 'b', sourceStart: 1, duration: 1, timelineStart: 0 });
    expect(sliced.audio[0].volumePoints).toEqual([
      [0, 0.5],
      [1, 1],
    ]);
  });

  it.each([
    { points: [], range: [0, 1], want: [] },
    {
      points: [
        [0, 1],
        [2, 0],
        [4, 0],
      ],
      range: [1, 3],
      want: [
        [0, 0.5],
        [1, 0],
        [2, 0],
      ],
    },
    {
      points: [[5, 2]],
      range: [0, 1],
      want: [
        [0, 2],
        [1, 2],
      ],
    },
  ])('gain curve $points over $range', ({ points, range, want }) => {
    expect(sliceGainPoints(points as [number, number][], range[0], range[1])).toEqual(want);
  });
});
