import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { makeClip, makeTracks } from '../../timeline/ops/fixtures.ts';
import type { Clip, Track } from '../../timeline/ops/types.ts';
import { placementTracks, placeSourceRange, placeSourceRangeOnNewTrack, type PlacementProject } from './placement.ts';

const video: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300, audioStreams: 1 };
const silent: Asset = { id: 'mute', type: 'video', name: 'mute.mp4', path: '/m/mute.mp4', fps: 30, durationFrames: 300, audioStreams: 0 };
const song: Asset = { id: 'song', type: 'audio', name: 'song.wav', path: '/m/song.wav', fps: 30, durationFrames: 600 };
const still: Asset = { id: 'pic', type: 'image', name: 'pic.png', path: '/m/pic.png', fps: 30, durationFrames: 150 };
const subtitle: Asset = { id: 'srt', type: 'subtitle', name: 'a.srt', path: '/m/a.srt', fps: 30, durationFrames: 90 };

function project(clips: readonly Clip[] = [], tracks: readonly Track[] = makeTracks(['v2', 'v1', 'a1', 'a2'])): PlacementProject {
  return { fps: 30, tracks, clips, assets: [video, silent, song, still, subtitle] };
}

describe('placementTracks', () => {
  it('takes the targeted track of the asset kind and, for a video with sound only, a sound track', () => {
    const tracks = makeTracks(['v2', 'v1', 'a1', 'a2']).map((track) => (track.id === 'a2' ? { ...track, targeted: true } : { ...track, targeted: track.id === 'v2' }));
    expect(placementTracks({ tracks }, video)).toEqual({ primaryTrackId: 'v2', audioTrackId: 'a2' });
    expect(placementTracks({ tracks }, silent)).toEqual({ primaryTrackId: 'v2' });
    expect(placementTracks({ tracks }, song)).toEqual({ primaryTrackId: 'a2' });
    expect(placementTracks({ tracks }, video, 'v1', 'a1')).toEqual({ primaryTrackId: 'v1', audioTrackId: 'a1' });
  });

  it('falls back to the first existing accepting track, then to the first candidate id; locked sound tracks are skipped', () => {
    const tracks = makeTracks(['v2', 'v1', 'a1', 'a2'], ['a1']).map((track) => ({ ...track, targeted: false }));
    expect(placementTracks({ tracks }, video)).toEqual({ primaryTrackId: 'v1', audioTrackId: 'a2' });
    expect(placementTracks({ tracks: makeTracks(['a1']) }, still)).toEqual({ primaryTrackId: 'v1' });
  });
});

describe('placeSourceRange', () => {
  const request = { assetId: 'cam', trackId: 'v1', sourceInFrame: 30, sourceOutFrame: 90, timelineStartFrame: 100 };

  it('places a video with sound as a linked picture and sound pair with the placed length stored', () => {
    const result = placeSourceRange(project(), request, 7);
    expect(result).toMatchObject({ ok: true, message: '已放入時間軸：cam.mp4', selectedClipId: 'clip_cam_v1_7', timelineStartFrame: 100, timelineEndFrame: 160 });
    if (!result.ok) return;
    const [picture, sound] = result.clips;
    expect(picture).toMatchObject({ trackId: 'v1', linkGroupId: 'link_cam_7', audioDetached: true, timelineDurationFrames: 60, label: 'cam.mp4', source: 'user' });
    expect(sound).toMatchObject({ id: 'clip_cam_a1_7', trackId: 'a1', linkGroupId: 'link_cam_7', label: 'cam.mp4 聲音', sourceInFrame: 30, sourceOutFrame: 90 });
    expect(sound.audioDetached).toBeUndefined();
    expect(result.selectedClipIds).toEqual(['clip_cam_v1_7', 'clip_cam_a1_7']);
  });

  it('places the picture alone and unlinked when every unlocked sound track is busy over the span', () => {
    const busy = [makeClip('m1', 'a1', 90, 0, 100), makeClip('m2', 'a2', 150, 0, 20)];
    const result = placeSourceRange(project(busy), request, 7);
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const added = result.clips.filter((clip) => clip.assetId === 'cam');
    expect(added).toHaveLength(1);
    expect(added[0]).toMatchObject({ trackId: 'v1', linkGroupId: null });
    expect(added[0].audioDetached).toBeUndefined();
  });

  it.each([
    ['a missing asset', { assetId: 'nope' }, project(), '找不到 Source 素材。'],
    ['a missing track', { trackId: 'v5' }, project(), '找不到目標軌道。'],
    ['a locked V2', { trackId: 'v2' }, project([], makeTracks(['v2', 'v1', 'a1'], ['v2'])), '鎖定軌道不能修改：V2。'],
    ['a text track', { trackId: 't1' }, project([], [...makeTracks(['v1', 'a1']), { id: 't1', type: 'text', name: 'T1' } as Track]), 'Source 素材請拖到影片軌或聲音軌。'],
    ['sound on a video track', { assetId: 'song' }, project(), '這個素材沒有畫面，請拖到 A1 或 A2。'],
    ['a still on a sound track', { assetId: 'pic', trackId: 'a1' }, project(), '這個素材沒有聲音，請拖到 V1。'],
    ['a collision in place mode', {}, project([makeClip('x', 'v1', 120, 0, 10)]), '放置位置會和同軌 clip 重疊，請拖到沒有重疊的空白處。'],
  ])('refuses %s', (_name, change, document, message) => {
    expect(placeSourceRange(document, { ...request, ...change }, 7)).toEqual({ ok: false, message });
  });

  it('inserts: a clip straddling the start is cut on every unlocked track and later clips move right', () => {
    const clips = [makeClip('long', 'v1', 80, 0, 60), makeClip('late', 'v2', 200, 0, 10), makeClip('bed', 'a1', 50, 0, 100)];
    const result = placeSourceRange(project(clips), { ...request, editMode: 'insert' }, 7);
    expect(result).toMatchObject({ ok: true, message: '已 insert 到時間軸：cam.mp4' });
    if (!result.ok) return;
    const at = (id: string) => result.clips.find((clip) => clip.id === id);
    expect(at('long')).toMatchObject({ timelineStartFrame: 80, sourceOutFrame: 20 });
    expect(at('clip_long_after_insert_7')).toMatchObject({ timelineStartFrame: 160, sourceInFrame: 20 });
    expect(at('late')?.timelineStartFrame).toBe(260);
    expect(at('clip_bed_after_insert_7')?.timelineStartFrame).toBe(160);
    expect(at('clip_cam_a1_7')?.timelineStartFrame).toBe(100);
  });

  it('overwrites what lies under the span and counts the sound of the overwritten picture as free', () => {
    const old = [makeClip('pv', 'v1', 90, 0, 100, { linkGroupId: 'g', assetId: 'cam' }), makeClip('pa', 'a1', 90, 0, 100, { linkGroupId: 'g', assetId: 'cam' })];
    const result = placeSourceRange(project(old), { ...request, editMode: 'overwrite' }, 7);
    expect(result).toMatchObject({ ok: true, message: '已 overwrite 到時間軸：cam.mp4' });
    if (!result.ok) return;
    expect(result.clips.find((clip) => clip.id === 'clip_cam_a1_7')?.trackId).toBe('a1');
    expect(result.clips.find((clip) => clip.id === 'pv')?.sourceOutFrame).toBe(10);
    expect(result.clips.find((clip) => clip.id === 'clip_pv_after_overwrite_7')?.timelineStartFrame).toBe(160);
  });

  it('labels the sound of a video placed on a sound track', () => {
    const result = placeSourceRange(project(), { ...request, trackId: 'a2' }, 7);
    expect(result.ok && result.clips[0]).toMatchObject({ id: 'clip_cam_a2_7', label: 'cam.mp4 audio', trackId: 'a2' });
  });
});

describe('placeSourceRangeOnNewTrack', () => {
  it('adds the next video track and places there, keeping the track only on success', () => {
    const base = { ...project(), tracks: makeTracks(['v1', 'a1']) };
    const result = placeSourceRangeOnNewTrack(base, { assetId: 'pic', trackType: 'video', sourceInFrame: 0, sourceOutFrame: 60, timelineStartFrame: 10 }, 7);
    expect(result).toMatchObject({ ok: true, message: '已新增 V2 並放入時間軸：pic.png', track: { id: 'v2' } });
    if (!result.ok) return;
    expect(result.project.tracks.map((track) => track.id)).toEqual(['v2', 'v1', 'a1']);
    expect(result.project.clips.map((clip) => clip.trackId)).toEqual(['v2']);

    const full = { ...base, tracks: makeTracks(['v6', 'v5', 'v4', 'v3', 'v2', 'v1', 'a1']) };
    expect(placeSourceRangeOnNewTrack(full, { assetId: 'pic', trackType: 'video', sourceInFrame: 0, sourceOutFrame: 60, timelineStartFrame: 0 }, 7)).toEqual({
      ok: false,
      message: '已經沒有可新增的影片軌。',
    });
    expect(placeSourceRangeOnNewTrack(base, { assetId: 'song', trackType: 'video', sourceInFrame: 0, sourceOutFrame: 60, timelineStartFrame: 0 }, 7)).toEqual({
      ok: false,
      message: '這個素材沒有畫面，請拖到 A1 或 A2。',
    });
  });
});
