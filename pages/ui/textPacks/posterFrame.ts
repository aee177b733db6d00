// Where in a pack's short clip its poster frame is taken: the ratio read back from the poster's
// file name, the percent shown, the time the preview seeks to and the range control's id.

const POSTER_NAME = /^短影片 (\d{1,3})% 影格\.png$/;

/** Any ratio as one in 0..1; a value that is not a finite number counts as the middle. */
function clampPosterRatio(ratio: unknown): number {
  if (typeof ratio !== 'number' || !Number.isFinite(ratio)) return 0.5;
  return Math.min(1, Math.max(0, ratio));
}

/** The ratio a poster made from the clip was taken at, from its file name; else the middle. */
export function posterRatioFromFileName(fileName: string | undefined): number {
  const match = fileName === undefined ? null : POSTER_NAME.exec(fileName);
  return match ? clampPosterRatio(Number(match[1]) / 100) : 0.5;
}

export function posterPercent(ratio: number): number {
  return Math.round(clampPosterRatio(ratio) * 100);
}

/** The second the preview shows for a ratio; 0 while the duration is unknown. */
export function posterSeekSeconds(ratio: number, duration: number): number {
  if (!Number.isFinite(duration) || duration <= 0) return 0;
  return Math.min(duration * 0.999, duration * clampPosterRatio(ratio));
}

export function posterFrameInputId(motionKey: string): string {
  return `text-pack-poster-frame-${motionKey.replace(/[^A-Za-z0-9_-]/g, '-')}`;
}
