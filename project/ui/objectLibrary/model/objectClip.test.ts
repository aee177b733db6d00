import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../model/document.ts';
import { newTrack, type Track } from '../../model/tracks.ts';
import { insertObjectAssetClip } from './objectClip.ts';

const now = new Date('2026-12-19T12:00:00Z');
const canvas = { width: 1920, height: 1080 };
const sticker: Asset = {
  id: 'objlib:korvel-basic/star@v1',
  type: 'image',
  name: '星星',
  path: '/lib/star.png',
  fps: 30,
  durationFrames: 90,
  height: 540,
  objectLibrary: { key: 'korvel-basic/star', version: 1, type: 'sticker', defaults: { scale: 0.2, xPercent: 80, yPercent: 30 } },
};
const chime: Asset = { id: 'objlib:chime@v1', type: 'audio', name: '叮咚', path: '/lib/chime.wav', fps: 30, durationFrames: 18 };

const clip = (id: string, trackId: string, start: number, length: number): Clip => ({
  id,
  assetId: 'x',
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
});

function project(tracks: readonly Track[], clips: readonly Clip[]): ProjectDocument {
  return { ...createNewProject(now), tracks, clips };
}
const v1 = newTrack('v1');
const v2 = newTrack('v2');
const a1 = newTrack('a1');

describe('insertObjectAssetClip', () => {
  it.each<[string, ProjectDocument, Asset, number, string, readonly string[]]>([
    ['the first free video track', project([v2, v1, a1], [clip('c', 'v1', 0, 300)]), sticker, 100, 'v2', ['v2', 'v1', 'a1']],
    ['a clip ending where it starts leaves the track free', project([v1, a1], [clip('c', 'v1', 0, 100)]), sticker, 100, 'v1', ['v1', 'a1']],
    ['a locked track is passed over', project([v2, { ...v1, locked: true }, a1], []), sticker, 0, 'v2', ['v2', 'v1', 'a1']],
    [
      'every unlocked video track taken: a new one',
      project([v2, v1, a1], [clip('c', 'v1', 50, 10), clip('d', 'v2', 0, 200)]),
      sticker,
      40,
      'v3',
      ['v3', 'v2', 'v1', 'a1'],
    ],
    ['a sound goes on an audio track', project([v1, a1], [clip('c', 'a1', 0, 10)]), chime, 5, 'a2', ['v1', 'a1', 'a2']],
  ])('%s', (_name, before, asset, frame, trackId, tracks) => {
    const made = insertObjectAssetClip(before, asset, frame, canvas, undefined, now, () => 0.5);
    if ('error' in made) throw new Error(made.error);
    expect(made.clip.trackId).toBe(trackId);
    expect(made.project.tracks.map((track) => track.id)).toEqual(tracks);
    expect(made.project.clips.at(-1)).toBe(made.clip);
    expect(made.project.clips.slice(0, -1)).toEqual(before.clips);
  });

  it('refuses when every track of the kind is taken and none can be added', () => {
    const full = project(
      ['v6', 'v5', 'v4', 'v3', 'v2', 'v1'].map(newTrack),
      ['v6', 'v5', 'v4', 'v3', 'v2', 'v1'].map((id) => clip(id, id, 0, 1000)),
    );
    expect(insertObjectAssetClip(full, sticker, 10, canvas, undefined, now)).toEqual({ error: '已經沒有可新增的影片軌。' });
  });

  it('makes the clip from the asset: span, label, id and its place on the canvas', () => {
    const made = insertObjectAssetClip(project([v1], []), sticker, 12.6, canvas, { x: 33.3333, y: 90.006 }, now, () => 0.99);
    if ('error' in made) throw new Error(made.error);
    expect(made.clip).toEqual({
      id: `clip_obj_${now.getTime().toString(36)}_zzzzz`,
      assetId: sticker.id,
      trackId: 'v1',
      timelineStartFrame: 13,
      sourceInFrame: 0,
      sourceOutFrame: 90,
      timelineDurationFrames: 90,
      label: '星星',
      source: 'user',
      // Height 0.2 of the canvas for a 540 px picture; centred on the point.
      transform: { scale: 0.4, xPercent: -16.67, yPercent: 40.01, rotation: 0, opacity: 1 },
    });
    const unplaced = insertObjectAssetClip(project([v1], []), { ...sticker, durationFrames: 0 }, -5, canvas, undefined, now);
    if ('error' in unplaced) throw new Error(unplaced.error);
    expect(unplaced.clip).toMatchObject({ timelineStartFrame: 0, timelineDurationFrames: 90, transform: { xPercent: 30, yPercent: -20 } });
    const sound = insertObjectAssetClip(project([a1], []), chime, 0, canvas, { x: 10, y: 10 }, now);
    if ('error' in sound) throw new Error(sound.error);
    expect(sound.clip.transform).toBeUndefined();
  });
});
