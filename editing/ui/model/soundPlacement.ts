// Sound placement helpers of the editor: picking the sound track for a placement, free ranges,
// linked sound clips, splitting a video clip's sound onto a sound track and through edits.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { videoAssetHasAudio } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import { clipAudioIsSeparate } from '../../../project/ui/model/linkedAudio.ts';
import { addTrack, type Track } from '../../../project/ui/model/tracks.ts';

/** The track for a sound placement: the explicit one, else the clip's own when its video has sound. */
export function audioTargetFor(trackId: string, explicit: string | undefined, asset: Asset | undefined, suppress = false): string | undefined {
  if (explicit !== undefined) return explicit;
  if (suppress) return undefined;
  return videoAssetHasAudio(asset) ? trackId : undefined;
}

/** No clip of the track, other than the ignored ones, starts before `end` and ends after `start`. */
export function trackRangeIsFree(clips: readonly Clip[], trackId: string, start: number, end: number, ignoreIds: readonly string[] = []): boolean {
  return !clips.some((clip) => clip.trackId === trackId && !ignoreIds.includes(clip.id) && clip.timelineStartFrame < end && clipEndFrame(clip) > start);
}

interface TimelineDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

export type AudioPlacementMode = 'insert' | 'overwrite' | 'place';

/** An unlocked sound track for [start, end): the preferred one first, then the others in order. */
export function chooseAudioTrack(
  document: TimelineDocument,
  preferredId: string | undefined,
  start: number,
  end: number,
  mode: AudioPlacementMode | string,
  ignoreIds: readonly string[] = [],
): string | undefined {
  const sound = document.tracks.filter((track) => track.type === 'audio' && track.locked !== true);
  const preferred = sound.filter((track) => track.id === preferredId);
  const candidates = [...preferred, ...sound.filter((track) => track.id !== preferredId)];
  if (mode === 'insert') return candidates[0]?.id;
  const ignored = mode === 'overwrite' ? ignoreIds : [];
  return candidates.find((track) => trackRangeIsFree(document.clips, track.id, start, end, ignored))?.id;
}

function overlapsRange(clip: Clip, start: number, end: number): boolean {
  return clip.timelineStartFrame < end && clipEndFrame(clip) > start;
}

/** Sound clips over [start, end) that share a link group with a clip on `trackId` over the same range. */
export function linkedAudioClipIdsInRange(document: TimelineDocument, trackId: string, start: number, end: number): readonly string[] {
  const groups = new Set(
    document.clips
      .filter((clip) => clip.trackId === trackId && overlapsRange(clip, start, end) && clip.linkGroupId !== undefined && clip.linkGroupId !== null)
      .map((clip) => clip.linkGroupId),
  );
  const soundTracks = new Set(document.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  return document.clips.filter((clip) => soundTracks.has(clip.trackId) && overlapsRange(clip, start, end) && groups.has(clip.linkGroupId)).map((clip) => clip.id);
}

/** The sound half of a video clip, placed on `trackId` in the given link group. */
export function audioClipFromVideoClip(videoClip: Clip, trackId: string, id: string, linkGroupId: string): Clip {
  return {
    id,
    assetId: videoClip.assetId,
    trackId,
    timelineStartFrame: videoClip.timelineStartFrame,
    sourceInFrame: videoClip.sourceInFrame,
    sourceOutFrame: videoClip.sourceOutFrame,
    ...(videoClip.timelineDurationFrames === undefined ? {} : { timelineDurationFrames: videoClip.timelineDurationFrames }),
    ...(videoClip.speed === undefined ? {} : { speed: videoClip.speed }),
    ...(videoClip.audio === undefined ? {} : { audio: videoClip.audio }),
    ...(videoClip.disabled === true ? { disabled: true } : {}),
    linkGroupId,
    label: `${videoClip.label} 聲音`,
    source: videoClip.source,
  };
}

export type DetachResult<D> =
  | {
      readonly ok: true;
      readonly project: D;
      readonly selectedClipIds: readonly string[];
      readonly detachedCount: number;
      readonly addedTrackIds: readonly string[];
    }
  | { readonly ok: false; readonly message: string };

/** Splits the sound of the chosen video clips onto sound tracks, adding tracks when none is free. */
export function detachClipAudio<D extends TimelineDocument>(document: D, clipIds: readonly string[], nonce: string | number): DetachResult<D> {
  const trackType = new Map(document.tracks.map((track) => [track.id, track.type]));
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const candidates = document.clips.filter(
    (clip) =>
      clipIds.includes(clip.id) && trackType.get(clip.trackId) === 'video' && videoAssetHasAudio(assets.get(clip.assetId)) && !clipAudioIsSeparate(document, clip),
  );
  if (candidates.length === 0) {
    return { ok: false, message: '選取的片段沒有可以拆出來的聲音（可能已經拆過，或素材本身沒有聲音）。' };
  }
  let current: D = document;
  const selected: string[] = [];
  const addedTrackIds: string[] = [];
  candidates.forEach((clip, position) => {
    const start = clip.timelineStartFrame;
    const end = clipEndFrame(clip);
    let trackId = chooseAudioTrack(current, undefined, start, end, 'place');
    if (trackId === undefined) {
      const added = addTrack(current, 'audio');
      if (!added.ok) return;
      current = added.project;
      trackId = added.track.id;
      addedTrackIds.push(trackId);
    }
    const group = typeof clip.linkGroupId === 'string' ? clip.linkGroupId : `link_detach_${nonce}_${position}`;
    const sound = audioClipFromVideoClip(clip, trackId, `clip_${clip.id}_audio_${nonce}_${position}`, group);
    const clips = current.clips.map((existing) => {
      if (existing.id !== clip.id) return existing;
      const { audio: _audio, ...rest } = existing;
      return { ...rest, linkGroupId: group, audioDetached: true };
    });
    current = { ...current, clips: [...clips, sound] };
    selected.push(sound.id, clip.id);
  });
  if (selected.length === 0) return { ok: false, message: '沒有可以放聲音的聲音軌。' };
  return { ok: true, project: current, selectedClipIds: selected, detachedCount: selected.length / 2, addedTrackIds };
}

/** Two pieces of one source that continue each other: same asset and speed, same source offset. */
export function isThroughEdit(a: Clip, b: Clip): boolean {
  if (a.id === b.id || a.assetId !== b.assetId) return false;
  const speedA = normalizeClipSpeed(a.speed);
  const speedB = normalizeClipSpeed(b.speed);
  if (Math.abs(speedA - speedB) > 0.000001) return false;
  const offsetA = a.timelineStartFrame - a.sourceInFrame / speedA;
  const offsetB = b.timelineStartFrame - b.sourceInFrame / speedB;
  return Math.abs(offsetA - offsetB) < 0.5;
}
