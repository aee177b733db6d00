import { describe, expect, it } from 'vitest';
import type { Clip } from './clip';
import type { MotionKeyframe } from './clipTransform';
import { normalizeProjectDocument } from './document';
import { applyReframe, changeProjectAspect, clearReframe, computeReframeGeometry, needsReframe, reframeOffsetFor, type ReframePath } from './reframe';

const clip = (extra: Partial<Clip> = {}): Clip =>
  ({ id: 'clip_a', assetId: 'asset_wide', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: 'a', source: 'user', ...extra }) as Clip;

describe('reframe geometry', () => {
  it('fits a wide source into a tall canvas and says which way the crop moves', () => {
    const g = computeReframeGeometry(1920, 1080, 1080, 1920);
    expect(g.fillScale).toBeCloseTo(3.1605, 4);
    expect(g.visibleWidth).toBeCloseTo(0.3164, 4);
    expect(g.axis).toBe('x');
    expect(computeReframeGeometry(1080, 1920, 1920, 1080).axis).toBe('y');
    expect(computeReframeGeometry(1920, 1080, 1920, 1080).axis).toBe('none');
  });

  it.each([
    [1920, 1080, 1920, 1080, false],
    [1920, 1080, 1080, 1920, true],
    [0, 1080, 1080, 1920, false],
    [undefined, 1080, 1080, 1920, false],
  ])('needs reframing: %s×%s on %s×%s → %s', (sw, sh, cw, ch, want) => {
    expect(needsReframe(sw, sh, cw, ch)).toBe(want);
  });

  it('places the subject by the composition and never past ±150', () => {
    const g = computeReframeGeometry(1920, 1080, 1080, 1920);
    // Left composition: the subject lands one third across the canvas.
    const left = reframeOffsetFor(g, 0.5, 0.5, 'left');
    const shown = 0.5 - (left.xPercent / 100) * (g.canvasWidth / g.displayWidth);
    const subjectOnCanvas = (0.5 - (shown - g.visibleWidth / 2)) / g.visibleWidth;
    expect(subjectOnCanvas).toBeCloseTo(1 / 3, 6);
    expect(reframeOffsetFor(g, 0.5, 0.5, 'center')).toEqual({ xPercent: -0, yPercent: 0 });
    const wide = computeReframeGeometry(8000, 500, 1080, 1920);
    expect(Math.abs(reframeOffsetFor(wide, 0, 0.5, 'center').xPercent)).toBeLessThanOrEqual(150);
    // A tall source on a wide canvas: 45 % of the height, whatever the composition.
    const tall = computeReframeGeometry(1080, 1920, 1920, 1080);
    expect(reframeOffsetFor(tall, 0.5, 0.3, 'left')).toEqual(reframeOffsetFor(tall, 0.5, 0.3, 'right'));
  });
});

const path = (keyframes: readonly [number, number, 'hold' | 'linear'][], shotChangeFrames: number[] = []): ReframePath => ({
  geometry: computeReframeGeometry(1920, 1080, 1080, 1920),
  keyframes: keyframes.map(([frame, value, easing], index) => ({
    id: `reframe_${index}_${frame}`,
    frameOffset: frame,
    easing,
    transform: { xPercent: value },
    note: 'reframe',
  })),
  initial: { xPercent: keyframes[0]?.[1] ?? 0, yPercent: 0 },
  shotChangeFrames,
  subjectCoverage: 1,
});

describe('applying a reframe', () => {
  const geometry = computeReframeGeometry(1920, 1080, 1080, 1920);
  const now = () => new Date('2026-01-02T03:04:05Z');

  it('keeps hand corrections of a follow reframe and drops generated keys near them', () => {
    const hand: MotionKeyframe = { id: 'keyframe_hand', frameOffset: 40, easing: 'linear', transform: { xPercent: 12, opacity: 0.5 } };
    const before = clip({ reframe: { mode: 'follow' }, motion: [hand] });
    const frames = [0, 27, 28, 35, 52, 53, 60, 90];
    const built = path(
      frames.map((frame) => [frame, frame / 10, frame === 35 ? 'hold' : 'linear']),
      [52],
    );
    const after = applyReframe(before, { settings: { mode: 'follow', subject: 'auto' }, geometry, path: built }, now);
    const placed = after.motion!.filter((keyframe) => keyframe.transform?.xPercent !== undefined);
    expect(placed.map((keyframe) => [keyframe.frameOffset, keyframe.note])).toEqual([
      [0, 'reframe'],
      [27, 'reframe'],
      [35, 'reframe'],
      [40, '手動修正'],
      [52, 'reframe'],
      [53, 'reframe'],
      [60, 'reframe'],
      [90, 'reframe'],
    ]);
    // The hand key's opacity stays on its own stripped copy.
    expect(after.motion!.find((keyframe) => keyframe.transform?.opacity === 0.5)?.transform).toEqual({ opacity: 0.5 });
    expect(after.transform).toMatchObject({ scale: 3.1605, xPercent: 0, yPercent: 0 });
    expect(after.reframe).toMatchObject({
      mode: 'follow',
      canvasWidth: 1080,
      canvasHeight: 1920,
      analyzedAt: '2026-01-02T03:04:05.000Z',
      shotChangeCount: 1,
      keyframeCount: 8,
    });
  });

  it('blur keeps the full picture, fill zooms, and clearing restores the centred picture', () => {
    const moved = clip({
      transform: { scale: 2, xPercent: 30, yPercent: 0, rotation: 5, opacity: 1 },
      motion: [{ id: 'k', frameOffset: 3, easing: 'linear', transform: { xPercent: 9 }, note: 'reframe' }],
    });
    const blurred = applyReframe(moved, { settings: { mode: 'blur' }, geometry });
    expect(blurred.transform).toMatchObject({ scale: 1, xPercent: 0, rotation: 5 });
    expect(blurred.motion).toBeUndefined();
    const filled = applyReframe(moved, { settings: { mode: 'follow' }, geometry });
    expect(filled.reframe).toEqual({ mode: 'follow', canvasWidth: 1080, canvasHeight: 1920 });
    expect(filled.transform!.scale).toBe(3.1605);
    const cleared = clearReframe(filled);
    expect(cleared.reframe).toBeUndefined();
    expect(cleared.transform).toMatchObject({ scale: 1, xPercent: 0, yPercent: 0, rotation: 5 });
    expect(clearReframe(moved)).toBe(moved);
  });
});

describe('changing the project aspect', () => {
  const project = () =>
    normalizeProjectDocument({
      id: 'project_1',
      name: 'p',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks: [
        { id: 'v1', type: 'video' },
        { id: 'v2', type: 'video' },
      ],
      assets: [{ id: 'asset_wide', type: 'video', name: 'w', path: '/m/w.mp4', durationFrames: 600, fps: 30, width: 1920, height: 1080 }],
      clips: [
        {
          id: 'clip_title',
          assetId: 'asset_wide',
          trackId: 'v2',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 30,
          text: '標題',
          textStyle: { fontSize: 64 },
        },
        {
          id: 'clip_done',
          assetId: 'asset_wide',
          trackId: 'v1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 30,
          reframe: { mode: 'follow', canvasWidth: 1080, canvasHeight: 1920 },
        },
        { id: 'clip_new', assetId: 'asset_wide', trackId: 'v1', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 30 },
      ],
    });

  it('scales titles, keeps clips already reframed for the canvas and fills the rest', () => {
    const before = project();
    const tall = changeProjectAspect(before, '9:16');
    const byId = (id: string) => tall.clips.find((entry) => entry.id === id)!;
    expect(byId('clip_title').textStyle?.fontSize).toBe(72);
    expect(byId('clip_done')).toBe(before.clips.find((entry) => entry.id === 'clip_done'));
    expect(byId('clip_new').reframe).toMatchObject({ mode: 'fill' });
    // Back to the source's own shape, the reframes go.
    const back = changeProjectAspect(tall, '16:9');
    expect(back.clips.find((entry) => entry.id === 'clip_new')!.reframe).toBeUndefined();
    expect(back.clips.find((entry) => entry.id === 'clip_new')!.transform!.scale).toBe(1);
  });
});
