// Lock rules of the timeline: no edit changes, adds or removes a clip on a locked track. Every caller
// checks with these before it commits, and shows `lockedTrackMessage` when it refuses.
import { deepEqual } from '../../../../project/ui/model/records.ts';
import type { Clip, Track } from './types.ts';

interface LockProject {
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
}

function lockedTrackIds(project: { readonly tracks: readonly Track[] }): Set<string> {
  return new Set(project.tracks.filter((track) => track.locked === true).map((track) => track.id));
}

export function touchesLockedTrack(project: LockProject, clipIds: readonly string[]): boolean {
  const locked = lockedTrackIds(project);
  if (locked.size === 0) return false;
  const ids = new Set(clipIds);
  return project.clips.some((clip) => ids.has(clip.id) && locked.has(clip.trackId));
}

/** Some clip on a locked track would be changed, removed or added (clips compared as whole records). */
export function changesLockedTracks(project: LockProject, nextClips: readonly Clip[]): boolean {
  const locked = lockedTrackIds(project);
  if (locked.size === 0) return false;
  const before = new Map(project.clips.map((clip) => [clip.id, clip]));
  const after = new Map(nextClips.map((clip) => [clip.id, clip]));
  const differs = (a: Clip | undefined, b: Clip | undefined) => a !== b && (a === undefined || b === undefined || !deepEqual(a, b));
  for (const clip of project.clips) {
    if (locked.has(clip.trackId) && differs(clip, after.get(clip.id))) return true;
  }
  for (const clip of nextClips) {
    if (locked.has(clip.trackId) && differs(before.get(clip.id), clip)) return true;
  }
  return false;
}

/** "鎖定軌道不能修改：V1, A1。" for the locked tracks (all, or those among `trackIds`); "鎖定軌道不能修改。" when none. */
export function lockedTrackMessage(project: { readonly tracks: readonly Track[] }, trackIds?: readonly string[]): string {
  const wanted = trackIds === undefined ? undefined : new Set(trackIds);
  const names = project.tracks.filter((track) => track.locked === true && (wanted === undefined || wanted.has(track.id))).map((track) => track.id.toUpperCase());
  return names.length === 0 ? '鎖定軌道不能修改。' : `鎖定軌道不能修改：${names.join(', ')}。`;
}
