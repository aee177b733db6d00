// Still frames of a playing video element: the painted-frame test (a black frame means the element
// has not painted yet) and snapshots encoded as WebP, on a canvas or in the decode worker.
import type { EncodedFrame, WorkerFrameEncoder } from '../../../preview/ui/frames/workerFrameEncoder.ts';
import { previewQualityProfile } from './previewQuality.ts';

export const BLACK_PROBE_WIDTH = 64;
export const BLACK_MEAN_THRESHOLD = 6;

/** The part of a 2D canvas the capture uses. */
export interface CaptureCanvas {
  width: number;
  height: number;
  getContext(kind: '2d', options?: { willReadFrequently?: boolean }): CaptureContext | null;
  toDataURL?(type: string, quality: number): string;
}

export interface CaptureContext {
  drawImage(image: CanvasImageSource, x: number, y: number, w: number, h: number): void;
  getImageData(x: number, y: number, w: number, h: number): { readonly data: ArrayLike<number> };
}

export type MakeCanvas = () => CaptureCanvas;

const documentCanvas: MakeCanvas = () => document.createElement('canvas') as unknown as CaptureCanvas;

/** The mean of all red, green and blue values of RGBA bytes. */
export function meanRgb(data: ArrayLike<number>): number {
  let sum = 0;
  let count = 0;
  for (let index = 0; index + 2 < data.length; index += 4) {
    sum += data[index] + data[index + 1] + data[index + 2];
    count += 3;
  }
  return count === 0 ? 0 : sum / count;
}

/** Whether a picture is (nearly) black, judged on a 64-pixel-wide copy; true without a size, false when drawing fails. */
export function isNearlyBlack(image: CanvasImageSource, width: number, height: number, makeCanvas: MakeCanvas = documentCanvas): boolean {
  if (!(width > 0) || !(height > 0)) return true;
  try {
    const canvas = makeCanvas();
    canvas.width = BLACK_PROBE_WIDTH;
    canvas.height = Math.max(1, Math.round((BLACK_PROBE_WIDTH * height) / width));
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) return false;
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    return meanRgb(context.getImageData(0, 0, canvas.width, canvas.height).data) < BLACK_MEAN_THRESHOLD;
  } catch {
    return false;
  }
}

interface SizedVideo {
  readonly videoWidth: number;
  readonly videoHeight: number;
}

/** A WebP still of the video's frame at the quality's size and snapshot quality; none for a black frame or on failure. */
export function captureFrameDataUrl(video: SizedVideo & CanvasImageSource, quality: unknown = 'good', makeCanvas: MakeCanvas = documentCanvas): string | undefined {
  const { videoWidth: width, videoHeight: height } = video;
  if (!(width > 0) || !(height > 0)) return undefined;
  const profile = previewQualityProfile(quality);
  const scale = Math.min(1, profile.maxDimension / Math.max(width, height));
  try {
    const canvas = makeCanvas();
    canvas.width = Math.max(1, Math.round(width * scale));
    canvas.height = Math.max(1, Math.round(height * scale));
    const context = canvas.getContext('2d');
    if (!context) return undefined;
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    if (isNearlyBlack(canvas as unknown as CanvasImageSource, canvas.width, canvas.height, makeCanvas)) return undefined;
    return canvas.toDataURL?.('image/webp', profile.snapshotQuality) || undefined;
  } catch {
    return undefined;
  }
}

/** A still of the video's frame encoded in the decode worker; none without bitmaps or size, or for a black frame. */
export async function captureFrameInWorker(
  video: SizedVideo & CanvasImageSource,
  encoder: WorkerFrameEncoder,
  quality: unknown = 'good',
  makeBitmap: ((source: CanvasImageSource) => Promise<ImageBitmap>) | undefined = typeof createImageBitmap === 'function'
    ? (source) => createImageBitmap(source)
    : undefined,
  makeCanvas: MakeCanvas = documentCanvas,
): Promise<EncodedFrame | undefined> {
  if (!makeBitmap || !(video.videoWidth > 0) || !(video.videoHeight > 0)) return undefined;
  const bitmap = await makeBitmap(video);
  if (isNearlyBlack(bitmap, bitmap.width, bitmap.height, makeCanvas)) {
    bitmap.close();
    return undefined;
  }
  const profile = previewQualityProfile(quality);
  return encoder.encode(bitmap, { maxDimension: profile.maxDimension, mimeType: 'image/webp', quality: profile.snapshotQuality });
}
