import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from '../../model/document';
import { computeReframeGeometry } from '../../model/reframe';
import { buildHighlightProject, changeProjectAspect, highlightRangesFromMarkers, otherAspectPresets, totalRangeFrames } from './index';

function project(extra: Record<string, unknown> = {}): ProjectDocument {
  return normalizeProjectDocument({
    id: 'project_1',
    name: 'Demo',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 }, presetId: 'youtube-fhd-x' },
    tracks: [
      { id: 'v1', type: 'video' },
      { id: 'v2', type: 'video' },
      { id: 'a1', type: 'audio' },
    ],
    assets: [
      { id: 'asset_wide', type: 'video', name: 'wide', path: '/m/wide.mp4', durationFrames: 600, fps: 30, width: 1920, height: 1080 },
      { id: 'asset_tall', type: 'video', name: 'tall', path: '/m/tall.mp4', durationFrames: 600, fps: 30, width: 1080, height: 1920 },
      { id: 'asset_sound', type: 'audio', name: 'sound', path: '/m/a.wav', durationFrames: 600, fps: 30 },
    ],
    clips: [
      {
        id: 'clip_wide',
        assetId: 'asset_wide',
        trackId: 'v1',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 100,
        transform: { scale: 1.2, xPercent: 20, yPercent: -5, rotation: 10, opacity: 0.8 },
      },
      { id: 'clip_tall', assetId: 'asset_tall', trackId: 'v2', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 100 },
      {
        id: 'clip_title',
        assetId: 'asset_wide',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 50,
        text: '標題',
        transform: { scale: 1, xPercent: 30, yPercent: 0, rotation: 0, opacity: 1 },
      },
      { id: 'clip_sound', assetId: 'asset_sound', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300 },
    ],
    ...extra,
  });
}

const byId = (doc: ProjectDocument, id: string) => doc.clips.find((clip) => clip.id === id)!;

describe('export aspects', () => {
  it('offers every aspect but the project one as an extra size', () => {
    expect(otherAspectPresets(project()).map((aspect) => aspect.id)).toEqual(['9:16', '1:1']);
    expect(otherAspectPresets({ styleGuide: { ...project().styleGuide, aspectRatio: '4:5' } }).map((aspect) => aspect.id)).toEqual(['16:9', '9:16', '1:1']);
  });

  it.each([
    ['wide picture on a tall canvas', { width: 1920, height: 1080 }, { width: 1080, height: 1920 }, (16 / 9) ** 2],
    ['wide picture on a square canvas', { width: 1920, height: 1080 }, { width: 1080, height: 1080 }, 16 / 9],
    ['same shape', { width: 1280, height: 720 }, { width: 1920, height: 1080 }, 1],
  ])('fill scale: %s', (_name, picture, canvas, want) => {
    expect(computeReframeGeometry(picture.width, picture.height, canvas.width, canvas.height).fillScale).toBeCloseTo(want, 6);
  });

  it('refits picture clips to fill a 9:16 canvas, centred, and leaves titles, sound and the original alone', () => {
    const original = project();
    const tall = changeProjectAspect(original, '9:16');
    expect(tall.styleGuide.aspectRatio).toBe('9:16');
    expect(tall.styleGuide.canvasSize).toEqual({ width: 1080, height: 1920 });
    expect(tall.styleGuide.presetId).toBeUndefined();
    const wide = byId(tall, 'clip_wide').transform!;
    // The fill scale is stored to four decimals.
    expect(wide.scale).toBe(3.1605);
    expect(byId(tall, 'clip_wide').reframe).toEqual({ mode: 'fill', canvasWidth: 1080, canvasHeight: 1920 });
    expect([wide.xPercent, wide.yPercent, wide.rotation, wide.opacity]).toEqual([0, 0, 10, 0.8]);
    // A portrait picture already fills a portrait canvas.
    expect(byId(tall, 'clip_tall')).toBe(byId(original, 'clip_tall'));
    expect(byId(tall, 'clip_title')).toBe(byId(original, 'clip_title'));
    expect(byId(tall, 'clip_sound')).toBe(byId(original, 'clip_sound'));
    expect(original.styleGuide.aspectRatio).toBe('16:9');
    expect(byId(original, 'clip_wide').transform!.xPercent).toBe(20);
  });

  it('takes the first row for an unknown id and leaves a picture of unknown size as it is', () => {
    const square = normalizeProjectDocument({
      ...project(),
      styleGuide: { aspectRatio: '1:1', canvasSize: { width: 1080, height: 1080 } },
      assets: [{ id: 'asset_x', type: 'image', name: 'x', path: '/m/x.png', durationFrames: 150, fps: 30 }],
      clips: [{ id: 'clip_x', assetId: 'asset_x', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 150 }],
    });
    const reformatted = changeProjectAspect(square, 'nonsense');
    expect(reformatted.styleGuide.aspectRatio).toBe('16:9');
    expect(reformatted.styleGuide.canvasSize).toEqual({ width: 1920, height: 1080 });
    expect(byId(reformatted, 'clip_x')).toBe(byId(square, 'clip_x'));
  });

  it('drops placement from motion keyframes so the fill holds, keeping their other values', () => {
    const keyed = project({
      clips: [
        {
          id: 'clip_k',
          assetId: 'asset_wide',
          trackId: 'v1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 100,
          motion: [
            { id: 'keyframe_1', frameOffset: 0, easing: 'linear', transform: { xPercent: -40, opacity: 0 } },
            { id: 'keyframe_2', frameOffset: 30, easing: 'linear', transform: { scale: 2 } },
          ],
        },
      ],
    });
    const motion = byId(changeProjectAspect(keyed, '1:1'), 'clip_k').motion!;
    expect(motion[0].transform).toEqual({ opacity: 0 });
    // A keyframe that held only placement has nothing left and goes.
    expect(motion).toHaveLength(1);
  });
});

const marker = (frame: number, label: string, color = 'green') => ({ id: `marker_${frame}`, frame, label, color, source: 'user', createdAt: '' });

describe('highlights', () => {
  it.each([
    ['one pair', [marker(10, '精華開始'), marker(40, '精華結束')], [[10, 40]]],
    [
      'unsorted pairs with short labels',
      [marker(200, '結束'), marker(100, '開始'), marker(40, '精華結束'), marker(10, '精華開始')],
      [
        [10, 40],
        [100, 200],
      ],
    ],
    ['end before any start is ignored', [marker(5, '結束'), marker(10, '開始'), marker(20, '結束')], [[10, 20]]],
    ['non-green markers are ignored', [marker(10, '開始', 'red'), marker(12, '開始'), marker(30, '結束', 'yellow'), marker(31, '結束')], [[12, 31]]],
    ['an end on the start frame closes nothing and uses up the opener', [marker(10, '開始'), marker(10, '結束'), marker(20, '結束')], []],
    ['a start without an end', [marker(10, '開始')], []],
    ['an end before the start is passed over', [marker(100, '精華開始'), marker(50, '結束'), marker(300, '精華結束')], [[100, 300]]],
    ['a later start replaces an open one', [marker(10, '開始'), marker(20, '開始'), marker(30, '結束')], [[20, 30]]],
    ['a label with both words opens', [marker(10, '開始'), marker(20, '結束再開始'), marker(40, '結束')], [[20, 40]]],
    ['records that are not markers', [null, { frame: 'x' }, marker(1, '開始'), marker(2, '結束')], [[1, 2]]],
  ])('ranges: %s', (_name, markers, want) => {
    expect(highlightRangesFromMarkers(markers).map((range) => [range.startFrame, range.endFrame])).toEqual(want);
  });

  it('keeps only the ranges on every track, drops the markers and turns the project to 9:16', () => {
    const source = project({
      markers: [marker(20, '精華開始'), marker(50, '精華結束'), marker(120, '開始'), marker(150, '結束')],
    });
    const ranges = highlightRangesFromMarkers(source.markers);
    expect(totalRangeFrames(ranges)).toBe(60);
    const short = buildHighlightProject(source, ranges);
    expect(short.markers).toEqual([]);
    expect(short.styleGuide.aspectRatio).toBe('9:16');
    // 30 frames from 20..50 and 30 frames from 120..150, butted together from frame 0.
    const spans = short.clips.map((clip) => [clip.trackId, clip.timelineStartFrame, clip.timelineStartFrame + (clip.sourceOutFrame - clip.sourceInFrame)]);
    expect(spans).toEqual(
      expect.arrayContaining([
        ['v1', 0, 30],
        ['v2', 30, 60],
        ['v2', 0, 30],
        ['a1', 0, 30],
        ['a1', 30, 60],
      ]),
    );
    expect(short.clips).toHaveLength(5);
    expect(Math.max(...spans.map((span) => span[2] as number))).toBe(60);
  });

  it('keeps the canvas when the project is already vertical', () => {
    const vertical = project({ styleGuide: { aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } }, markers: [marker(0, '開始'), marker(300, '結束')] });
    const short = buildHighlightProject(vertical, highlightRangesFromMarkers(vertical.markers));
    expect(short.clips).toBe(vertical.clips);
    expect(short.styleGuide).toBe(vertical.styleGuide);
    expect(short.markers).toEqual([]);
  });
});
