// The track a new title goes to when the caller names none.
import { isPictureTrack } from '../../../../project/ui/model/tracks.ts';
import type { Track } from './types.ts';

function choose(tracks: readonly Track[]): string | undefined {
  const targeted = tracks.find((track) => track.targeted === true && isPictureTrack(track));
  if (targeted) return targeted.id;
  const v1 = tracks.find((track) => track.id === 'v1');
  if (v1 && isPictureTrack(v1)) return v1.id;
  return tracks.find(isPictureTrack)?.id;
}

/**
 * The first targeted video or text track, else v1 when it is one, else the first video or text
 * track, else "v1" — looking at unlocked tracks first, so a title never lands on a locked track
 * while a free one exists.
 */
export function defaultTextTrack(document: { readonly tracks: readonly Track[] }): string {
  return choose(document.tracks.filter((track) => track.locked !== true)) ?? choose(document.tracks) ?? 'v1';
}
