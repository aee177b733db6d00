// How a video sticker's hidden decoder follows the preview: where it should be, when a drift is worth
// a seek (seeking a playing video stutters, so small drifts are left alone), and the rate it plays at.

/** A playing sticker is re-seeked only past this drift, in seconds. */
export const PLAYING_SEEK_DRIFT = 0.08;
/** A paused sticker shows the exact frame: it seeks past half a frame at 60 fps. */
export const PAUSED_SEEK_DRIFT = 1 / 120;
/** A failed paint is tried again this often, this many times. */
export const PAINT_RETRY_MS = 30;
export const PAINT_RETRIES = 40;

/**
 * The time the sticker's video shows: the clip's local time, inside the video. Sticker movies loop
 * (as the export plays them), so a clip longer than its movie starts it again.
 */
export function stickerTargetSeconds(localSeconds: number, duration: number): number {
  const time = Math.max(0, Number.isFinite(localSeconds) ? localSeconds : 0);
  if (!(duration > 0) || !Number.isFinite(duration)) return time;
  return Math.min(time % duration, duration - 0.001);
}

/** Whether the video must seek from `current` to `target`. */
export function stickerNeedsSeek(current: number, target: number, playing: boolean): boolean {
  return Math.abs(current - target) > (playing ? PLAYING_SEEK_DRIFT : PAUSED_SEEK_DRIFT);
}

/** The video's rate: the preview's speed whatever its direction, within 0.25..4 (1 when unknown). */
export function stickerPlaybackRate(rate: number | undefined): number {
  if (rate === undefined || !Number.isFinite(rate) || rate === 0) return 1;
  return Math.min(4, Math.max(0.25, Math.abs(rate)));
}
