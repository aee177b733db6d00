// Scaling a captured video frame and encoding it as a still image, for the paused monitor's
// snapshot. Runs in the decode worker (off the interface thread); the canvas maker is passed in so
// the steps can be checked without one.

export interface EncodeFrameRequest {
  readonly id: number;
  readonly type: 'encode-frame';
  readonly bitmap: ImageBitmap;
  readonly maxDimension: number;
  readonly mimeType: string;
  readonly quality: number;
}

export type EncodeFrameReply =
  | { readonly id: number; readonly type: 'encoded-frame'; readonly mimeType: string; readonly buffer: ArrayBuffer }
  | { readonly id: number; readonly type: 'error'; readonly message: string };

/** The part of an off-screen canvas the encoder uses. */
export interface EncoderCanvas {
  getContext(kind: '2d', options: { alpha: false }): { drawImage(image: CanvasImageSource, x: number, y: number, w: number, h: number): void } | null;
  convertToBlob(options: { type: string; quality: number }): Promise<Blob>;
}

export type CanvasMaker = ((width: number, height: number) => EncoderCanvas) | undefined;

/** The size a frame is encoded at: its longest side at most `maxDimension` (taken as at least 1), never enlarged. */
export function encodedFrameSize(width: number, height: number, maxDimension: number): { width: number; height: number } {
  const w = Math.max(1, Math.round(width));
  const h = Math.max(1, Math.round(height));
  const scale = Math.min(1, Math.max(1, maxDimension) / Math.max(w, h));
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

function closeQuietly(bitmap: ImageBitmap): void {
  try {
    bitmap.close();
  } catch {
    // already closed
  }
}

/** Encodes one frame; every failure becomes an "error" reply with the request's id. The bitmap is always closed. */
export async function encodeFrame(request: EncodeFrameRequest, makeCanvas: CanvasMaker): Promise<EncodeFrameReply> {
  try {
    if (!makeCanvas) throw new Error('OffscreenCanvas is not available in this worker.');
    const size = encodedFrameSize(request.bitmap.width, request.bitmap.height, request.maxDimension);
    const canvas = makeCanvas(size.width, size.height);
    const context = canvas.getContext('2d', { alpha: false });
    if (!context) throw new Error('2D canvas context is not available in worker.');
    context.drawImage(request.bitmap, 0, 0, size.width, size.height);
    closeQuietly(request.bitmap);
    const blob = await canvas.convertToBlob({ type: request.mimeType, quality: request.quality });
    const buffer = await blob.arrayBuffer();
    return { id: request.id, type: 'encoded-frame', mimeType: blob.type || request.mimeType, buffer };
  } catch (reason) {
    closeQuietly(request.bitmap);
    const message = reason instanceof Error && reason.message ? reason.message : 'Worker frame encode failed.';
    return { id: request.id, type: 'error', message };
  }
}
