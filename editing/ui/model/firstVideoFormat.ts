// The first video placed on an empty timeline decides the project's format: its canvas (when the
// user never chose one) and its colour standard (unless the user fixed it by hand).
import type { Asset } from '../../../project/ui/model/assets.ts';
import { aspectRatioForSize, canvasSizeForStyleGuide, normalizeCanvasSize, type CanvasSize } from '../../../project/ui/model/canvas.ts';
import { transferClass, type ColorStandard, type ColorTransfer } from '../../../project/ui/model/colorStandard.ts';
import { isFiniteNumber, isRecord, type JsonRecord } from '../../../project/ui/model/records.ts';

interface FormatDocument {
  readonly id?: unknown;
  readonly activeSequenceId?: unknown;
  readonly tracks: readonly { readonly id: string; readonly type: string }[];
  readonly clips: readonly { readonly assetId: string; readonly trackId: string; readonly timelineStartFrame: number }[];
  readonly assets: readonly Asset[];
  readonly styleGuide: JsonRecord;
  readonly colorStandard?: unknown;
}

function videoTrackIds(document: FormatDocument): Set<string> {
  return new Set(document.tracks.filter((track) => track.type === 'video').map((track) => track.id));
}

function positive(value: unknown): value is number {
  return isFiniteNumber(value) && value > 0;
}

/** A hand-set transfer stays; an older "srgb" (or anything unknown) reads as rec709. */
function manualTransfer(transfer: unknown): ColorTransfer {
  return transfer === 'hlg' || transfer === 'pq' ? transfer : 'rec709';
}

/** Runs with the document before and after a change; returns `next` itself when nothing applies. */
export function adoptFirstVideoFormat<D extends FormatDocument>(previous: FormatDocument, next: D): D {
  if (previous.id !== next.id || previous.activeSequenceId !== next.activeSequenceId) return next;
  const previousVideoTracks = videoTrackIds(previous);
  if (previous.clips.some((clip) => previousVideoTracks.has(clip.trackId))) return next;
  const nextVideoTracks = videoTrackIds(next);
  const assets = new Map(next.assets.map((asset) => [asset.id, asset]));
  const video = [...next.clips]
    .filter((clip) => nextVideoTracks.has(clip.trackId))
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame)
    .map((clip) => assets.get(clip.assetId))
    .find((asset) => asset?.type === 'video');
  if (!video || !positive(video.width) || !positive(video.height)) return next;
  const manual = isRecord(previous.colorStandard) && previous.colorStandard.source === 'manual' ? previous.colorStandard : undefined;
  const styleGuide = next.styleGuide;
  const untouched = !isRecord(styleGuide.canvasSize) && styleGuide.aspectRatio === '16:9';
  let canvas: CanvasSize;
  if (!untouched) canvas = canvasSizeForStyleGuide(styleGuide);
  else if (manual && positive(manual.width) && positive(manual.height)) canvas = normalizeCanvasSize({ width: manual.width, height: manual.height });
  else canvas = normalizeCanvasSize({ width: video.width, height: video.height });
  const base = manual ?? (isRecord(next.colorStandard) ? next.colorStandard : {});
  const colorStandard: ColorStandard = {
    ...base,
    transfer: manual ? manualTransfer(manual.transfer) : transferClass(video.colorTransfer),
    source: manual ? 'manual' : 'auto',
    width: canvas.width,
    height: canvas.height,
  };
  return {
    ...next,
    styleGuide: { ...styleGuide, canvasSize: canvas, aspectRatio: aspectRatioForSize(canvas) },
    colorStandard,
  };
}
