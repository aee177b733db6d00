// Which moment of a title's fill media shows at the playhead: the clip's own time, looped over the
// media (or held on its last frame), floored to a tenth of a second so a playing title asks for ten
// frames a second, not one per monitor frame.

export interface FillMediaTiming {
  readonly durationSeconds?: unknown;
  readonly durationFrames?: unknown;
  readonly fps?: unknown;
}

const positive = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined);

/** The media's length in seconds, when it is known. */
export function fillMediaSeconds(asset: FillMediaTiming, projectFps: number): number | undefined {
  const seconds = positive(asset.durationSeconds);
  if (seconds !== undefined) return seconds;
  const frames = positive(asset.durationFrames);
  return frames === undefined ? undefined : frames / (positive(asset.fps) ?? Math.max(1, projectFps));
}

/** The media time asked for at the playhead, in seconds. */
export function mediaFillSeconds(asset: FillMediaTiming, clipStartFrame: number, playheadFrame: number, fps: number, loop: boolean): number {
  let time = Math.max(0, playheadFrame - clipStartFrame) / Math.max(1, fps);
  const duration = fillMediaSeconds(asset, fps);
  if (duration !== undefined) time = loop ? time % duration : Math.min(time, duration - 0.001);
  return Math.floor(time * 10 + 1e-9) / 10;
}
