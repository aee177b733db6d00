import { describe, expect, it } from 'vitest';
import { computeReframeGeometry, reframeOffsetFor } from '../../../../project/ui/model/reframe';
import { buildReframePath, filterShotChanges, simplifyPoints, type ReframeBox, type ReframeSample } from './reframePath';

const wideOnTall = computeReframeGeometry(1920, 1080, 1080, 1920);
const box = (x: number, y: number, w = 0.1, h = 0.3, c = 0.9): ReframeBox => ({ x, y, w, h, c });
const sample = (t: number, extra: Partial<ReframeSample> = {}): ReframeSample => ({ t, people: [], faces: [], salient: [], ...extra });

describe('shot changes', () => {
  it.each([
    ['a list of mixed speeds', [0.2, 1.0, 1.2, 9.9], 10, [1.0]],
    ['unsorted, out of range and not finite', [5, Number.NaN, -1, 10, 2], 10, [2, 5]],
    ['too close to the end', [9.7], 10, []],
  ])('%s', (_name, times, span, want) => {
    expect(filterShotChanges(times, span)).toEqual(want);
  });

  it('cuts the path at a kept change and holds the last key before it', () => {
    // 10 s at 30 fps; the subject sits left before 5 s and right after it.
    const samples = Array.from({ length: 20 }, (_unused, i) => sample(i * 0.5, { people: [box(i < 10 ? 0.15 : 0.75, 0.2)] }));
    const path = buildReframePath({ samples, shotChanges: [0.2, 5.0, 9.95] }, wideOnTall, { fps: 30, durationFrames: 300, detectShotChanges: true });
    expect(path.shotChangeFrames).toEqual([150]);
    const frames = path.keyframes.map((keyframe) => [keyframe.frameOffset, keyframe.easing]);
    expect(frames).toContainEqual([149, 'hold']);
    expect(frames).toContainEqual([150, 'linear']);
    const before = path.keyframes.find((keyframe) => keyframe.frameOffset === 149)!.transform!.xPercent!;
    const after = path.keyframes.find((keyframe) => keyframe.frameOffset === 150)!.transform!.xPercent!;
    // The crop jumps to the new side at once instead of sliding.
    expect(before).toBeGreaterThan(20);
    expect(after).toBeLessThan(-20);
    expect(path.keyframes.every((keyframe) => keyframe.note === 'reframe' && keyframe.id === `reframe_${path.keyframes.indexOf(keyframe)}_${keyframe.frameOffset}`)).toBe(
      true,
    );
  });
});

describe('subject choice', () => {
  it('in auto mode passes over people seen in too few samples and follows faces', () => {
    const samples = Array.from({ length: 30 }, (_unused, i) =>
      sample(i * 0.2, {
        people: i < 2 ? [box(0.05, 0.1, 0.1, 0.5)] : [],
        faces: i % 3 === 0 ? [box(0.8, 0.3, 0.05, 0.08)] : [],
        salient: [box(0.4, 0.4, 0.2, 0.2, 0.5)],
      }),
    );
    const path = buildReframePath({ samples, shotChanges: [] }, wideOnTall, { fps: 30, durationFrames: 180 });
    const facesAt = reframeOffsetFor(wideOnTall, 0.825, 0.34, 'center').xPercent;
    expect(path.initial.xPercent).toBeCloseTo(facesAt, 2);
    // Faces were found in 10 of the 30 samples.
    expect(path.subjectCoverage).toBeCloseTo(10 / 30, 6);
  });

  it('a pick far from every box holds the crop still at the pick', () => {
    const samples = [sample(0, { people: [box(0.1, 0.1)] }), sample(1, { people: [box(0.12, 0.1)] })];
    const pickPoint = { x: 0.8, y: 0.5, timeSeconds: 0.5 };
    const path = buildReframePath({ samples, shotChanges: [] }, wideOnTall, { subject: 'point', pickPoint, fps: 30, durationFrames: 60 });
    expect(path.keyframes).toEqual([]);
    expect(path.initial.xPercent).toBeCloseTo(reframeOffsetFor(wideOnTall, 0.8, 0.5, 'center').xPercent, 2);
  });

  it('a pick on a person follows that person, not the larger one', () => {
    const samples = Array.from({ length: 10 }, (_unused, i) => sample(i * 0.5, { people: [box(0.05 + i * 0.02, 0.2, 0.1, 0.3), box(0.7, 0.1, 0.25, 0.8)] }));
    const path = buildReframePath({ samples, shotChanges: [] }, wideOnTall, {
      subject: 'point',
      pickPoint: { x: 0.1, y: 0.3, timeSeconds: 0 },
      smoothing: 0,
      fps: 30,
      durationFrames: 150,
    });
    expect(path.initial.xPercent).toBeGreaterThan(20);
  });

  it('a subject that stays put gives no keyframes but still the offset', () => {
    const samples = Array.from({ length: 10 }, (_unused, i) => sample(i * 0.5, { people: [box(0.7 + (i % 2) * 0.001, 0.2)] }));
    const path = buildReframePath({ samples, shotChanges: [] }, wideOnTall, { fps: 30, durationFrames: 150 });
    expect(path.keyframes).toEqual([]);
    expect(path.initial.xPercent).toBeLessThan(-20);
  });

  it('no samples, or a source of the canvas shape, gives only the initial offset', () => {
    expect(buildReframePath({ samples: [], shotChanges: [] }, wideOnTall, {}).initial).toEqual(reframeOffsetFor(wideOnTall, 0.5, 0.5, 'center'));
    const same = computeReframeGeometry(1920, 1080, 1920, 1080);
    expect(buildReframePath({ samples: [sample(0, { people: [box(0.1, 0.1)] })], shotChanges: [] }, same, {}).keyframes).toEqual([]);
  });
});

describe('simplification', () => {
  it('keeps the ends and the points a straight line misses by more than the tolerance', () => {
    const points = [0, 1, 2, 3, 4, 5, 6].map((frame) => ({ frame, value: frame === 3 ? 5 : frame * 0.1 }));
    expect(simplifyPoints(points, 0.6).map((point) => point.frame)).toEqual([0, 2, 3, 4, 6]);
    expect(
      simplifyPoints(
        points.map((point) => ({ ...point, value: 1 })),
        0.6,
      ).map((point) => point.frame),
    ).toEqual([0, 6]);
  });
});
