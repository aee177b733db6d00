// Multicam: clips on different video tracks become the angles of one group; a cut to an angle at a
// frame splits the angle tracks there and at the next existing cut, and enables only the chosen
// angle's clips in between. Pure: the editor records history and messages.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../../../project/ui/model/clipTiming.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { detachClipAudio } from '../../model/soundPlacement.ts';

interface TimelineDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

/** The group as the document stores it (`multicam`). */
export interface MulticamSettings {
  readonly trackIds: readonly string[];
  readonly sequenceId?: string;
}

export const MULTICAM_TRACKS_MESSAGE = '多機組要至少兩台機器，而且各放在不同的畫面軌（V1、V2…）。';

/** The number in a track id ("v12" → 12); ids without one come last. */
function trackNumber(id: string): number {
  const match = /(\d+)$/.exec(id);
  return match ? Number(match[1]) : Number.MAX_SAFE_INTEGER;
}

/** The stored group when it is well formed: at least two track ids. */
export function multicamSettings(value: unknown): MulticamSettings | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const record = value as Record<string, unknown>;
  const ids = Array.isArray(record.trackIds) ? record.trackIds.filter((id): id is string => typeof id === 'string') : [];
  if (ids.length < 2) return undefined;
  return typeof record.sequenceId === 'string' ? { trackIds: ids, sequenceId: record.sequenceId } : { trackIds: ids };
}

/** The group when it belongs to the active sequence (or to none in particular). */
export function activeMulticam(document: { readonly multicam?: unknown; readonly activeSequenceId?: string }): MulticamSettings | undefined {
  const settings = multicamSettings(document.multicam);
  if (!settings) return undefined;
  return settings.sequenceId === undefined || settings.sequenceId === (document.activeSequenceId ?? settings.sequenceId) ? settings : undefined;
}

function withoutKey<T extends object>(record: T, key: string): T {
  if (!(key in record)) return record;
  const copy = { ...record } as Record<string, unknown>;
  delete copy[key];
  return copy as T;
}

export type MulticamCreation<D> =
  { readonly project: D; readonly settings: { readonly trackIds: readonly string[] }; readonly angleCount: number } | { readonly error: string };

/**
 * Makes the given clips on video tracks the angles of a group: their sound is detached, only the
 * first angle track's clips stay enabled, and only the main clip's sound stays audible.
 */
export function createMulticamGroup<D extends TimelineDocument>(
  project: D,
  clipIds: readonly string[],
  options: { readonly mainClipId?: string; readonly seed: string | number },
): MulticamCreation<D> {
  const trackType = new Map(project.tracks.map((track) => [track.id, track.type]));
  const wanted = new Set(clipIds);
  const angleClips = project.clips.filter((clip) => wanted.has(clip.id) && trackType.get(clip.trackId) === 'video');
  const trackIds = [...new Set(angleClips.map((clip) => clip.trackId))].sort((a, b) => trackNumber(a) - trackNumber(b));
  if (trackIds.length < 2) return { error: MULTICAM_TRACKS_MESSAGE };
  const main = angleClips.find((clip) => clip.id === options.mainClipId) ?? angleClips.find((clip) => clip.trackId === trackIds[0]);
  const angleIds = new Set(angleClips.map((clip) => clip.id));

  const detached = detachClipAudio(project, [...angleIds], options.seed);
  const current: D = detached.ok ? detached.project : project;
  const groupOf = (clip: Clip | undefined): string | undefined => (typeof clip?.linkGroupId === 'string' ? clip.linkGroupId : undefined);
  const byId = new Map(current.clips.map((clip) => [clip.id, clip]));
  const angleGroups = new Set([...angleIds].map((id) => groupOf(byId.get(id))).filter((group): group is string => group !== undefined));
  const mainGroup = groupOf(main ? byId.get(main.id) : undefined);

  const clips = current.clips.map((clip) => {
    if (angleIds.has(clip.id)) {
      const base = { ...withoutKey(clip, 'linkGroupId'), audioDetached: true };
      return clip.trackId === trackIds[0] ? withoutKey(base, 'disabled') : { ...base, disabled: true };
    }
    const group = groupOf(clip);
    if (trackType.get(clip.trackId) !== 'audio' || group === undefined || !angleGroups.has(group)) return clip;
    const unlinked = withoutKey(clip, 'linkGroupId');
    return group === mainGroup ? unlinked : { ...unlinked, disabled: true };
  });
  return { project: { ...current, clips }, settings: { trackIds }, angleCount: trackIds.length };
}

/** Cuts a clip in two at a timeline frame; the right piece takes the new id. */
export function splitClipForAngle(clip: Clip, frame: number, newId: string): readonly [Clip, Clip] {
  const speed = normalizeClipSpeed(clip.speed);
  const cutSource = clip.sourceInFrame + Math.round((frame - clip.timelineStartFrame) * speed);
  const left: Record<string, unknown> = { ...clip, sourceOutFrame: cutSource };
  delete left.transition;
  delete left.transitionOut;
  delete left.timelineDurationFrames;
  const right: Record<string, unknown> = { ...clip, id: newId, timelineStartFrame: frame, sourceInFrame: cutSource };
  delete right.timelineDurationFrames;
  if (clip.transitionOut !== undefined) right.transitionOut = clip.transitionOut;
  return [left as Clip, right as Clip];
}

function covers(clip: Clip, frame: number): boolean {
  return clip.timelineStartFrame <= frame && frame < clipEndFrame(clip);
}

/** The index of the first angle with an enabled clip over the frame; −1 when none. */
export function activeAngleAt(project: { readonly clips: readonly Clip[] }, settings: MulticamSettings, frame: number): number {
  return settings.trackIds.findIndex((trackId) => project.clips.some((clip) => clip.trackId === trackId && clip.disabled !== true && covers(clip, frame)));
}

/** The id of a piece cut off for an angle: earlier angle-cut suffixes are dropped. */
function angleCutId(clipId: string, timeText: string, counter: number): string {
  return `${clipId.replace(/_mc[A-Za-z0-9_]*$/, '')}_mc${timeText}_${counter}`;
}

/** Cuts to an angle from a frame to the next cut point on the angle tracks. */
export function switchAngleAt(
  project: { readonly clips: readonly Clip[] },
  settings: MulticamSettings,
  frame: number,
  angleIndex: number,
  timeText: string,
): { readonly clips: readonly Clip[] } | { readonly error: string } {
  const n = angleIndex + 1;
  const trackId = settings.trackIds[angleIndex];
  if (trackId === undefined || angleIndex < 0) return { error: `沒有第 ${n} 台機位。` };
  if (!project.clips.some((clip) => clip.trackId === trackId && covers(clip, frame))) {
    return { error: `第 ${n} 台（${trackId.toUpperCase()}）在這個時間沒有畫面。` };
  }
  const angleTracks = new Set(settings.trackIds);
  let counter = 0;
  const splitAt = (clips: readonly Clip[], at: number): Clip[] =>
    clips.flatMap((clip) => {
      if (!angleTracks.has(clip.trackId) || !covers(clip, at) || clip.timelineStartFrame === at) return [clip];
      counter += 1;
      return [...splitClipForAngle(clip, at, angleCutId(clip.id, timeText, counter))];
    });
  let clips = splitAt(project.clips, frame);
  const ends = clips.filter((clip) => angleTracks.has(clip.trackId) && covers(clip, frame)).map(clipEndFrame);
  const until = Math.min(...ends);
  clips = splitAt(clips, until);
  clips = clips.map((clip) => {
    if (!angleTracks.has(clip.trackId) || clip.timelineStartFrame < frame || clip.timelineStartFrame >= until) return clip;
    if (clip.trackId === trackId) return clip.disabled === undefined ? clip : withoutKey(clip, 'disabled');
    return clip.disabled === true ? clip : { ...clip, disabled: true };
  });
  return { clips };
}
