// Where a clip sits on the canvas, in design pixels: the box a text is drawn in, the fitted box of a
// sticker or a picture, and the base scale the corner double press returns to. Also which clips the
// monitor lets the user pick and transform at the playhead.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { isStickerAsset } from '../../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../project/ui/model/clipTransform.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import { isTrackPlaying, type Track } from '../../../../project/ui/model/tracks.ts';
import { finiteOr } from '../../../../project/ui/model/records.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { withRendererDefaults } from '../../../../pages/ui/clipState/rendererDefaults.ts';
import { textCanvasRect } from '../../../../pages/ui/textCards/canvasGeometry.ts';
import { layoutCaption, type LayoutStyle } from '../../../../pages/ui/textLayout/index.ts';
import type { Box, CanvasSize } from './transformGesture.ts';

function assetSize(asset: Asset | undefined): CanvasSize | undefined {
  const width = Number(asset?.width);
  const height = Number(asset?.height);
  return width > 0 && height > 0 ? { width, height } : undefined;
}

/** The scale at which a sticker fits the canvas; 1 for anything else. */
export function baseScaleOf(clip: Clip, asset: Asset | undefined, canvas: CanvasSize): number {
  const size = assetSize(asset);
  if (!isStickerAsset(asset) || !size) return 1;
  return Math.min(canvas.width / size.width, canvas.height / size.height);
}

/**
 * The box of a title at its transform where the title renderer draws it: its style with the
 * renderer's defaults, placed by the caption layout, measured as a box when it is anchored or framed.
 */
export function titleBox(clip: Clip, style: unknown, transform: ClipTransform, canvas: CanvasSize): Box {
  const text = typeof clip.text === 'string' ? clip.text : typeof clip.label === 'string' ? clip.label : '';
  const design = normalizeTextStyle(withRendererDefaults(style));
  const caption = layoutCaption({ canvasSize: canvas, style: design, text });
  const placed = { ...design, xPercent: caption.xPercent, yPercent: caption.yPercent, widthPercent: caption.widthPercent } as unknown as LayoutStyle;
  const lines = caption.breakOffsets.length > 0 ? breakLines(text, caption.breakOffsets) : text;
  return textCanvasRect(lines, placed, transform, canvas.width, canvas.height, clip.textRuns);
}

/** The text with a line break at each offset where the caption layout breaks it. */
function breakLines(text: string, offsets: readonly number[]): string {
  let out = '';
  let from = 0;
  for (const offset of [...offsets].sort((a, b) => a - b)) {
    if (offset <= from || offset >= text.length || text[offset - 1] === '\n') continue;
    out += `${text.slice(from, offset)}\n`;
    from = offset;
  }
  return out + text.slice(from);
}

/**
 * The box of a clip at its transform. Texts the box the title renderer draws them in; stickers their
 * own size times the scale; other pictures the canvas-fitted size times the scale (the whole canvas
 * without a size). A text's style at the frame may be given; its stored style is used otherwise.
 */
export function clipBox(clip: Clip, asset: Asset | undefined, transform: ClipTransform, canvas: CanvasSize, textStyle?: unknown): Box {
  if (isTitleClip(clip)) return titleBox(clip, textStyle ?? clip.textStyle ?? {}, transform, canvas);
  const size = assetSize(asset);
  const scale = finiteOr(transform.scale, 1);
  let width = canvas.width;
  let height = canvas.height;
  if (size && isStickerAsset(asset)) {
    width = size.width;
    height = size.height;
  } else if (size) {
    const fit = Math.min(canvas.width / size.width, canvas.height / size.height);
    width = size.width * fit;
    height = size.height * fit;
  }
  width *= scale * finiteOr(transform.stretchX, 1);
  height *= scale * finiteOr(transform.stretchY, 1);
  const cx = (0.5 + finiteOr(transform.xPercent, 0) / 100) * canvas.width;
  const cy = (0.5 + finiteOr(transform.yPercent, 0) / 100) * canvas.height;
  return { x: cx - width / 2, y: cy - height / 2, width, height, rotation: finiteOr(transform.rotation, 0) };
}

/** The clip covers the frame. */
export function clipShownAt(clip: Clip, frame: number): boolean {
  return frame >= clip.timelineStartFrame && frame < clip.timelineStartFrame + clipPlacedFrames(clip);
}

function trackShows(tracks: readonly Track[], trackId: string): boolean {
  const track = tracks.find((candidate) => candidate.id === trackId);
  return track === undefined || isTrackPlaying(track, tracks);
}

interface PickDocument {
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
}

/** Sticker clips and visible text clips under the playhead, except the selected one: the pick targets. */
export function pickableClipsAt(document: PickDocument, frame: number, selectedClipId: string | undefined): readonly Clip[] {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  return document.clips.filter((clip) => {
    if (clip.id === selectedClipId || clip.disabled === true || !clipShownAt(clip, frame)) return false;
    if (!trackShows(document.tracks, clip.trackId)) return false;
    return isTitleClip(clip) || isStickerAsset(assets.get(clip.assetId));
  });
}

/**
 * Whether the selected clip may carry a transform box at the frame: a clip on V1, or a text or
 * sticker shown at the playhead (the monitor's own conditions — mode, pause, editors — come first).
 */
export function transformableAt(clip: Clip, asset: Asset | undefined, frame: number): boolean {
  if (clip.trackId === 'v1') return true;
  return (isTitleClip(clip) || isStickerAsset(asset)) && clipShownAt(clip, frame);
}
