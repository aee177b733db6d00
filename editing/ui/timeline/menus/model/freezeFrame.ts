// Freeze frames: which video clip the playhead freezes, the source time of its picture there, and the
// insert of the still that pushes the rest of the clip (and its linked sound) and later clips right.
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { clipEndFrame, validateClipPlacements } from '../../../../../project/ui/model/clipTiming.ts';
import { insertGap, linkedClipIds } from '../../ops/index.ts';
import type { Clip, EditResult, Track } from '../../ops/types.ts';

interface FreezeProject {
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  readonly assets: readonly Asset[];
}

/** The freeze lasts two seconds. */
export const FREEZE_SECONDS = 2;

function videoTrackNumber(trackId: string): number {
  const number = Number(trackId.slice(1));
  return Number.isFinite(number) ? number : 0;
}

/** The video clip on a video track under the frame: a preferred (selected) one first, else the topmost. */
export function freezeTargetAt(project: FreezeProject, frame: number, preferredIds: readonly string[] = []): Clip | undefined {
  const videos = new Set(project.assets.filter((asset) => asset.type === 'video').map((asset) => asset.id));
  const under = project.clips.filter(
    (clip) => videos.has(clip.assetId) && clip.trackId.startsWith('v') && clip.timelineStartFrame <= frame && frame < clipEndFrame(clip),
  );
  const preferred = new Set(preferredIds);
  const selected = under.find((clip) => preferred.has(clip.id));
  if (selected) return selected;
  return [...under].sort((a, b) => videoTrackNumber(b.trackId) - videoTrackNumber(a.trackId))[0];
}

/** The second of the source the frame shows: (in + timeline offset × speed) ÷ fps, speed read within 0.25..4. */
export function freezeSourceSeconds(clip: Pick<Clip, 'sourceInFrame' | 'timelineStartFrame' | 'speed'>, frame: number, fps: number): number {
  const rate = Number.isFinite(fps) && fps > 0 ? fps : 30;
  const speed = typeof clip.speed === 'number' && Number.isFinite(clip.speed) ? Math.min(4, Math.max(0.25, clip.speed)) : 1;
  return (clip.sourceInFrame + Math.max(0, frame - clip.timelineStartFrame) * speed) / rate;
}

export interface FreezeInsert {
  readonly targetClip: Clip;
  readonly frame: number;
  readonly freezeAsset: Asset;
  readonly freezeClipId: string;
  readonly durationFrames: number;
}

/**
 * The still inserted at the frame on the target's track: the target and its linked partners are cut
 * there and their later parts move right by the still's length, clips starting at or after the frame
 * on the other unlocked tracks move right too, locked tracks stay. The still is the selection.
 */
export function insertFreezeClip(project: FreezeProject, insert: FreezeInsert): EditResult {
  const { clips, tracks } = project;
  const refuse = (reason: string): EditResult => ({ clips, changed: false, reason });
  const frame = Math.max(0, Number.isFinite(insert.frame) ? Math.round(insert.frame) : 0);
  const stillLength = Math.max(1, Number.isFinite(insert.freezeAsset.durationFrames) ? insert.freezeAsset.durationFrames : 1);
  const length = Math.max(1, Math.min(Math.round(insert.durationFrames), stillLength));
  const locked = new Set(tracks.filter((track) => track.locked === true).map((track) => track.id));
  const target = insert.targetClip;
  if (locked.has(target.trackId)) return refuse(`${target.trackId.toUpperCase()} 已鎖定`);

  const partnerTracks = linkedClipIds(clips, target.id)
    .map((id) => clips.find((clip) => clip.id === id)?.trackId)
    .filter((trackId): trackId is string => trackId !== undefined && !locked.has(trackId));
  const rippleTracks = [...new Set([target.trackId, ...partnerTracks])];
  const gap = insertGap(clips, frame, length, rippleTracks);
  if (!gap.changed) return refuse(gap.reason ?? 'gap has no clips to shift');

  const ripple = new Set(rippleTracks);
  const shifted = gap.clips.map((clip) =>
    !ripple.has(clip.trackId) && !locked.has(clip.trackId) && clip.timelineStartFrame >= frame ? { ...clip, timelineStartFrame: clip.timelineStartFrame + length } : clip,
  );
  const still: Clip = {
    id: insert.freezeClipId,
    assetId: insert.freezeAsset.id,
    trackId: target.trackId,
    linkGroupId: null,
    timelineStartFrame: frame,
    sourceInFrame: 0,
    sourceOutFrame: length,
    label: `靜止畫格 · ${target.label}`,
    ...(target.transform ? { transform: target.transform } : {}),
    ...(target.video ? { video: target.video } : {}),
    source: 'user',
  };
  const next = [...shifted, still];
  const check = validateClipPlacements(next, next);
  if (!check.valid) return refuse(check.reason ?? 'freeze frame does not fit');
  return { clips: next, changed: true, selectedClipId: still.id, selectedClipIds: [still.id] };
}
