// The clip under the playhead that the inspector shows while playback is paused and nothing is
// selected: a title on a shown picture track first, else the picture, else the sound.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../project/ui/model/clipTiming.ts';
import { clipsSoundingAt, visualClipsAt } from '../../../project/ui/model/mediaPaths.ts';
import type { Track } from '../../../project/ui/model/tracks.ts';

/** The clip is enabled and the frame lies in [start, start + timeline length). */
export function clipCoversFrame(clip: Pick<Clip, 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame' | 'speed' | 'disabled'>, frame: number): boolean {
  if (clip.disabled === true) return false;
  const start = clip.timelineStartFrame;
  return start <= frame && frame < start + clipTimelineFrames({ id: '', trackId: '', ...clip });
}

interface PlayheadDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

/**
 * The clip at the playhead: walking the tracks in order (sound and muted tracks skipped), the first
 * clip of a track that carries text and covers the frame; else the topmost picture clip at the
 * frame; else the first sound clip on a sound track; else none.
 */
export function clipAtPlayhead(project: PlayheadDocument, frame: number): Clip | undefined {
  for (const track of project.tracks) {
    if (track.type === 'audio' || track.muted === true) continue;
    const title = project.clips.find((clip) => clip.trackId === track.id && typeof clip.text === 'string' && clipCoversFrame(clip, frame));
    if (title) return title;
  }
  const picture = visualClipsAt(project, frame)[0];
  if (picture) return picture;
  const soundTracks = new Set(project.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  return clipsSoundingAt(project, frame).find((clip) => soundTracks.has(clip.trackId));
}
