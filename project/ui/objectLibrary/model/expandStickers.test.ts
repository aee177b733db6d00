import { describe, expect, it } from 'vitest';
import { transformAtOffset } from '../../model/keyframes.ts';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import type { ClipTransform } from '../../model/clipTransform.ts';
import { normalizeTextTracking } from '../../model/textTracking.ts';
import { trackedClipTransformAt } from '../../tracking/model/followedTransform.ts';
import type { CardSticker } from './cardStickers.ts';
import { simplifyCurve } from './curve.ts';
import { bakeFollowedStickers, expandTextCardStickers, STICKER_TOLERANCES, type TitleStateResolvers } from './expandStickers.ts';
import { starStickerAsset } from './stickerFixtures.ts';
import { stickerPlacement } from './stickerPlacement.ts';

const sticker = (id: string, extra: Partial<CardSticker> = {}): CardSticker => ({
  id,
  objectKey: `obj_${id}`,
  name: `Sticker ${id}`,
  path: `/library/${id}.png`,
  mediaType: 'image',
  width: 300,
  height: 300,
  loop: false,
  xPercent: 4,
  yPercent: -10,
  scale: 0.4,
  rotation: 0,
  opacity: 1,
  ...extra,
});

const TITLE_FRAMES = 48;
const title = (stickers: readonly CardSticker[]): Clip => ({
  id: 'title',
  assetId: 'text',
  trackId: 'v2',
  timelineStartFrame: 12,
  sourceInFrame: 0,
  sourceOutFrame: TITLE_FRAMES,
  label: '標題',
  text: '標題',
  source: 'user',
  textCardStickers: stickers,
});
const background: Clip = { id: 'bg', assetId: 'video', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'bg', source: 'user' };

const document = (clips: readonly Clip[]) => ({
  fps: 24,
  styleGuide: { aspectRatio: '16:9' },
  assets: [{ id: 'video', type: 'video', name: 'bg', path: '/m/bg.mp4', fps: 24, durationFrames: 90 }] as readonly Asset[],
  clips,
  name: 'kept',
});

/** A title that swings left and right, grows, turns with its motion and fades in. */
const moving: TitleStateResolvers = {
  transformAt: (_clip, frame) => ({ scale: 1, xPercent: 10 * Math.sin((frame - 12) / 6), yPercent: 0, rotation: 0, opacity: Math.min(1, (frame - 12) / 10) }),
  textStyleAt: () => ({ fontSize: 100, xPercent: 50, yPercent: 80 }),
  motionAt: (_clip, frame) => {
    const angle = ((frame - 12) * Math.PI) / 180;
    const scale = 1 + (frame - 12) / 100;
    return { a: scale * Math.cos(angle), b: scale * Math.sin(angle), opacity: 1 };
  },
};
const still: TitleStateResolvers = {
  transformAt: () => ({ scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 }),
  textStyleAt: () => ({ fontSize: 100 }),
  motionAt: () => ({ a: 1, b: 0, opacity: 1 }),
};

const evaluate = (clip: Clip, frame: number): ClipTransform => transformAtOffset(clip, frame - clip.timelineStartFrame);

describe('expandTextCardStickers', () => {
  const linked = sticker('b', { positionLink: { target: 'text', anchor: 'center' } });
  const unlinked = sticker('a');
  const expanded = expandTextCardStickers(document([background, title([unlinked, linked])]), moving);

  it('puts unlinked stickers before the title and linked ones after it, and drops the sticker key', () => {
    expect(expanded.clips.map((clip) => clip.id)).toEqual(['bg', 'title__sticker_a', 'title', 'title__sticker_b']);
    expect(expanded.clips.some((clip) => 'textCardStickers' in clip)).toBe(false);
    expect(expanded.name).toBe('kept');
    expect(expanded.assets.map((asset) => asset.id)).toEqual(['video', 'cardsticker:a', 'cardsticker:b']);
    expect(expanded.assets[1]).toMatchObject({ type: 'image', path: '/library/a.png', sourcePath: '/library/a.png', storage: 'referenced', fps: 24, durationFrames: 72 });
    expect(expanded.assets[1].objectLibrary).toEqual({ key: 'obj_a', version: 1, type: 'sticker' });
    expect(expanded.clips[1]).toMatchObject({
      trackId: 'v2',
      timelineStartFrame: 12,
      sourceInFrame: 0,
      sourceOutFrame: TITLE_FRAMES,
      timelineDurationFrames: TITLE_FRAMES,
      label: 'Sticker a',
      source: 'user',
    });
  });

  it.each([
    ['unlinked', 'title__sticker_a', unlinked],
    ['linked', 'title__sticker_b', linked],
  ])('traces the %s sticker within the tolerances with linear keyframes', (_name, clipId, source) => {
    const clip = expanded.clips.find((entry) => entry.id === clipId)!;
    expect(clip.motion?.length).toBeGreaterThan(2);
    for (const keyframe of clip.motion ?? []) {
      expect(keyframe.id).toBe(`card_sticker_${source.id}_${keyframe.frameOffset}`);
      expect(keyframe.easing).toBe('linear');
    }
    for (let offset = 0; offset < TITLE_FRAMES; offset += 1) {
      const frame = 12 + offset;
      const want = stickerPlacement(source, moving.textStyleAt(clip, frame), moving.transformAt(clip, frame), {
        canvas: { width: 3840, height: 2160 },
        motion: moving.motionAt(clip, frame),
        text: '標題',
      });
      const got = evaluate(clip, frame);
      for (const key of ['xPercent', 'yPercent', 'scale', 'rotation', 'opacity'] as const) {
        expect(Math.abs(got[key] - want[key])).toBeLessThanOrEqual(STICKER_TOLERANCES[key] + 1e-3);
      }
    }
  });

  it('places a sticker linked to the frame of a title without text by its label, as the title shows it', () => {
    const linkedToEnd = sticker('c', { positionLink: { target: 'frame', anchor: 'tr' } });
    const { text: _text, ...labelOnly } = title([linkedToEnd]);
    const byLabel = expandTextCardStickers(document([labelOnly as Clip]), still).clips.find((clip) => clip.id === 'title__sticker_c')!;
    const byText = expandTextCardStickers(document([title([linkedToEnd])]), still).clips.find((clip) => clip.id === 'title__sticker_c')!;
    expect(byLabel.transform).toEqual(byText.transform);
    const { text: _none, label: _label, ...bare } = title([linkedToEnd]);
    const empty = expandTextCardStickers(document([bare as Clip]), still).clips.find((clip) => clip.id === 'title__sticker_c')!;
    expect(empty.transform).not.toEqual(byText.transform);
  });

  it('keys no property that stays constant: an unlinked sticker on a still title gets no keyframes', () => {
    const result = expandTextCardStickers(document([title([unlinked])]), still);
    const clip = result.clips[0];
    expect(clip.motion).toBeUndefined();
    expect(clip.transform).toEqual({ scale: 0.4, xPercent: 4, yPercent: -10, rotation: 0, opacity: 1 });
    // Only the linked sticker scales with the title's motion; the unlinked one keeps its scale.
    expect(expanded.clips[1].motion?.some((keyframe) => keyframe.transform?.scale !== undefined)).toBe(false);
    expect(expanded.clips[3].motion?.some((keyframe) => keyframe.transform?.scale !== undefined)).toBe(true);
  });

  it('removes the key of a clip whose stickers are all hidden and adds no clips', () => {
    const result = expandTextCardStickers(document([title([sticker('a', { hidden: true })])]), still);
    expect(result.clips).toEqual([{ ...title([]), textCardStickers: undefined }].map(({ textCardStickers: _s, ...rest }) => rest));
    expect(result.assets.map((asset) => asset.id)).toEqual(['video']);
  });

  it('returns the same document when no clip carries card stickers', () => {
    const plain = document([background]);
    expect(expandTextCardStickers(plain, moving)).toBe(plain);
  });

  it('stretches a looping movie shorter than the title and loops its clip', () => {
    const movie = sticker('m', { mediaType: 'video', loop: true, durationSeconds: 0.5, path: '/library/m.mov' });
    const result = expandTextCardStickers(document([title([movie])]), still);
    expect(result.assets.find((asset) => asset.id === 'cardsticker:m')).toMatchObject({ type: 'video', durationFrames: TITLE_FRAMES, durationSeconds: 2 });
    expect(result.clips[0].loopMedia).toBe(true);
  });
});

describe('bakeFollowedStickers', () => {
  const target: Clip = {
    ...background,
    motion: [
      { id: 't0', frameOffset: 0, easing: 'ease_in_out', transform: { xPercent: 0, rotation: 0, scale: 1 } },
      { id: 't1', frameOffset: 40, easing: 'linear', transform: { xPercent: 30, rotation: 45, scale: 2 } },
    ],
  };
  const follower: Clip = {
    id: 'follow',
    assetId: starStickerAsset.id,
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 'Star',
    source: 'user',
    transform: { scale: 0.5, xPercent: 1, yPercent: 2, rotation: 0, opacity: 0.6, stretchX: 2 },
    motion: [
      { id: 'k1', frameOffset: 0, easing: 'linear', transform: { xPercent: 1, opacity: 0.6 } },
      { id: 'k2', frameOffset: 30, easing: 'linear', transform: { yPercent: 5 } },
    ],
    textTracking: normalizeTextTracking({ targetClipId: 'bg', enabled: true, followScale: true, followRotation: true, influence: 0.5 }),
  };
  const doc = {
    fps: 30,
    assets: [starStickerAsset, { id: 'video', type: 'video', name: 'bg', path: '/m/bg.mp4', fps: 30, durationFrames: 90 }] as readonly Asset[],
    clips: [target, follower],
  };

  it('turns the followed transform into keyframes and drops the tracking', () => {
    const baked = bakeFollowedStickers(doc, evaluate);
    const clip = baked.clips[1];
    expect(clip.textTracking).toBeUndefined();
    expect(clip.transform).toMatchObject({ opacity: 0.6, stretchX: 2 });
    // The hand keyframe at 0 keeps its opacity; the one that only moved y is gone.
    expect(clip.motion?.find((keyframe) => keyframe.id === 'k1')?.transform).toEqual({ opacity: 0.6 });
    expect(clip.motion?.some((keyframe) => keyframe.id === 'k2')).toBe(false);
    const bakedKeys = clip.motion?.filter((keyframe) => keyframe.id.startsWith('tracking_bake_')) ?? [];
    expect(bakedKeys.length).toBeGreaterThan(2);
    for (const keyframe of bakedKeys) expect(keyframe.id).toBe(`tracking_bake_${keyframe.frameOffset}`);
    for (let frame = 0; frame < 60; frame += 1) {
      const want = trackedClipTransformAt(follower, doc, frame, evaluate);
      const got = evaluate(clip, frame);
      for (const key of ['xPercent', 'yPercent', 'scale', 'rotation'] as const)
        expect(Math.abs(got[key] - want[key])).toBeLessThanOrEqual(STICKER_TOLERANCES[key] + 1e-3);
    }
  });

  it('leaves documents without followed stickers alone', () => {
    const untracked = { ...doc, clips: [target, { ...follower, textTracking: normalizeTextTracking({ targetClipId: 'bg', enabled: false }) }] };
    expect(bakeFollowedStickers(untracked, evaluate)).toBe(untracked);
  });
});

describe('simplifyCurve', () => {
  const samples = (values: readonly number[]) => values.map((value, frame) => ({ frame, value }));
  it.each([
    ['a straight line keeps its ends', [0, 1, 2, 3, 4], 0.01, [0, 4]],
    ['a peak above the tolerance is kept', [0, 2.5, 5, 2.5, 0], 0.1, [0, 2, 4]],
    ['a bump within the tolerance is dropped', [0, 0.04, 0, 0.03, 0], 0.05, [0, 4]],
    ['two samples stay whole', [3, 3], 1, [0, 1]],
  ])('%s', (_name, values, tolerance, frames) => {
    expect(simplifyCurve(samples(values), tolerance).map((sample) => sample.frame)).toEqual(frames);
  });
});
