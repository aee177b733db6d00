// A sticker over the picture: a picture as an image element, a video decoded by a hidden video
// element and painted into a canvas frame by frame (a canvas keeps the last good frame while the
// decoder seeks, where a shown video element would flash). Both sit in the sticker's box on the canvas.
import { useEffect, useRef, type CSSProperties, type ReactElement } from 'react';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { stickerBoxOnCanvas, type StickerPlacement } from '../../../pages/ui/playback/mediaDisplay.ts';
import { PAINT_RETRIES, PAINT_RETRY_MS, stickerNeedsSeek, stickerPlaybackRate, stickerTargetSeconds } from './stickerPlayback.ts';

interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

export interface StickerOverlayProps {
  readonly asset: Asset;
  readonly src: string;
  readonly transform: (StickerPlacement & { readonly opacity?: number }) | undefined;
  readonly canvas: CanvasSize;
  /** Seconds into the clip. */
  readonly localSeconds: number;
  readonly playing: boolean;
  readonly playbackRate?: number;
  readonly zIndex?: number;
  /** A sticker loaded ahead of its start is hidden until it is on. */
  readonly active?: boolean;
  readonly clipId?: string;
}

const pct = (value: number, of: number) => `${of > 0 ? (value / of) * 100 : 0}%`;

export function StickerOverlay({
  asset,
  src,
  transform,
  canvas,
  localSeconds,
  playing,
  playbackRate = 1,
  zIndex = 9,
  active = true,
  clipId,
}: StickerOverlayProps): ReactElement {
  const box = stickerBoxOnCanvas(asset, transform, canvas);
  const style: CSSProperties = {
    position: 'absolute',
    left: pct(box.x, canvas.width),
    top: pct(box.y, canvas.height),
    width: pct(box.width, canvas.width),
    height: pct(box.height, canvas.height),
    ...(box.rotation ? { transform: `rotate(${box.rotation}deg)` } : {}),
    opacity: transform?.opacity ?? 1,
    pointerEvents: 'none',
    zIndex,
    visibility: active ? 'visible' : 'hidden',
  };
  if (asset.type === 'video') {
    return <VideoStickerCanvas src={src} style={style} localSeconds={localSeconds} playing={playing && active} playbackRate={playbackRate} clipId={clipId} />;
  }
  return <img className="sticker-overlay page-sticker" data-clip-id={clipId} src={src} alt="" draggable={false} style={style} />;
}

export interface VideoStickerCanvasProps {
  readonly src: string;
  readonly style: CSSProperties;
  readonly localSeconds: number;
  readonly playing: boolean;
  readonly playbackRate?: number;
  readonly clipId?: string;
}

const DECODER_STYLE: CSSProperties = { position: 'absolute', left: 0, top: 0, width: 2, height: 2, opacity: 0.01, pointerEvents: 'none' };

export function VideoStickerCanvas({ src, style, localSeconds, playing, playbackRate, clipId }: VideoStickerCanvasProps): ReactElement {
  const video = useRef<HTMLVideoElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const retry = useRef<{ timer?: ReturnType<typeof setTimeout>; left: number }>({ left: PAINT_RETRIES });
  const latest = useRef({ localSeconds, playing });
  latest.current = { localSeconds, playing };

  /** Copies the decoder's current frame; answers whether it could. */
  const paintNow = (): boolean => {
    const movie = video.current;
    const target = canvas.current;
    if (!movie || !target || movie.seeking || movie.readyState < 2 || movie.videoWidth === 0) return false;
    if (target.width !== movie.videoWidth) target.width = movie.videoWidth;
    if (target.height !== movie.videoHeight) target.height = movie.videoHeight;
    const context = target.getContext('2d');
    if (!context) return false;
    try {
      context.clearRect(0, 0, target.width, target.height);
      context.drawImage(movie, 0, 0);
      return true;
    } catch {
      return false;
    }
  };

  // A paint that cannot happen yet is tried again a little later, a bounded number of times.
  const paint = () => {
    clearTimeout(retry.current.timer);
    if (paintNow()) {
      retry.current.left = PAINT_RETRIES;
      return;
    }
    if (retry.current.left <= 0) return;
    retry.current.left -= 1;
    retry.current.timer = setTimeout(paint, PAINT_RETRY_MS);
  };

  useEffect(() => () => clearTimeout(retry.current.timer), []);

  // Follow the preview's time, play state and rate.
  useEffect(() => {
    const movie = video.current;
    if (!movie) return;
    const target = stickerTargetSeconds(localSeconds, movie.duration);
    if (stickerNeedsSeek(movie.currentTime, target, playing)) movie.currentTime = target;
    movie.playbackRate = stickerPlaybackRate(playbackRate);
    if (playing && movie.paused) void movie.play()?.catch(() => undefined);
    if (!playing) {
      if (!movie.paused) movie.pause();
      paint();
    }
  }, [localSeconds, playing, playbackRate]);

  // While playing, every decoded frame is painted (every animation frame where frame callbacks are missing).
  useEffect(() => {
    const movie = video.current;
    if (!movie || !playing) return undefined;
    let stopped = false;
    let handle = 0;
    const frameCallbacks = typeof (movie as Partial<HTMLVideoElement>).requestVideoFrameCallback === 'function';
    const next = () => {
      if (stopped) return;
      paintNow();
      handle = frameCallbacks ? movie.requestVideoFrameCallback(next) : requestAnimationFrame(next);
    };
    handle = frameCallbacks ? movie.requestVideoFrameCallback(next) : requestAnimationFrame(next);
    return () => {
      stopped = true;
      if (frameCallbacks) movie.cancelVideoFrameCallback(handle);
      else cancelAnimationFrame(handle);
    };
  }, [playing, src]);

  return (
    <>
      <canvas ref={canvas} className="sticker-overlay" data-clip-id={clipId} style={style} />
      <video
        ref={video}
        className="sticker-overlay-decoder page-sticker-video"
        data-clip-id={clipId}
        src={src}
        muted
        loop
        playsInline
        preload="auto"
        style={DECODER_STYLE}
        onLoadedMetadata={(event) => {
          const movie = event.currentTarget;
          movie.currentTime = stickerTargetSeconds(latest.current.localSeconds, movie.duration);
        }}
        onCanPlay={paint}
        onLoadedData={paint}
        onSeeked={paint}
        onTimeUpdate={() => {
          if (!latest.current.playing) paint();
        }}
      />
    </>
  );
}
