// The source frames of a clip as the plug-in renderers number them: index 0 is the clip's first
// source frame at the media's own rate, up to the last whole frame before the out-point.

export const SOURCE_RANGE_ERROR = '外掛來源時間範圍不合理。';

export interface SourceFrameRange {
  /** Source frames per second (the project rate when the source has none). */
  readonly sourceFps: number;
  /** The last frame index of the clip. */
  readonly last: number;
  /** The media frame number of index 0. */
  readonly first: number;
  /** The frame index at a media time in seconds. */
  indexAt(seconds: number): number;
  /** The media time (seconds) to show for a frame index, a quarter frame in, before the out-point. */
  timeOf(index: number): number;
}

/** The range of a clip's source frames, or the range error for rates or frames that make none. */
export function sourceFrameRange(fps: number, sourceFps: number | undefined, sourceInFrame: number, sourceOutFrame: number): SourceFrameRange {
  const rate = typeof sourceFps === 'number' && sourceFps > 0 ? sourceFps : fps;
  if (!(fps > 0) || !Number.isFinite(fps) || !Number.isFinite(rate) || !(sourceInFrame >= 0) || !(sourceOutFrame > sourceInFrame)) throw SOURCE_RANGE_ERROR;
  const start = sourceInFrame / fps;
  const last = Math.max(0, Math.round(((sourceOutFrame - sourceInFrame) / fps) * rate) - 1);
  const first = Math.ceil(start * rate - 0.0001);
  return {
    sourceFps: rate,
    last,
    first,
    indexAt: (seconds) => Math.min(last, Math.max(0, Math.floor(seconds * rate + 0.0001) - first)),
    timeOf: (index) => Math.min(sourceOutFrame / fps - 0.000001, (first + index + 0.25) / rate),
  };
}
