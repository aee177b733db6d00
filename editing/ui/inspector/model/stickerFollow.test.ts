import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeTextTracking } from '../../../../project/ui/model/textTracking.ts';
import { defaultFollowBox, followSuccessLine, followTargets, stickerTrackingValue, storeFollow, trackedValue } from './stickerFollow.ts';

const video = (id: string): Asset => ({ id, type: 'video', name: id, path: `/media/${id}.mp4`, durationFrames: 900 }) as Asset;
const stickerAsset: Asset = { id: 'heart', type: 'image', name: 'heart', path: '/media/heart.png', width: 384, height: 216, objectLibrary: { type: 'sticker' } } as Asset;
const clip = (id: string, trackId: string, assetId: string, start: number, length: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
  ...extra,
});

function project(clips: Clip[]) {
  return {
    fps: 30,
    tracks: ['v4', 'v3', 'v2', 'v1'].map((id) => ({ id, type: 'video' as const, name: id, solo: false })),
    assets: [video('cam'), video('b-roll'), video('top'), stickerAsset, { ...stickerAsset, id: 'star' } as Asset],
    clips,
    styleGuide: { aspectRatio: '16:9' as const, canvasSize: { width: 1920, height: 1080 } },
  };
}

describe('what a sticker may follow', () => {
  const sticker = clip('sticker', 'v3', 'heart', 100, 60);
  const doc = project([
    clip('low', 'v1', 'cam', 0, 300),
    clip('mid', 'v2', 'b-roll', 50, 300),
    clip('high', 'v4', 'top', 90, 300),
    clip('late', 'v1', 'cam', 400, 100),
    clip('other-sticker', 'v2', 'star', 100, 60),
    sticker,
  ]);

  it('offers the nearest track below first, then the tracks above; the suggestion is the lowest track', () => {
    const targets = followTargets(doc, sticker);
    expect(targets.candidates.map((target) => target.id)).toEqual(['mid', 'low', 'high']);
    expect(targets.defaultTarget?.id).toBe('mid');
    expect(targets.suggested?.id).toBe('low');
    expect(targets.all.map((target) => target.id)).toContain('late');
  });

  it('keeps the tracked target as the default, first in the list even when it no longer lies under the sticker', () => {
    const tracked = { ...sticker, textTracking: normalizeTextTracking({ targetClipId: 'late', enabled: true, mode: 'pixel' }) };
    const targets = followTargets(project([...doc.clips.filter((entry) => entry.id !== 'sticker'), tracked]), tracked);
    expect(targets.candidates.map((target) => target.id)).toEqual(['late', 'mid', 'low', 'high']);
  });

  it('has nothing to offer for a sticker before every video', () => {
    const early = clip('sticker', 'v3', 'heart', 0, 20);
    expect(followTargets(project([clip('mid', 'v2', 'b-roll', 50, 300), early]), early).candidates).toEqual([]);
  });
});

const T = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };

describe('the box and the stored value', () => {
  it('starts the box from the sticker’s size and place on the canvas, clamped to 14..36 %', () => {
    const doc = project([]);
    expect(defaultFollowBox(doc, clip('s', 'v3', 'heart', 0, 30, { transform: { ...T, xPercent: 10, yPercent: -45 } }), stickerAsset)).toEqual({
      centerXPercent: 60,
      centerYPercent: 10,
      widthPercent: 20,
      heightPercent: 20,
    });
    expect(defaultFollowBox(doc, clip('s', 'v3', 'heart', 0, 30, { transform: { ...T, scale: 3 } }), stickerAsset)).toMatchObject({
      widthPercent: 36,
      heightPercent: 36,
    });
    expect(defaultFollowBox(doc, clip('s', 'v3', 'heart', 0, 30, { transform: { ...T, scale: 0.25 } }), stickerAsset)).toMatchObject({
      widthPercent: 14,
      heightPercent: 14,
    });
  });

  it('turns a first linked-motion choice into pixel tracking and perspective into position following', () => {
    expect(stickerTrackingValue(undefined, normalizeTextTracking({ targetClipId: 'cam', enabled: true, mode: 'transform' })).mode).toBe('pixel');
    const perspective = stickerTrackingValue(undefined, normalizeTextTracking({ targetClipId: 'cam', enabled: true, mode: 'pixel', followPerspective: true }));
    expect(perspective).toMatchObject({ followPerspective: false, followPosition: true });
  });

  it('stores a first run with full influence and no offsets, position only', () => {
    const before = normalizeTextTracking({ targetClipId: 'cam', influence: 0.4, offsetX: 12, followScale: true });
    const point = { frameOffset: 0, xPercent: 1, yPercent: 2, scale: 1, rotationDegrees: 0, confidence: 1 };
    expect(trackedValue(before, 'cam', normalizeTextTracking({}).region, [point])).toMatchObject({
      enabled: true,
      mode: 'pixel',
      influence: 1,
      offsetX: 0,
      followScale: false,
      points: [point],
    });
  });
});

describe('trimming at the cut a run stopped at', () => {
  const sticker = clip('sticker', 'v3', 'heart', 100, 60);
  const doc = project([clip('low', 'v1', 'cam', 40, 300), sticker]);
  const value = trackedValue(undefined, 'low', normalizeTextTracking({}).region, []);

  it.each([
    [
      'a scene cut ends the sticker there',
      { forward: { frameOffset: 90, reason: 'scene' as const } },
      { timelineStartFrame: 100, timelineDurationFrames: 30, sourceOutFrame: 30 },
      '換鏡頭了，貼紙已在 00:00:04:10 結束。',
    ],
    [
      'a timeline edit point',
      { forward: { frameOffset: 100, reason: 'edit' as const } },
      { timelineDurationFrames: 40, sourceOutFrame: 40 },
      '跨過剪接點，貼紙已在 00:00:04:20 結束。',
    ],
    [
      'a backward cut moves its start',
      { backward: { frameOffset: 70, reason: 'scene' as const } },
      { timelineStartFrame: 110, timelineDurationFrames: 50, sourceOutFrame: 50 },
      '換鏡頭了，貼紙已開頭移到 00:00:03:20。',
    ],
  ])('%s', (_name, cuts, timing, notice) => {
    const stored = storeFollow(doc, sticker, value, cuts, true);
    expect(stored.clip).toMatchObject(timing);
    expect(stored.notice).toBe(notice);
  });

  it('leaves the sticker whole for a cut outside it and keeps its source out above its in', () => {
    expect(storeFollow(doc, sticker, value, { forward: { frameOffset: 200, reason: 'scene' } }, true)).toEqual({ clip: { ...sticker, textTracking: value } });
    const short = clip('sticker', 'v3', 'heart', 100, 60, { sourceInFrame: 50, sourceOutFrame: 52, timelineDurationFrames: 60 });
    expect(storeFollow(doc, short, value, { forward: { frameOffset: 61, reason: 'scene' } }, true).clip.sourceOutFrame).toBe(51);
  });

  it('from the detailed panel, a cut with tracked points beyond it trims nothing', () => {
    const tracked = { ...value, points: [{ frameOffset: 95, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }] };
    expect(storeFollow(doc, sticker, tracked, { forward: { frameOffset: 90, reason: 'scene' } }, false).notice).toBeUndefined();
  });
});

describe('the success line', () => {
  it.each([
    [{ cancelled: false, averageConfidencePercent: 59 }, '追蹤完成。可信度 59%。可信度偏低：可以把框貼緊一點再追一次。'],
    [{ cancelled: false, averageConfidencePercent: 60, warning: '畫面太暗' }, '追蹤完成。可信度 60%。（畫面太暗）'],
    [{ cancelled: true, averageConfidencePercent: 80 }, '已停止，保留追到的部分。可信度 80%。'],
  ])('%j', (result, want) => {
    expect(followSuccessLine(result)).toBe(want);
  });
});
