// Titles and stickers the page draws over the picture: a simple text layer from each title clip's
// text and style, and sticker pictures and videos; stickers starting soon are made, hidden, so their
// media is loaded before they appear.
import { useEffect, useRef, type CSSProperties, type ReactElement } from 'react';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { assetFilePath, isPageDrawnSticker, stickerOverlaysAt, type PlaybackEnvironment } from '../../../project/ui/model/mediaPaths.ts';
import { clipTransformAt, textClipsAtFrame, textStyleAt } from '../../../pages/ui/clipState/index.ts';
import { mediaUrl, stickerBoxOnCanvas } from '../../../pages/ui/playback/mediaDisplay.ts';
import { framesToSeconds } from '../../../pages/ui/playback/playbackTiming.ts';
import { CachedTextCardVideo } from '../../../titles/ui/components/CachedTextCardVideo/CachedTextCardVideo.tsx';
import type { MediaDocument } from './programMedia.ts';

/** How far ahead stickers are loaded, in seconds. */
export const STICKER_LOOKAHEAD_SECONDS = 1.5;

interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

function pct(value: number): string {
  return `${value}%`;
}

/** The text of a title clip drawn with its style: font, colour, stroke, shadow, box, position and transform. */
export function titleLayerStyle(clip: Clip, frame: number, canvas: CanvasSize, fps: number): CSSProperties {
  const style = textStyleAt(clip, frame);
  const transform = clipTransformAt(clip, frame, { fps });
  const stroke = style.strokes.find((entry) => entry.enabled);
  const shadow = style.shadow.enabled ? `${style.shadow.x}px ${style.shadow.y}px ${style.shadow.blur}px ${style.shadow.color}` : undefined;
  const box = style.backgroundBox.enabled ? style.backgroundBox : undefined;
  const heightShare = (value: number) => `calc(${value / canvas.height} * 100cqh)`;
  return {
    left: pct(style.xPercent + transform.xPercent),
    top: pct(style.yPercent + transform.yPercent),
    width: pct(style.widthPercent),
    transform: `translate(-50%, -50%) rotate(${transform.rotation}deg) scale(${transform.scale})`,
    opacity: style.opacity * transform.opacity,
    fontFamily: style.fontFamily,
    fontSize: heightShare(style.fontSize),
    fontWeight: style.fontWeight,
    fontStyle: style.fontStyle,
    color: style.color,
    textAlign: style.align,
    letterSpacing: heightShare(style.letterSpacing),
    lineHeight: style.lineHeight,
    WebkitTextStroke: stroke ? `${heightShare(stroke.width)} ${stroke.color}` : undefined,
    paintOrder: 'stroke fill',
    textShadow: shadow,
    ...(box
      ? {
          background: `color-mix(in srgb, ${box.color} ${Math.round(box.opacity * 100)}%, transparent)`,
          borderRadius: heightShare(box.borderRadius),
          padding: `${heightShare(box.paddingY)} ${heightShare(box.paddingX)}`,
        }
      : {}),
  };
}

function StickerVideo(props: {
  readonly src: string;
  readonly playing: boolean;
  readonly seconds: number;
  readonly active: boolean;
  readonly style: CSSProperties;
  readonly clipId: string;
}): ReactElement {
  const ref = useRef<HTMLVideoElement>(null);
  const { playing, seconds, active } = props;
  useEffect(() => {
    const video = ref.current;
    if (!video) return;
    if (playing && active) {
      if (video.paused) void video.play().catch(() => undefined);
    } else {
      video.pause();
      if (Number.isFinite(video.duration) && video.duration > 0 && Math.abs(video.currentTime - (seconds % video.duration)) > 0.1)
        video.currentTime = seconds % video.duration;
    }
  }, [playing, seconds, active]);
  return (
    <video ref={ref} className="page-sticker page-sticker-video" data-clip-id={props.clipId} src={props.src} muted loop playsInline preload="auto" style={props.style} />
  );
}

export interface PageDrawnLayersProps {
  readonly document: MediaDocument;
  readonly frame: number;
  readonly playing: boolean;
  readonly canvas: CanvasSize;
  readonly environment: PlaybackEnvironment;
  /** Assets with their files, when `document` is the web layer over the native preview (whose videos are placeholders). */
  readonly fileAssets?: readonly Asset[];
  /** The address of a title's card rendered to a movie, when the card cache has one; the title then plays from it. */
  readonly cardMovieOf?: (clip: Clip) => string | undefined;
  /** The preview's playback rate, which a card movie follows. */
  readonly playbackRate?: number;
}

export function PageDrawnLayers(props: PageDrawnLayersProps): ReactElement {
  const { document, frame, canvas } = props;
  const fps = document.fps > 0 ? document.fps : 30;
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const files = new Map((props.fileAssets ?? []).map((asset) => [asset.id, asset]));
  const root = typeof document.projectRootPath === 'string' ? document.projectRootPath : undefined;
  const stickers = stickerOverlaysAt(document, frame, Math.round(STICKER_LOOKAHEAD_SECONDS * fps));
  return (
    <div className="page-drawn-layers">
      {stickers.map(({ clip, active }) => {
        const asset = assets.get(clip.assetId);
        if (!asset || !isPageDrawnSticker(asset)) return null;
        const fileAsset = files.get(asset.id) ?? asset;
        const path = assetFilePath(fileAsset, root);
        const src = path ? mediaUrl(path, root, props.environment) : undefined;
        if (!src) return null;
        const transform = clip.transform ? clipTransformAt(clip, frame, { fps }) : undefined;
        const box = stickerBoxOnCanvas(fileAsset, transform, canvas);
        const style: CSSProperties = {
          left: pct((box.x / canvas.width) * 100),
          top: pct((box.y / canvas.height) * 100),
          width: pct((box.width / canvas.width) * 100),
          height: pct((box.height / canvas.height) * 100),
          transform: box.rotation ? `rotate(${box.rotation}deg)` : undefined,
          opacity: transform?.opacity ?? 1,
          visibility: active ? 'visible' : 'hidden',
        };
        const seconds = framesToSeconds(frame - clip.timelineStartFrame, fps);
        return (
          <div key={clip.id} className={active ? 'page-sticker-layer' : 'page-sticker-layer page-sticker-preload'} data-live-drag-clip={clip.id}>
            {fileAsset.type === 'video' ? (
              <StickerVideo src={src} playing={props.playing} seconds={seconds} active={active} style={style} clipId={clip.id} />
            ) : (
              <img className="page-sticker" data-clip-id={clip.id} src={src} alt="" draggable={false} style={style} />
            )}
          </div>
        );
      })}
      {textClipsAtFrame(document, frame).map((clip) => {
        const live = (
          <div className="page-text-transition">
            <div className="page-title-text" data-clip-id={clip.id} style={titleLayerStyle(clip, frame, canvas, fps)}>
              {typeof clip.text === 'string' ? clip.text : ''}
            </div>
          </div>
        );
        const movie = props.cardMovieOf?.(clip);
        return (
          <div key={clip.id} className="page-title-layer" data-live-drag-clip={clip.id}>
            {movie ? (
              <CachedTextCardVideo
                src={movie}
                clipStartFrame={clip.timelineStartFrame}
                playheadFrame={frame}
                fps={fps}
                playing={props.playing}
                playbackRate={props.playbackRate ?? 1}
                fallback={live}
              />
            ) : (
              live
            )}
          </div>
        );
      })}
    </div>
  );
}
