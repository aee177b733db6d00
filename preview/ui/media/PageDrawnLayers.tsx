// Titles and stickers the page draws over the picture: each title clip drawn by the text card
// renderer, the drawing the export's text-render page makes of it (so a title shows in the monitor at
// the place and with the box it exports with), and sticker pictures and videos; stickers starting
// soon are made, hidden, so their media is loaded before they appear. Each clip's layer covers the
// whole canvas and carries the clip's live-drag tag, so a transform gesture in the monitor moves it
// while the pointer moves.
import { useContext, useLayoutEffect, useMemo, useRef, useState, type ReactElement, type RefObject } from 'react';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { assetFilePath, isPageDrawnSticker, stickerOverlaysAt, type PlaybackEnvironment } from '../../../project/ui/model/mediaPaths.ts';
import { clipTransformAt, textClipsAtFrame, textStyleAt } from '../../../pages/ui/clipState/index.ts';
import { mediaUrl } from '../../../pages/ui/playback/mediaDisplay.ts';
import { framesToSeconds } from '../../../pages/ui/playback/playbackTiming.ts';
import { expandGraphicLayers } from '../../../pages/ui/textCards/graphicLayers.ts';
import { textOverlayElement } from '../../../pages/ui/textCards/textCardRenderer.ts';
import { toMarkup } from '../../../pages/ui/textPaint/markup.ts';
import { finishCardLayout, measureTextStacks } from '../../../pages/ui/textCards/cardCanvases.ts';
import { CachedTextCardVideo } from '../../../titles/ui/components/CachedTextCardVideo/CachedTextCardVideo.tsx';
import { LIVE_DRAG_ATTRIBUTE } from '../overlays/components/previewOverlayTypes.ts';
import { TextTransitionWrapper } from '../overlays/components/TextTransitionWrapper.tsx';
import { textTransitionUnits } from '../overlays/model/textTransitions.ts';
import { trackedClipTransformAt, trackedPerspective, type TrackingDocument } from '../../../project/ui/tracking/model/followedTransform.ts';
import type { MediaDocument } from './programMedia.ts';
import { cardOf, TitleCardsContext } from './titleCardHandOver.ts';
import { isCoveredByFullFrameClip } from './fullFrameClips.ts';
import { StickerOverlay } from './StickerOverlay.tsx';
import { enabledMediaFill, TitleMediaFill } from './TitleMediaFill.tsx';
import { stickerTransformAt } from '../plan/planSegments.ts';

/** How far ahead stickers are loaded, in seconds. */
export const STICKER_LOOKAHEAD_SECONDS = 1.5;

interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

/**
 * The markup of a title clip at a frame, drawn by the text card renderer at `shownWidth` pixels for the
 * canvas width (the canvas's own width before the layer is laid out): the text-render page's drawing
 * of the same clip, graphic layers included.
 */
export function titleMarkup(
  clip: Clip,
  frame: number,
  canvas: CanvasSize,
  fps: number,
  shownWidth: number,
  followed?: TrackingDocument,
  measured?: ReadonlyMap<string, { readonly width: number; readonly height: number }>,
  assets?: readonly Asset[],
): string {
  // A title that follows another clip moves with it (its transform, or the path tracked in it).
  const transformOf = (layer: Clip) =>
    followed ? trackedClipTransformAt(layer, followed, frame, (subject, at) => clipTransformAt(subject, at, { fps })) : clipTransformAt(layer, frame, { fps });
  const previewScale = shownWidth > 0 && canvas.width > 0 ? shownWidth / canvas.width : 1;
  return expandGraphicLayers(clip)
    .map((layer) =>
      toMarkup(
        textOverlayElement({
          canvasSize: canvas,
          clip: layer,
          fps,
          playheadFrame: frame,
          previewScale,
          style: textStyleAt(layer, frame),
          text: typeof layer.text === 'string' ? layer.text : typeof layer.label === 'string' ? layer.label : '',
          transform: transformOf(layer),
          // A title pinned to a tracked surface in perspective is warped onto it.
          ...(followed && trackedPerspective(layer, followed, frame) ? { perspectiveTransform: trackedPerspective(layer, followed, frame) } : {}),
          // A layer filled with media leaves its letters to the fill drawn over it.
          ...(assets ? { projectAssets: assets } : {}),
          // Once laid out, layers sized to the text (textures, glow and shadow margins) take its measured size.
          ...(measured?.get(layer.id) ? { measuredSize: measured.get(layer.id) } : {}),
        }),
      ),
    )
    .join('');
}

/** The width the element is laid out at, following resizes; 0 before the first layout. */
function useShownWidth(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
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
  /** The native player shows the program and plays the ready title cards itself: their titles are not drawn here. */
  readonly nativeDrawsCards?: boolean;
}

export function PageDrawnLayers(props: PageDrawnLayersProps): ReactElement {
  const { document, frame, canvas } = props;
  const fps = document.fps > 0 ? document.fps : 30;
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const files = new Map((props.fileAssets ?? []).map((asset) => [asset.id, asset]));
  const root = typeof document.projectRootPath === 'string' ? document.projectRootPath : undefined;
  const stickers = stickerOverlaysAt(document, frame, Math.round(STICKER_LOOKAHEAD_SECONDS * fps));
  const layersRef = useRef<HTMLDivElement>(null);
  const shownWidth = useShownWidth(layersRef);
  // The titles' text stacks as laid out, which the next drawing sizes their textures and margins by.
  const [stackSizes, setStackSizes] = useState<ReadonlyMap<string, { readonly width: number; readonly height: number }>>(() => new Map());
  // What a title draws from its laid-out glyphs (perspective sides, GPU bevel and extrusion) follows each drawing.
  useLayoutEffect(() => {
    if (!layersRef.current) return;
    finishCardLayout(layersRef.current);
    const sizes = measureTextStacks(layersRef.current);
    if (JSON.stringify([...sizes]) !== JSON.stringify([...stackSizes])) setStackSizes(sizes);
  });
  const liveDrag = (clipId: string) => ({ [LIVE_DRAG_ATTRIBUTE]: clipId });
  // The in and out transitions of the titles, which the page draws over each title it shows.
  const transitionUnits = useMemo(() => textTransitionUnits(document), [document]);
  const titleCards = useContext(TitleCardsContext);
  const fillAssets = props.fileAssets ?? document.assets;
  // A title (and each of its graphic layers) filled with a picture or video shows it through its matte over its text.
  const mediaFillOf = (layer: Clip) => {
    const style = textStyleAt(layer, frame) as unknown as Record<string, unknown>;
    if (!enabledMediaFill(style)) return null;
    const transform = trackedClipTransformAt(layer, document, frame, (subject, at) => clipTransformAt(subject, at, { fps }));
    return (
      <TitleMediaFill
        key={layer.id}
        clip={layer}
        text={typeof layer.text === 'string' ? layer.text : typeof layer.label === 'string' ? layer.label : ''}
        style={style}
        transform={transform}
        frame={frame}
        fps={fps}
        canvas={canvas}
        previewScale={shownWidth > 0 && canvas.width > 0 ? shownWidth / canvas.width : 1}
        assets={fillAssets}
        {...(root ? { projectRootPath: root } : {})}
      />
    );
  };
  // A title or sticker under a full-frame opaque picture on a track above it is not seen.
  const covered = (clip: Clip) => isCoveredByFullFrameClip(document, clip, frame, canvas, (layer, at) => clipTransformAt(layer, at, { fps }));
  return (
    <div className="page-drawn-layers" ref={layersRef}>
      {stickers.map(({ clip, active }) => {
        const asset = assets.get(clip.assetId);
        if (!asset || !isPageDrawnSticker(asset)) return null;
        const fileAsset = files.get(asset.id) ?? asset;
        const path = assetFilePath(fileAsset, root);
        const src = path ? mediaUrl(path, root, props.environment) : undefined;
        if (!src) return null;
        // Its own transform (or the library's placement), moved along the path of the clip it follows.
        const transform = stickerTransformAt(clip, fileAsset, document, frame, canvas, (subject, at) => clipTransformAt(subject, at, { fps }));
        if (active && covered(clip)) return null;
        const seconds = framesToSeconds(frame - clip.timelineStartFrame, fps);
        return (
          <div key={clip.id} className={active ? 'page-sticker-layer' : 'page-sticker-layer page-sticker-preload'} {...liveDrag(clip.id)}>
            <StickerOverlay
              asset={fileAsset}
              src={src}
              transform={transform}
              canvas={canvas}
              localSeconds={seconds}
              playing={props.playing}
              playbackRate={props.playbackRate ?? 1}
              active={active}
              clipId={clip.id}
            />
          </div>
        );
      })}
      {textClipsAtFrame(document, frame).map((clip) => {
        if (covered(clip)) return null;
        const card = cardOf(titleCards, clip);
        // The native player draws this title from its card: drawing it here too would show it twice.
        if (card && props.nativeDrawsCards)
          return <div key={clip.id} className="page-title-layer page-title-native-card" data-clip-id={clip.id} {...liveDrag(clip.id)} />;
        // The renderer's markup is built from the clip's records with every text escaped and every
        // style value checked, the same markup the export's text-render page photographs.
        const live = (
          <div
            className="page-text-transition page-title-card"
            data-clip-id={clip.id}
            dangerouslySetInnerHTML={{ __html: titleMarkup(clip, frame, canvas, fps, shownWidth, document, stackSizes, fillAssets) }}
          />
        );
        const movie = props.cardMovieOf?.(clip) ?? card?.src;
        return (
          <div key={clip.id} className="page-title-layer" {...liveDrag(clip.id)}>
            <TextTransitionWrapper clipId={clip.id} units={transitionUnits} frame={frame} canvasWidth={shownWidth > 0 ? shownWidth : undefined}>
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
            </TextTransitionWrapper>
            {expandGraphicLayers(clip).map(mediaFillOf)}
          </div>
        );
      })}
    </div>
  );
}
