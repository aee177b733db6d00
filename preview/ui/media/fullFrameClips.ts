// Clips hidden behind a full-frame opaque picture: a video or picture that fills the canvas exactly,
// untouched by a matte, a cutout, a move, a turn or fading, hides everything on the tracks under it,
// so the preview need not draw those.
import { isStickerAsset, type Asset } from '../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { activePersonCutout } from '../../../project/ui/model/personCutout.ts';
import { isTrackPlaying, type Track } from '../../../project/ui/model/tracks.ts';

interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

/** The clip's transform at a frame, as far as covering needs it; nothing when it has none. */
export type TransformAt = (
  clip: Clip,
  frame: number,
) => { readonly scale?: number; readonly xPercent?: number; readonly yPercent?: number; readonly rotation?: number; readonly opacity?: number } | undefined;

interface CoverDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

/** The native player's stand-in of a video in the page's copy of the project. */
function isNativePreviewPlaceholder(asset: Asset): boolean {
  return asset.type === 'generated' && typeof asset.path === 'string' && asset.path.startsWith('generated://native-preview/');
}

/** Whether the clip's picture covers the whole canvas with no transparent part at `frame`. */
export function isFullFrameOpaque(clip: Clip, asset: Asset | undefined, frame: number, canvas: CanvasSize, transformAt: TransformAt): boolean {
  if (!asset || isStickerAsset(asset)) return false;
  if (asset.type !== 'video' && asset.type !== 'image' && !isNativePreviewPlaceholder(asset)) return false;
  if (clip.trackMatte?.enabled || activePersonCutout(clip)) return false;
  const width = Number(asset.width);
  const height = Number(asset.height);
  if (!(width > 0 && height > 0 && canvas.width > 0 && canvas.height > 0)) return false;
  const aspect = width / height;
  const canvasAspect = canvas.width / canvas.height;
  if (Math.abs(aspect - canvasAspect) / canvasAspect > 0.01) return false;
  const transform = transformAt(clip, frame);
  if (!transform) return true;
  return (
    (transform.scale ?? 1) >= 1 && (transform.xPercent ?? 0) === 0 && (transform.yPercent ?? 0) === 0 && (transform.rotation ?? 0) === 0 && (transform.opacity ?? 1) >= 1
  );
}

/** Whether a visible video track above the clip's holds, at `frame`, a full-frame opaque clip. */
export function isCoveredByFullFrameClip(document: CoverDocument, clip: Clip, frame: number, canvas: CanvasSize, transformAt: TransformAt): boolean {
  const index = document.tracks.findIndex((track) => track.id === clip.trackId);
  if (index <= 0) return false;
  const above = new Set(
    document.tracks
      .slice(0, index)
      .filter((track) => track.type === 'video' && isTrackPlaying(track, document.tracks))
      .map((track) => track.id),
  );
  if (above.size === 0) return false;
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  return document.clips.some(
    (other) =>
      other !== clip &&
      above.has(other.trackId) &&
      other.disabled !== true &&
      !isTitleClip(other) &&
      other.timelineStartFrame <= frame &&
      frame < clipEndFrame(other) &&
      isFullFrameOpaque(other, assets.get(other.assetId), frame, canvas, transformAt),
  );
}
