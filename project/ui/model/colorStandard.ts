// The project's colour standard: transfer characteristic and size of the output, and how media
// transfer names map onto it.
import { isFiniteNumber, isRecord, type JsonRecord } from './records.ts';

export type ColorTransfer = 'rec709' | 'hlg' | 'pq';
export type ColorViewer = 'mac' | 'tv' | 'web';

export interface ColorStandard {
  readonly transfer: ColorTransfer;
  readonly width: number;
  readonly height: number;
  readonly source: 'auto' | 'manual';
  readonly viewer?: unknown;
  readonly showOverRange?: unknown;
  readonly [key: string]: unknown;
}

/** The transfer class of a medium's colour transfer name. */
export function transferClass(name: unknown): ColorTransfer {
  if (typeof name !== 'string') return 'rec709';
  const lower = name.toLowerCase();
  if (lower === 'arib-std-b67') return 'hlg';
  if (lower === 'smpte2084' || lower === 'smpte-st-2084' || lower === 'pq') return 'pq';
  return 'rec709';
}

/** How a stored viewer reads: "mac" unless it names one of the others. */
export function colorViewer(standard: { readonly viewer?: unknown }): ColorViewer {
  return standard.viewer === 'tv' || standard.viewer === 'web' ? standard.viewer : 'mac';
}

export function isStandardRange(standard: { readonly transfer?: unknown } | undefined): boolean {
  return !(standard?.transfer === 'hlg' || standard?.transfer === 'pq');
}

/** Colour kind of a clip's picture: "hlg" or "pq" for video of that transfer, else "sdr". */
export function clipColorKind(asset: { readonly type?: unknown; readonly colorTransfer?: unknown } | undefined): 'sdr' | 'hlg' | 'pq' {
  if (asset?.type !== 'video') return 'sdr';
  const transfer = transferClass(asset.colorTransfer);
  return transfer === 'rec709' ? 'sdr' : transfer;
}

export function manualColorStandard(transfer: ColorTransfer, width: number, height: number): ColorStandard {
  return { transfer, width, height, source: 'manual' };
}

interface ColorDocument {
  readonly colorStandard?: unknown;
  readonly assets: readonly JsonRecord[];
  readonly clips: readonly { readonly assetId: string; readonly timelineStartFrame: number }[];
}

/**
 * Fills in the automatic colour standard: a stored "srgb" transfer reads as "rec709"; an existing
 * standard stays; without one the first video used by the earliest clip (else the first video asset)
 * gives transfer and size. A document without video is returned unchanged.
 */
export function completeColorStandard<D extends ColorDocument>(document: D): D & { readonly colorStandard?: unknown } {
  const existing = document.colorStandard;
  if (isRecord(existing)) {
    return existing.transfer === 'srgb' ? { ...document, colorStandard: { ...existing, transfer: 'rec709' } } : document;
  }
  const videos = document.assets.filter((asset) => asset.type === 'video');
  if (videos.length === 0) return document;
  const byStart = [...document.clips].sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  let video: JsonRecord | undefined;
  for (const clip of byStart) {
    video = videos.find((asset) => asset.id === clip.assetId);
    if (video) break;
  }
  video ??= videos[0];
  const colorStandard: ColorStandard = {
    transfer: transferClass(video.colorTransfer),
    width: isFiniteNumber(video.width) && video.width > 0 ? video.width : 3840,
    height: isFiniteNumber(video.height) && video.height > 0 ? video.height : 2160,
    source: 'auto',
  };
  return { ...document, colorStandard };
}
