// Placing a marked source range on the timeline: which tracks take the picture and the sound, and the
// placement itself (appended in place, inserted with everything later pushed right, or overwriting
// what lies there), with a linked sound clip for a video with sound when a sound track is free.
// Shared by the editor's source actions, drops on the timeline and the Agent's source commands.
import { videoAssetHasAudio, type Asset } from '../../../../project/ui/model/assets.ts';
import { validateClipPlacement } from '../../../../project/ui/model/clipTiming.ts';
import { addTrack, sortTracks, type Track } from '../../../../project/ui/model/tracks.ts';
import { audioClipFromVideoClip, chooseAudioTrack, linkedAudioClipIdsInRange } from '../../model/soundPlacement.ts';
import { insertGap, lockedTrackMessage, overwriteRange } from '../../timeline/ops/index.ts';
import type { Clip } from '../../timeline/ops/types.ts';
import { normalizeSourceRange, sourceAssetLength } from '../../../../preview/ui/monitor/model/sourceRange.ts';

export type SourceEditMode = 'place' | 'insert' | 'overwrite';

/** What a placement reads of the document. */
export interface PlacementProject {
  readonly fps?: unknown;
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

export interface SourcePlacementRequest {
  readonly assetId: string;
  /** The track of the main clip (picture, or sound for an audio asset). */
  readonly trackId: string;
  /** The track for the linked sound clip of a video with sound. */
  readonly audioTrackId?: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly timelineStartFrame: number;
  readonly editMode?: SourceEditMode;
}

export type SourcePlacementResult =
  | {
      readonly ok: true;
      readonly message: string;
      readonly clips: readonly Clip[];
      readonly selectedClipId: string;
      readonly selectedClipIds: readonly string[];
      readonly timelineStartFrame: number;
      readonly timelineEndFrame: number;
    }
  | { readonly ok: false; readonly message: string };

export interface NewTrackPlacementRequest {
  readonly assetId: string;
  readonly trackType: 'video' | 'audio';
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly timelineStartFrame: number;
  readonly editMode?: SourceEditMode;
}

export type NewTrackPlacementResult<P> =
  (Extract<SourcePlacementResult, { ok: true }> & { readonly project: P; readonly track: Track }) | { readonly ok: false; readonly message: string };

export const SOURCE_ASSET_MISSING = '找不到 Source 素材。';
export const SOURCE_TRACK_MISSING = '找不到目標軌道。';
export const SOURCE_TEXT_TRACK = 'Source 素材請拖到影片軌或聲音軌。';
export const SOURCE_NO_PICTURE = '這個素材沒有畫面，請拖到 A1 或 A2。';
export const SOURCE_NO_SOUND = '這個素材沒有聲音，請拖到 V1。';
export const SOURCE_OVERLAP = '放置位置會和同軌 clip 重疊，請拖到沒有重疊的空白處。';
const SOURCE_FAILED = 'Source clip 放置失敗。';

const VIDEO_IDS = ['v1', 'v2', 'v3', 'v4', 'v5', 'v6'];
const AUDIO_IDS = ['a1', 'a2', 'a3', 'a4'];

function fpsOf(project: { readonly fps?: unknown }): number {
  return typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
}

function isTextLikeAsset(asset: Asset): boolean {
  return asset.type === 'subtitle' || (asset.type === 'generated' && asset.generatedKind === 'text');
}

function hasPicture(asset: Asset): boolean {
  return asset.type === 'video' || asset.type === 'image' || asset.type === 'generated';
}

/** Whether a track takes an asset as its main clip. */
function trackAcceptsAsset(track: Track, asset: Asset): boolean {
  if (asset.type === 'audio') return track.type === 'audio';
  if (isTextLikeAsset(asset)) return track.type !== 'audio';
  return track.type === 'video';
}

/**
 * The tracks a placement of the asset uses: the main track (the given one, else the first targeted
 * candidate that takes the asset, else the first existing one that does, else the first candidate id)
 * and, for a video with sound only, a sound track (the given one, else the first targeted unlocked
 * sound track, else the first unlocked one).
 */
export function placementTracks(
  project: { readonly tracks: readonly Track[] },
  asset: Asset,
  trackId?: string,
  audioTrackId?: string,
): { readonly primaryTrackId: string; readonly audioTrackId?: string } {
  const candidates = asset.type === 'audio' ? AUDIO_IDS : VIDEO_IDS;
  const byId = new Map(project.tracks.map((track) => [track.id, track]));
  const existing = candidates.map((id) => byId.get(id)).filter((track): track is Track => track !== undefined && trackAcceptsAsset(track, asset));
  const primaryTrackId = trackId ?? existing.find((track) => track.targeted === true)?.id ?? existing[0]?.id ?? candidates[0];
  if (!videoAssetHasAudio(asset)) return { primaryTrackId };
  const sound = sortTracks(project.tracks).filter((track) => track.type === 'audio' && track.locked !== true);
  const chosen = audioTrackId ?? sound.find((track) => track.targeted === true)?.id ?? sound[0]?.id;
  return chosen === undefined ? { primaryTrackId } : { primaryTrackId, audioTrackId: chosen };
}

function placementClip(id: string, asset: Asset, trackId: string, group: string | null, start: number, inFrame: number, outFrame: number, label: string): Clip {
  return {
    id,
    assetId: asset.id,
    trackId,
    linkGroupId: group,
    timelineStartFrame: start,
    sourceInFrame: inFrame,
    sourceOutFrame: outFrame,
    timelineDurationFrames: outFrame - inFrame,
    label,
    source: 'user',
  };
}

const MODE_MESSAGES: Readonly<Record<SourceEditMode, string>> = {
  insert: '已 insert 到時間軸：',
  overwrite: '已 overwrite 到時間軸：',
  place: '已放入時間軸：',
};

/** Places the marked range of an asset on a track; the document is not changed, the result says how. */
export function placeSourceRange(project: PlacementProject, request: SourcePlacementRequest, stamp: number | string): SourcePlacementResult {
  const asset = project.assets.find((entry) => entry.id === request.assetId);
  if (!asset) return { ok: false, message: SOURCE_ASSET_MISSING };
  const track = project.tracks.find((entry) => entry.id === request.trackId);
  if (!track) return { ok: false, message: SOURCE_TRACK_MISSING };
  if (track.locked === true) return { ok: false, message: lockedTrackMessage(project, [track.id]) };
  if (track.type === 'text') return { ok: false, message: SOURCE_TEXT_TRACK };

  const { inFrame, outFrame } = normalizeSourceRange(request.sourceInFrame, request.sourceOutFrame, sourceAssetLength(asset, fpsOf(project)));
  const start = Math.max(0, Number.isFinite(request.timelineStartFrame) ? Math.round(request.timelineStartFrame) : 0);
  const length = Math.max(1, outFrame - inFrame);
  const end = start + length;
  const mode: SourceEditMode = request.editMode ?? 'place';

  const placed: Clip[] = [];
  if (track.type === 'video') {
    if (!hasPicture(asset)) return { ok: false, message: SOURCE_NO_PICTURE };
    const id = `clip_${asset.id}_${track.id}_${stamp}`;
    const soundTrackId = videoAssetHasAudio(asset)
      ? chooseAudioTrack(project, request.audioTrackId, start, end, mode, mode === 'overwrite' ? linkedAudioClipIdsInRange(project, track.id, start, end) : [])
      : undefined;
    if (soundTrackId === undefined) {
      placed.push(placementClip(id, asset, track.id, null, start, inFrame, outFrame, asset.name));
    } else {
      const group = `link_${asset.id}_${stamp}`;
      const picture = { ...placementClip(id, asset, track.id, group, start, inFrame, outFrame, asset.name), audioDetached: true };
      placed.push(picture, audioClipFromVideoClip(picture, soundTrackId, `clip_${asset.id}_${soundTrackId}_${stamp}`, group));
    }
  } else {
    if (!(asset.type === 'audio' || videoAssetHasAudio(asset))) return { ok: false, message: SOURCE_NO_SOUND };
    const label = asset.type === 'video' ? `${asset.name} audio` : asset.name;
    placed.push(placementClip(`clip_${asset.id}_${track.id}_${stamp}`, asset, track.id, null, start, inFrame, outFrame, label));
  }

  const placedTracks = [...new Set(placed.map((clip) => clip.trackId))];
  const lockedPlaced = placedTracks.filter((id) => project.tracks.some((entry) => entry.id === id && entry.locked === true));
  if (lockedPlaced.length > 0) return { ok: false, message: lockedTrackMessage(project, lockedPlaced) };

  let clips: readonly Clip[] = project.clips;
  if (mode === 'insert') {
    const unlocked = project.tracks.filter((entry) => entry.locked !== true).map((entry) => entry.id);
    const gap = insertGap(clips, start, length, unlocked, (clip) => `clip_${clip.id}_after_insert_${stamp}`);
    if (gap.changed) clips = gap.clips;
  } else if (mode === 'overwrite') {
    const cleared = overwriteRange(clips, start, end, placedTracks, (clip) => `clip_${clip.id}_after_overwrite_${stamp}`);
    if (cleared.changed) clips = cleared.clips;
  }

  const all = [...clips, ...placed];
  for (const clip of placed) {
    const check = validateClipPlacement(clip, all);
    if (!check.valid) {
      const reason = check.reason ?? '';
      return { ok: false, message: reason.startsWith('clip overlaps') ? SOURCE_OVERLAP : reason || SOURCE_FAILED };
    }
  }
  const ids = placed.map((clip) => clip.id);
  return {
    ok: true,
    message: `${MODE_MESSAGES[mode]}${asset.name}`,
    clips: all,
    selectedClipId: ids[0],
    selectedClipIds: ids,
    timelineStartFrame: start,
    timelineEndFrame: end,
  };
}

/**
 * Adds the next track of the type and places the range there. The new track is kept only when the
 * placement succeeds; the answer then carries the whole new document.
 */
export function placeSourceRangeOnNewTrack<P extends PlacementProject>(project: P, request: NewTrackPlacementRequest, stamp: number): NewTrackPlacementResult<P> {
  const asset = project.assets.find((entry) => entry.id === request.assetId);
  if (!asset) return { ok: false, message: SOURCE_ASSET_MISSING };
  const added = addTrack(project, request.trackType, undefined, new Date(stamp));
  if (!added.ok) return { ok: false, message: added.reason };
  const tracks = placementTracks(added.project, asset, added.track.id);
  const placed = placeSourceRange(
    added.project,
    {
      assetId: asset.id,
      trackId: tracks.primaryTrackId,
      audioTrackId: tracks.audioTrackId,
      sourceInFrame: request.sourceInFrame,
      sourceOutFrame: request.sourceOutFrame,
      timelineStartFrame: request.timelineStartFrame,
      editMode: request.editMode,
    },
    stamp,
  );
  if (!placed.ok) return placed;
  return {
    ...placed,
    message: `已新增 ${added.track.id.toUpperCase()} 並放入時間軸：${asset.name}`,
    project: { ...added.project, clips: placed.clips },
    track: added.track,
  };
}
