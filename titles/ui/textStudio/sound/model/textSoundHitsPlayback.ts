// Which text sounds the timeline's playback plays: every hit of every title whose sound is on and
// whose track is not muted, sorted by frame; and, for one playhead move during forward playback,
// the hits passed over (previous < hit ≤ current) when the move is the playback clock's own. A jump
// is a seek and plays nothing.
import { buildTextSoundExport, hasTextSound, type TextSoundId, type TextSoundProject } from '../../../../../pages/ui/textSound/index.ts';

/** One sound to play at a timeline frame. */
export interface TextSoundHit {
  readonly frame: number;
  readonly clipId: string;
  /** The built-in sound, or else the file of the project's audio asset. */
  readonly soundId?: TextSoundId;
  readonly assetPath?: string;
  readonly volume: number;
}

/** The largest forward move of the playhead, in frames, that plays the hits it passes however soon
 * it follows the last move. */
const MAX_PLAYED_STEP_FRAMES = 12;

/** Frames the playback clock may run ahead of its own pace before a move counts as a seek. */
const CLOCK_SLACK_FRAMES = 6;

/** The longest move, in seconds of playback, that still counts as playback. */
const LONGEST_PLAYED_SECONDS = 2;

/** Where and when a run of playback moves started, at which rate: the pace the clock keeps. */
export interface PlaybackPace {
  readonly frame: number;
  readonly at: number;
  readonly rate: number;
}

/**
 * Whether a forward move during playback is the clock's own: a step of at most 12 frames, or, on a
 * busy machine whose clock moves come late and long, a step that lands no further than the pace
 * since `pace` allows. A seek lands ahead of the pace.
 */
export function isPlaybackMove(previous: number, current: number, playbackRate: number, fps: number, now: number, pace: PlaybackPace | undefined): boolean {
  const step = current - previous;
  if (!(playbackRate > 0) || !(step > 0)) return false;
  if (step <= MAX_PLAYED_STEP_FRAMES) return true;
  if (!pace || pace.rate !== playbackRate || !(fps > 0) || step > LONGEST_PLAYED_SECONDS * fps * playbackRate) return false;
  return current <= pace.frame + ((now - pace.at) / 1000) * fps * playbackRate + CLOCK_SLACK_FRAMES;
}

/** Every text sound hit of the project, sorted by frame (ties in clip order). */
export function projectTextSoundHits(project: TextSoundProject): readonly TextSoundHit[] {
  const fps = typeof project.fps === 'number' ? project.fps : Number.NaN;
  const muted = new Set(project.tracks.filter((track) => track.muted === true).map((track) => track.id));
  const hits: TextSoundHit[] = [];
  for (const clip of project.clips) {
    if (!hasTextSound(clip) || muted.has(clip.trackId)) continue;
    const sound = buildTextSoundExport(clip, fps, project.assets, project.projectRootPath);
    if (!sound) continue;
    const what = sound.builtinId ? { soundId: sound.builtinId } : { assetPath: sound.assetPath };
    for (const offset of sound.hitOffsetsFrames) hits.push({ frame: clip.timelineStartFrame + offset, clipId: clip.id, ...what, volume: sound.volume });
  }
  return hits.sort((a, b) => a.frame - b.frame);
}

/** The index of the first hit after `frame` in the sorted hits. */
function firstAfter(hits: readonly TextSoundHit[], frame: number): number {
  let low = 0;
  let high = hits.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (hits[middle].frame <= frame) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The hits with previous < frame ≤ current, in order. */
export function hitsBetween(hits: readonly TextSoundHit[], previous: number, current: number): readonly TextSoundHit[] {
  if (!(current > previous)) return [];
  return hits.slice(firstAfter(hits, previous), firstAfter(hits, current));
}

/** The hits one playhead move plays without a known pace: forward playback, a step of at most 12 frames. */
export function hitsToPlay(hits: readonly TextSoundHit[], previous: number, current: number, playbackRate: number): readonly TextSoundHit[] {
  return isPlaybackMove(previous, current, playbackRate, Number.NaN, 0, undefined) ? hitsBetween(hits, previous, current) : [];
}
