// The source monitor's counting rules: how long an asset is for the monitor, the In/Out range and
// the shown frame kept inside it, the frame an asset opens on, and the keys that place the range.
import type { Asset } from '../../../../project/ui/model/assets.ts';

export interface SourceRange {
  readonly inFrame: number;
  readonly outFrame: number;
}

/** Seconds an asset without a known length lasts in the monitor. */
const UNKNOWN_LENGTH_SECONDS = 5;

function finiteOr(value: number | undefined, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** The asset's length in frames for the monitor: its own when positive, else five seconds, at least 1. */
export function sourceAssetLength(asset: Pick<Asset, 'durationFrames'> | undefined, fps: number): number {
  const own = asset?.durationFrames;
  const rate = Number.isFinite(fps) && fps > 0 ? fps : 30;
  const length = typeof own === 'number' && Number.isFinite(own) && own > 0 ? own : rate * UNKNOWN_LENGTH_SECONDS;
  return Math.max(1, Math.round(length));
}

/** In clamped to 0..length − 1 and Out to In + 1..length, both rounded; a missing In is 0, a missing Out the length. */
export function normalizeSourceRange(inFrame: number | undefined, outFrame: number | undefined, length: number): SourceRange {
  const total = Math.max(1, Math.round(finiteOr(length, 1)));
  const start = Math.min(total - 1, Math.max(0, Math.round(finiteOr(inFrame, 0))));
  const end = Math.min(total, Math.max(start + 1, Math.round(finiteOr(outFrame, total))));
  return { inFrame: start, outFrame: end };
}

/** A frame inside 0..max(1, length) (the length itself allowed); a frame that is not a number is 0. */
export function clampSourceFrame(frame: number | undefined, length: number): number {
  const limit = Math.max(1, Math.round(finiteOr(length, 1)));
  return Math.min(limit, Math.max(0, Math.round(finiteOr(frame, 0))));
}

/** A video opened from its first frame shows frame 1 (frame 0 is often black); anything else its In. */
export function defaultSourceFrame(asset: Pick<Asset, 'type'>, inFrame: number, outFrame: number): number {
  if (asset.type === 'video' && inFrame === 0) return Math.min(1, outFrame - 1);
  return inFrame;
}

export type SourceKeyMode = 'insert' | 'overwrite';

/** Comma (also the full-width one) inserts, period (also 。) overwrites; other keys mean nothing. */
export function sourceEditKey(event: { readonly code?: string; readonly key?: string }): SourceKeyMode | undefined {
  if (event.code === 'Comma' || event.key === ',' || event.key === '，') return 'insert';
  if (event.code === 'Period' || event.key === '.' || event.key === '。') return 'overwrite';
  return undefined;
}
