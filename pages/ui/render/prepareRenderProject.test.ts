import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { normalizeTextTracking } from '../../../project/ui/model/textTracking.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { clipTransformAt } from '../clipState/index.ts';
import { textCardKeyPayload } from '../textCards/index.ts';
import { prepareRenderProject, tagTextCardCache } from './index.ts';
import { starSticker as star, starStickerAsset as stickerAsset, title } from './titleFixtures.ts';

function projectOf(clips: Clip[], changes: Partial<ProjectDocument> = {}): ProjectDocument {
  return { ...createNewProject(new Date(0)), clips, ...changes };
}

function withBackgroundRender(project: ProjectDocument, enabled: boolean): ProjectDocument {
  const settings = project.softwareSettings;
  return { ...project, softwareSettings: { ...settings, playback: { ...settings.playback, textBackgroundRender: enabled } } };
}

describe('tagTextCardCache', () => {
  it('tags an eligible title with the canvas size while its key encodes the card size', () => {
    const project = projectOf([title('clip_a'), title('clip_off', { disabled: true })], { styleGuide: { ...createNewProject().styleGuide, aspectRatio: '16:9' } });
    const tagged = tagTextCardCache(project);
    const ref = tagged.clips[0].textCardCache as { key: string; width: number; height: number };
    expect(ref).toMatchObject({ width: 3840, height: 2160 });
    expect(textCardKeyPayload(project, project.clips[0])).toMatchObject({ width: 1920, height: 1080, canvas: { width: 3840, height: 2160 } });
    expect(ref.key).toMatch(/^tc16-/);
    expect(tagged.clips[1]).toBe(project.clips[1]);
  });

  it('tags nothing when background rendering of titles is off', () => {
    const project = withBackgroundRender(projectOf([title('clip_a'), title('clip_b')]), false);
    expect(tagTextCardCache(project)).toBe(project);
    expect(prepareRenderProject(project).clips.some((clip) => clip.textCardCache !== undefined)).toBe(false);
  });

  it('tags when background rendering is on', () => {
    const project = withBackgroundRender(projectOf([title('clip_a')]), true);
    expect(tagTextCardCache(project).clips[0].textCardCache).toBeDefined();
  });
});

describe('prepareRenderProject', () => {
  it('hands back the same document when there is nothing to prepare', () => {
    const project = projectOf([title('clip_off', { disabled: true }), { ...title('video'), text: undefined }]);
    expect(prepareRenderProject(project)).toBe(project);
  });

  it('adds card keys and text sound records to a copy', () => {
    const project = projectOf([title('clip_a', { textSound: { soundId: 'ding' } })]);
    const prepared = prepareRenderProject(project);
    expect(prepared).not.toBe(project);
    expect(prepared.clips[0]).toMatchObject({ textCardCache: { width: 3840, height: 2160 }, textSoundExport: { builtinId: 'ding', hitOffsetsFrames: [0] } });
    expect(project.clips[0]).not.toHaveProperty('textCardCache');
    expect(project.clips[0]).not.toHaveProperty('textSoundExport');
  });
});

describe('prepareRenderProject with stickers', () => {
  // A background clip that slides right by 30 % of the canvas over 40 frames.
  const target: Clip = {
    ...title('bg', { text: undefined, assetId: 'video' }),
    sourceOutFrame: 90,
    motion: [
      { id: 'm0', frameOffset: 0, easing: 'linear', transform: { xPercent: 0 } },
      { id: 'm1', frameOffset: 40, easing: 'linear', transform: { xPercent: 30 } },
    ],
  };
  const videoAsset = { id: 'video', type: 'video', name: 'bg', path: '/m/bg.mp4', fps: 30, durationFrames: 90 } as Asset;

  function stickerProject(card: Clip): ProjectDocument {
    const base = createNewProject(new Date(0));
    return { ...base, tracks: [...base.tracks, newTrack('v2')], assets: [videoAsset, stickerAsset], clips: [target, card] };
  }

  const xAt = (clip: Clip, frame: number) => clipTransformAt(clip, frame).xPercent;

  it('turns a title sticker into a clip after its title and leaves the editor document alone', () => {
    const card = title('card', { trackId: 'v2', textCardStickers: [star] });
    const project = stickerProject(card);
    const before = structuredClone(project);
    const prepared = prepareRenderProject(project);
    expect(prepared.clips.map((clip) => clip.id)).toEqual(['bg', 'card', 'card__sticker_star']);
    expect(prepared.clips[1]).not.toHaveProperty('textCardStickers');
    expect(prepared.clips[1].textCardCache).toBeDefined();
    expect(project).toEqual(before);
  });

  it('moves the sticker of a title that follows a tracked clip with the tracked title', () => {
    const tracking = normalizeTextTracking({ targetClipId: 'bg', enabled: true, influence: 1 });
    const tracked = prepareRenderProject(stickerProject(title('card', { trackId: 'v2', textCardStickers: [star], textTracking: tracking })));
    const still = prepareRenderProject(stickerProject(title('card', { trackId: 'v2', textCardStickers: [star] })));
    const trackedSticker = tracked.clips.find((clip) => clip.id === 'card__sticker_star')!;
    const stillSticker = still.clips.find((clip) => clip.id === 'card__sticker_star')!;
    expect(xAt(stillSticker, 40)).toBeCloseTo(xAt(stillSticker, 0), 3);
    expect(xAt(trackedSticker, 40) - xAt(trackedSticker, 0)).toBeCloseTo(30, 0);
  });

  it('bakes a sticker clip that follows a tracked clip into keyframes', () => {
    const follower: Clip = {
      ...title('follower', { text: undefined, assetId: stickerAsset.id, trackId: 'v2' }),
      textTracking: normalizeTextTracking({ targetClipId: 'bg', enabled: true, influence: 1 }),
    };
    const prepared = prepareRenderProject(stickerProject(follower));
    const baked = prepared.clips.find((clip) => clip.id === 'follower')!;
    expect(baked.textTracking).toBeUndefined();
    expect(baked.motion?.some((keyframe) => keyframe.id.startsWith('tracking_bake_'))).toBe(true);
    expect(xAt(baked, 40) - xAt(baked, 0)).toBeCloseTo(30, 0);
  });
});
