// The picture the effect layers read: the layer's first video that is not the hidden preload slot,
// or the source image preview; and whether it has a frame to draw.

export type FrameSourceElement = HTMLVideoElement | HTMLImageElement;

export function findFrameSource(layer: HTMLElement | null): FrameSourceElement | undefined {
  if (!layer) return undefined;
  for (const element of layer.querySelectorAll<HTMLElement>('video, img.source-image-preview')) {
    if (element instanceof HTMLVideoElement && !element.classList.contains('timeline-video-preload')) return element;
    if (element instanceof HTMLImageElement) return element;
  }
  return undefined;
}

/** The source's picture size when it has a frame ready, else nothing. */
export function readySize(source: FrameSourceElement): { width: number; height: number } | undefined {
  if (source instanceof HTMLVideoElement) {
    if (source.readyState < HTMLMediaElement.HAVE_CURRENT_DATA || source.videoWidth <= 0 || source.videoHeight <= 0) return undefined;
    return { width: source.videoWidth, height: source.videoHeight };
  }
  if (!source.complete || source.naturalWidth <= 0 || source.naturalHeight <= 0) return undefined;
  return { width: source.naturalWidth, height: source.naturalHeight };
}

/** The source's current time (0 for an image): a video is redrawn only when this changes. */
export const sourceTime = (source: FrameSourceElement): number => (source instanceof HTMLVideoElement ? source.currentTime : 0);
