// The timing of a title card that was rendered to a movie and plays in the monitor in place of the
// live-drawn title: where the movie should be at a playhead frame, when to seek it, at what rate.

/** Seconds into the card movie at a playhead frame: the time since the clip's start, never negative. */
export function cardLayerSeconds(playheadFrame: number, clipStartFrame: number, fps: number): number {
  const rate = Number.isFinite(fps) ? Math.max(1, fps) : 30;
  return Math.max(0, (playheadFrame - clipStartFrame) / rate);
}

/** A playing movie is left alone within a tenth of a second; a paused one within half a frame at 30 fps. */
export function cardNeedsSeek(videoSeconds: number, layerSeconds: number, playing: boolean): boolean {
  return Math.abs(videoSeconds - layerSeconds) > (playing ? 0.1 : 1 / 60);
}

/** The movie's rate for the preview's: its size, 0.25..4; 1 when the preview rate is zero or unusable. */
export function cardPlaybackRate(rate: number): number {
  if (!Number.isFinite(rate) || rate === 0) return 1;
  return Math.min(4, Math.max(0.25, Math.abs(rate)));
}

/** Copying a frame that takes longer than this is reported. */
export const SLOW_CARD_DRAW_MS = 20;
