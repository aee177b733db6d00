// The studio's own playhead: which frames of the card it may show, where playing starts, and the
// frame an animation-frame tick shows (wrapping at the card's end).
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../../project/ui/model/clipTiming.ts';

/** The card's first and last timeline frames. */
export interface StudioRange {
  readonly first: number;
  readonly last: number;
}

export function studioRange(clip: Clip): StudioRange {
  const first = clip.timelineStartFrame;
  return { first, last: Math.max(first, clipEndFrame(clip) - 1) };
}

/** The frame shown: the playhead clamped to the card. */
export function shownStudioFrame(frame: number, range: StudioRange): number {
  return Math.min(range.last, Math.max(range.first, Math.floor(frame)));
}

/** The studio's first frame: the host's playhead when it lies on the card, else the card's first frame. */
export function initialStudioFrame(hostFrame: number, range: StudioRange): number {
  return Number.isFinite(hostFrame) && hostFrame >= range.first && hostFrame <= range.last ? Math.floor(hostFrame) : range.first;
}

/** Where playing starts: the current frame, or the first frame when the playhead is at or past the last. */
export function playbackStartFrame(frame: number, range: StudioRange): number {
  return frame >= range.last || frame < range.first ? range.first : Math.floor(frame);
}

export interface PlaybackTick {
  readonly frame: number;
  /** True when the end was reached: the clock restarts from the first frame. */
  readonly wrapped: boolean;
}

/** The frame an animation frame shows, `elapsedSeconds` after playing started at `startFrame`. */
export function playbackTick(startFrame: number, elapsedSeconds: number, fps: number, range: StudioRange): PlaybackTick {
  const frame = startFrame + Math.floor(Math.max(0, elapsedSeconds) * fps);
  return frame > range.last ? { frame: range.first, wrapped: true } : { frame, wrapped: false };
}

/** The project's frame rate: 30 when it has none. */
export function studioFps(fps: unknown): number {
  return typeof fps === 'number' && Number.isFinite(fps) && fps > 0 ? fps : 30;
}
