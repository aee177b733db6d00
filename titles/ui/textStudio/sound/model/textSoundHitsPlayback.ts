// Which text sounds the timeline's playback plays: every hit of every title whose sound is on and
// whose track is not muted, sorted by frame; and, for one playhead move during forward playback,
// the hits passed over (previous < hit ≤ current) when the move is a step forward no longer than
// playback could have gone since the last move. A larger jump is a seek and plays nothing.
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
export const MAX_PLAYED_STEP_FRAMES = 12;

/** Frames playback may add beyond its own pace before a move counts as a seek. */
const PLAYED_STEP_SLACK_FRAMES = 4;

/** The longest gap between two moves, in milliseconds, that still widens the step played. */
const LONGEST_PLAYED_GAP_MS = 2000;

/**
 * The largest forward move that still counts as playback when `elapsedMs` have passed since the last
 * one: on a busy machine the clock's moves come late and long, and a hit they pass must still sound.
 */
export function playedStepFrames(elapsedMs: number, fps: number, playbackRate: number): number {
  if (!(elapsedMs > 0) || !(fps > 0) || !(playbackRate > 0)) return MAX_PLAYED_STEP_FRAMES;
  const paced = (Math.min(elapsedMs, LONGEST_PLAYED_GAP_MS) / 1000) * fps * playbackRate;
  return Math.max(MAX_PLAYED_STEP_FRAMES, Math.ceil(paced) + PLAYED_STEP_SLACK_FRAMES);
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

/** The hits one playhead move plays: forward playback, a step of at most `maxStep` frames. */
export function hitsToPlay(
  hits: readonly TextSoundHit[],
  previous: number,
  current: number,
  playbackRate: number,
  maxStep: number = MAX_PLAYED_STEP_FRAMES,
): readonly TextSoundHit[] {
  if (!(playbackRate > 0) || current - previous > maxStep) return [];
  return hitsBetween(hits, previous, current);
}
