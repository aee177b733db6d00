// Sampling the current frame for the readability check: each picture under the caption (video, image,
// canvas or bitmap), the lowest first, is drawn to cover a small opaque canvas over the project's solid
// colour, placed by its clip's transform, and the pixels are read back for the arithmetic in
// readability.ts.
import { readabilityReport, readabilitySampleSize, type ReadabilityReport, type ReadabilityStyle } from './readability.ts';

export interface FrameTransform {
  readonly xPercent?: number;
  readonly yPercent?: number;
  readonly rotation?: number;
  readonly scale?: number;
  readonly opacity?: number;
}

type FramePicture = HTMLVideoElement | HTMLImageElement | HTMLCanvasElement | ImageBitmap;

function pictureSize(source: FramePicture): { readonly width: number; readonly height: number } {
  if (typeof HTMLVideoElement !== 'undefined' && source instanceof HTMLVideoElement) return { width: source.videoWidth, height: source.videoHeight };
  if (typeof HTMLImageElement !== 'undefined' && source instanceof HTMLImageElement) return { width: source.naturalWidth, height: source.naturalHeight };
  return { width: source.width, height: source.height };
}

/** One picture of the frame with its clip's placement. */
export interface FrameLayer {
  readonly source: FramePicture;
  readonly transform?: FrameTransform;
}

function drawLayer(context: CanvasRenderingContext2D, size: { readonly width: number; readonly height: number }, { source, transform = {} }: FrameLayer): void {
  const picture = pictureSize(source);
  if (!(picture.width > 0 && picture.height > 0)) throw new Error('目前影格尚未準備完成。');
  const cover = Math.max(size.width / picture.width, size.height / picture.height);
  context.save();
  context.translate(size.width / 2 + ((transform.xPercent ?? 0) / 100) * size.width, size.height / 2 + ((transform.yPercent ?? 0) / 100) * size.height);
  context.rotate(((transform.rotation ?? 0) * Math.PI) / 180);
  const scale = transform.scale ?? 1;
  context.scale(scale, scale);
  context.globalAlpha = Math.min(1, Math.max(0, transform.opacity ?? 1));
  const width = picture.width * cover;
  const height = picture.height * cover;
  context.drawImage(source, -width / 2, -height / 2, width, height);
  context.restore();
}

/**
 * Grades the caption over the frame: `layers` are the pictures under it, the lowest first, each
 * drawn over the ones before (a picture in picture over the shot behind it); without them, `source`
 * placed by `transform` alone.
 */
export function analyzeFrameReadability(input: {
  readonly canvasSize: { readonly width: number; readonly height: number };
  readonly source?: FramePicture;
  readonly solidColor?: string;
  readonly transform?: FrameTransform;
  readonly layers?: readonly FrameLayer[];
  readonly style: ReadabilityStyle;
}): ReadabilityReport {
  if (typeof document === 'undefined') throw new Error('目前環境沒有可用的畫面取樣器。');
  const { canvasSize } = input;
  const layers = input.layers ?? (input.source ? [{ source: input.source, transform: input.transform }] : []);
  if (layers.length === 0) throw new Error('目前影格尚未準備完成。');
  const size = readabilitySampleSize(canvasSize.width, canvasSize.height);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d', { willReadFrequently: true, alpha: false });
  if (!context) throw new Error('無法建立本機影格分析畫布。');
  context.fillStyle = input.solidColor ?? '#000000';
  context.fillRect(0, 0, size.width, size.height);
  for (const layer of layers) drawLayer(context, size, layer);
  const pixels = context.getImageData(0, 0, size.width, size.height).data;
  return readabilityReport({ pixels, width: size.width, height: size.height, style: input.style, canvasSize });
}
