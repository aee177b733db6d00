// The monitor's own media: the picture and sound the page plays with ordinary video and audio
// elements when the native preview is not playing (always in source mode), and the titles and
// stickers the page draws (also over the native preview). The monitor mounts it inside its canvas
// element and drives it with the playhead, the playing flag and the rate; the page's clock reports
// the frames it plays through `onClockFrame` (program) or `onSourceFrame` (source).
import { forwardRef, useEffect, useImperativeHandle, useMemo, useRef, useState, type ReactElement } from 'react';
import { fileUrlForPath } from '../../../pages/ground/bridge/index.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { canvasSizeForStyleGuide, type StyleGuideCanvas } from '../../../project/ui/model/canvas.ts';
import { documentUnderNativePreview, type PlaybackEnvironment } from '../../../project/ui/model/mediaPaths.ts';
import { createPreviewAudioGraph, type PreviewAudioGraph } from '../../../project/ui/audio/previewAudioGraph.ts';
import type { MeterReading } from '../../../pages/ui/playback/clipAudio.ts';
import { previewQualityProfile } from '../../../pages/ui/playback/previewQuality.ts';
import { chooseDecodePlan, decoderCapabilities, traceDecodePlan, type DecodePlan } from '../../../pages/ui/playback/decodePlan.ts';
import { ProgramVideoEffectLayer } from '../renderers/components/ProgramVideoEffectLayer.tsx';
import { TransitionPreviewLayer } from '../renderers/components/TransitionPreviewLayer.tsx';
import { INACTIVE_TRANSITION, transitionLayerLook, transitionPreviewAt } from '../renderers/model/transitionPreview.ts';
import { clipTransformAt } from '../../../pages/ui/clipState/index.ts';
import { mediaUrl, solidBackgroundColor, solidClipColor, isStillImageAsset, placeholderColor, assetMediaUrl } from '../../../pages/ui/playback/mediaDisplay.ts';
import { createAudioEnvelopeCache, type AudioEnvelopeCache } from './audioEnvelopes.ts';
import { PageDrawnLayers } from './PageDrawnLayers.tsx';
import { programMediaAt, type MediaDocument, type MediaFile, type ProgramMedia, isAdjacent } from './programMedia.ts';
import { sourceMediaOf } from './sourceMedia.ts';
import { usePageMediaPlayback, type PageMediaPlaybackState } from './usePageMediaPlayback.ts';
import { EMPTY_SLOTS, preloadSource, replaceSource, showSource, type VideoSlots } from './videoSlots.ts';
import './PageMediaStage.css';

export type { PageMediaPlaybackState } from './usePageMediaPlayback.ts';

/** The project fields the stage reads. */
export interface PageMediaProject extends MediaDocument {
  readonly id?: string;
  readonly styleGuide?: StyleGuideCanvas & { readonly solidBackground?: unknown };
  readonly colorStandard?: unknown;
}

export interface PageMediaStageProps {
  readonly mode: 'timeline' | 'source';
  readonly project: PageMediaProject;
  /** The program playhead. */
  readonly frame: number;
  readonly sourceAsset?: Asset;
  readonly sourceFrame?: number;
  readonly sourceInFrame?: number;
  readonly sourceOutFrame?: number;
  readonly playing: boolean;
  /** Signed: negative plays backwards. */
  readonly playbackRate: number;
  readonly previewQuality?: unknown;
  /** Master volume 0..1 and mute. */
  readonly volume: number;
  readonly muted: boolean;
  /** In program mode the native preview plays the picture and sound; the page then only draws titles and stickers. */
  readonly nativePreviewReady: boolean;
  /** The playback setting that prepares decoded first frames of the next clip for the cut (`macosGpuDecodeEnabled`). */
  readonly nativeFramesEnabled?: boolean;
  /** The playback setting naming the decode pipeline ("webcodecs_worker" or "native_media_element"). */
  readonly videoDecodeStrategy?: unknown;
  /** The sound output device; undefined keeps the system's default. */
  readonly outputDeviceId?: string;
  /** How file paths become element addresses; the desktop shell's media address by default. */
  readonly environment?: PlaybackEnvironment;
  /** Processed sound files by clip id (monitoring mode "processed"). */
  readonly processedAudioFiles?: ReadonlyMap<string, string>;
  readonly envelopeCache?: AudioEnvelopeCache;
  /** A frame the page's program clock reached while playing. */
  readonly onClockFrame?: (frame: number) => void;
  /** A source frame the source element reached while playing. */
  readonly onSourceFrame?: (frame: number) => void;
  /** The page stopped playback: the end (or, backwards, the start) was reached, or an element failed to play. */
  readonly onPlaybackStop?: (reason: 'end' | 'error') => void;
  /** The error line's text; undefined clears it. */
  readonly onError?: (text: string | undefined) => void;
  readonly onAudioMeter?: (reading: MeterReading) => void;
  readonly onPlaybackState?: (state: PageMediaPlaybackState) => void;
  /** The playback trace: "slotSwap", "prerollRoll", "prerollStartup", "strayPlayStopped". */
  readonly onTrace?: (name: string, ...details: readonly (string | number)[]) => void;
}

export interface PageMediaStageHandle {
  /** Called from the user's press: primes every element so later plays are allowed, and resumes the sound graph. */
  prime(): void;
  /** The visible video element, for snapshots and frame export. */
  videoElement(): HTMLVideoElement | null;
  /** The clip and asset the stage shows now (empty texts for none). */
  shownMedia(): { readonly clipId: string; readonly assetId: string };
  /** How the video on show is decoded, and why. */
  decodePlan(): DecodePlan;
  /** A still of the current frame (WebP data address) when one can be taken. */
  snapshot(): string | undefined;
}

const DESKTOP_ENVIRONMENT: PlaybackEnvironment = { localFileUrl: (path) => fileUrlForPath(path) };

/** The address the page plays an asset's own file from (not its proxy), for layers drawn beside the stage. */
export function pageAssetUrl(asset: Asset, document: Pick<MediaDocument, 'projectRootPath'>, environment: PlaybackEnvironment = DESKTOP_ENVIRONMENT): string | undefined {
  const root = typeof document.projectRootPath === 'string' && document.projectRootPath !== '' ? document.projectRootPath : undefined;
  return assetMediaUrl(asset, root, environment);
}

const NO_MEDIA: ProgramMedia = { soundInVideo: false, secondary: [] };

export const PageMediaStage = forwardRef<PageMediaStageHandle, PageMediaStageProps>(function PageMediaStage(props, ref): ReactElement {
  const { project, mode, nativePreviewReady } = props;
  const sourceMode = mode === 'source';
  const pageMedia = sourceMode || !nativePreviewReady;
  const environment = props.environment ?? DESKTOP_ENVIRONMENT;
  const root = typeof project.projectRootPath === 'string' && project.projectRootPath !== '' ? project.projectRootPath : undefined;
  const canvas = useMemo(() => canvasSizeForStyleGuide(project.styleGuide), [project.styleGuide]);

  // Proxies that failed to load count as missing until the project changes.
  const [failed, setFailed] = useState<{ readonly projectId: unknown; readonly paths: ReadonlySet<string> }>({ projectId: project.id, paths: new Set() });
  const failedProxies = failed.projectId === project.id ? failed.paths : new Set<string>();
  const markProxyFailed = (path: string) =>
    setFailed((current) => ({ projectId: project.id, paths: new Set([...(current.projectId === project.id ? current.paths : []), path]) }));

  const media = useMemo((): ProgramMedia => {
    if (sourceMode) return props.sourceAsset ? sourceMediaOf(props.sourceAsset, project, props.previewQuality, failedProxies) : NO_MEDIA;
    if (!pageMedia) return NO_MEDIA;
    return programMediaAt(project, props.frame, { quality: props.previewQuality, failedProxies, processedFiles: props.processedAudioFiles });
  }, [sourceMode, pageMedia, project, props.frame, props.sourceAsset, props.previewQuality, failedProxies, props.processedAudioFiles]);

  // The pipeline that decodes the video on show. This web view has no WebCodecs, so the media element
  // decodes; the plan says whether paused stills are still encoded in the worker, and its reason goes
  // to the playback trace.
  const decodeAsset = sourceMode ? props.sourceAsset : media.backgroundAsset;
  const decodePlan = useMemo(
    () => chooseDecodePlan(decodeAsset, { videoDecodeStrategy: props.videoDecodeStrategy }, decoderCapabilities()),
    [decodeAsset, props.videoDecodeStrategy],
  );
  const decodePlanRef = useRef(decodePlan);
  decodePlanRef.current = decodePlan;
  const decodeDetail = `${decodePlan.engine}|${decodePlan.workerEnabled}|${decodePlan.reason}`;
  useEffect(() => traceDecodePlan(() => decodePlanRef.current), [decodeDetail]);

  const urlOf = (file: MediaFile | undefined) => (file ? mediaUrl(file.path, root, environment) : undefined);
  const videoUrl = urlOf(media.video);

  // A video transition into the next clip, drawn by the page while it plays the program itself: the
  // incoming clip's picture (the preloaded next video) fades in over the last frames before the cut.
  const fps = project.fps > 0 ? project.fps : 30;
  const outgoing = !sourceMode && pageMedia ? media.backgroundClip : undefined;
  const transition = useMemo(() => {
    if (!outgoing) return INACTIVE_TRANSITION;
    const lengthOf = (assetId: string | undefined) => project.assets.find((asset) => asset.id === assetId)?.durationFrames;
    const state = transitionPreviewAt(project.clips, outgoing, props.frame, fps);
    if (!state.active || !state.incomingClip) return state;
    return transitionPreviewAt(project.clips, outgoing, props.frame, fps, { previous: lengthOf(outgoing.assetId), incoming: lengthOf(state.incomingClip.assetId) });
  }, [outgoing, project.clips, project.assets, props.frame, fps]);
  const incomingUrl = transition.incomingClip && media.nextVideo?.clip.id === transition.incomingClip.id ? urlOf(media.nextVideo.file) : undefined;
  const outgoingOpacity = transition.active ? transitionLayerLook(transition).outgoingOpacity : 1;
  const nextUrl = !sourceMode && media.nextVideo && isAdjacent(media.backgroundClip, media.nextVideo.clip) ? urlOf(media.nextVideo.file) : undefined;

  const [slots, setSlots] = useState<VideoSlots>(EMPTY_SLOTS);
  const wantedSlots = preloadSource(showSource(slots, videoUrl), nextUrl);
  if (wantedSlots !== slots) setSlots(wantedSlots);

  const graphRef = useRef<PreviewAudioGraph | null>(null);
  graphRef.current ??= createPreviewAudioGraph();
  useEffect(() => {
    const graph = graphRef.current;
    graph?.activate();
    return () => graph?.dispose();
  }, []);
  const envelopes = useMemo(() => props.envelopeCache ?? createAudioEnvelopeCache(), [props.envelopeCache]);

  const [errorText, setErrorText] = useState<string | undefined>(undefined);
  const onError = props.onError;
  useEffect(() => onError?.(errorText), [errorText, onError]);

  const filesByUrl = new Map<string, MediaFile>();
  for (const file of [media.video, media.sound, media.nextVideo?.file, media.nextAudio?.file, ...media.secondary.map((entry) => entry.file)]) {
    const url = urlOf(file);
    if (file && url) filesByUrl.set(url, file);
  }

  /** A failing proxy falls back to its full-resolution file without an error; anything else shows its text. */
  const handleLoadError = (url: string | undefined, text: string) => {
    const file = url ? filesByUrl.get(url) : undefined;
    if (file?.isProxy && file.original) {
      markProxyFailed(file.path);
      if (url) setSlots((current) => replaceSource(current, url, undefined));
      setErrorText(undefined);
      return;
    }
    setErrorText(text);
  };

  const playback = usePageMediaPlayback({
    props,
    media,
    slots,
    pageMedia,
    sourceMode,
    graph: graphRef.current,
    envelopes,
    urlOf,
    setErrorText,
    handleLoadError,
    stillsInWorker: decodePlan.workerEnabled,
  });

  const shownClipId = sourceMode ? '' : (media.backgroundClip?.id ?? '');
  const shownAssetId = sourceMode ? (props.sourceAsset?.id ?? '') : (media.backgroundClip?.assetId ?? '');
  useImperativeHandle(
    ref,
    () => ({
      prime: playback.prime,
      videoElement: playback.activeVideo,
      snapshot: playback.snapshot,
      shownMedia: () => ({ clipId: shownClipId, assetId: shownAssetId }),
      decodePlan: () => decodePlanRef.current,
    }),
    [playback, shownClipId, shownAssetId],
  );

  const background = solidBackgroundColor(project.styleGuide);
  const stillAsset = !sourceMode && pageMedia && media.backgroundAsset && media.backgroundAsset.type !== 'video' ? media.backgroundAsset : undefined;
  const stillColor = solidClipColor(stillAsset);
  const stillUrl = stillAsset && isStillImageAsset(stillAsset) ? assetMediaUrl(stillAsset, root, environment) : undefined;
  const drawnDocument = useMemo(() => (!sourceMode && nativePreviewReady ? documentUnderNativePreview(project) : project), [sourceMode, nativePreviewReady, project]);

  return (
    <div
      className="page-media-stage"
      style={{ background: pageMedia ? placeholderColor(sourceMode, background) : 'transparent' }}
      data-page-media={pageMedia ? 'on' : 'off'}
    >
      <ProgramVideoEffectLayer
        clip={!sourceMode && pageMedia ? media.backgroundClip : undefined}
        fps={fps}
        maximumDimension={previewQualityProfile(props.previewQuality).maxDimension}
      >
        {pageMedia && stillColor && <div className="page-media-still page-media-solid" style={{ background: stillColor }} />}
        {pageMedia && stillUrl && <img className="page-media-still" src={stillUrl} alt="" draggable={false} />}
        {([0, 1] as const).map((slot) => (
          <video
            key={slot}
            ref={playback.videoRefs[slot]}
            className={slot === slots.active ? 'page-media-video timeline-video-active' : 'page-media-video timeline-video-preload'}
            data-slot={slot}
            src={pageMedia ? slots.src[slot] : undefined}
            crossOrigin="anonymous"
            preload="auto"
            playsInline
            muted={slot !== slots.active}
            style={slot === slots.active && outgoingOpacity < 1 ? { opacity: outgoingOpacity } : undefined}
            hidden={!pageMedia || !slots.src[slot] || (slot === slots.active && !videoUrl)}
            onError={(event) => playback.onVideoError(slot, event.currentTarget)}
            onLoadedData={() => playback.onVideoSettled(slot)}
            onSeeked={() => playback.onVideoSettled(slot)}
            onPlaying={() => playback.onElementPlaying()}
            onPlay={(event) => playback.onElementPlay(event.currentTarget)}
          />
        ))}
      </ProgramVideoEffectLayer>
      {transition.active && transition.incomingClip && (
        <TransitionPreviewLayer
          state={transition}
          src={incomingUrl}
          fps={fps}
          transform={clipTransformAt(transition.incomingClip, props.frame, { fps })}
          effectLayer={{ maximumDimension: previewQualityProfile(props.previewQuality).maxDimension }}
        />
      )}
      <canvas ref={playback.holdCanvasRef} className="video-frame-hold" hidden />
      <img ref={playback.holdImageRef} className="video-frame-hold video-frame-hold-decoded" alt="" draggable={false} hidden />
      {playback.snapshotUrl && <img className="page-media-snapshot" src={playback.snapshotUrl} alt="" draggable={false} />}
      {pageMedia && media.sound && (
        <audio
          ref={playback.soundRef}
          className="page-media-sound"
          src={urlOf(media.sound)}
          crossOrigin="anonymous"
          preload="auto"
          onError={(event) => playback.onSoundError(event.currentTarget)}
          onPlaying={() => playback.onElementPlaying()}
          onPlay={(event) => playback.onElementPlay(event.currentTarget)}
        />
      )}
      {pageMedia &&
        !sourceMode &&
        media.secondary.map(({ clip, file }) => (
          <audio
            key={clip.id}
            ref={(element) => playback.registerSecondary(clip.id, element)}
            className="page-media-secondary"
            data-clip-id={clip.id}
            src={urlOf(file)}
            crossOrigin="anonymous"
            preload="auto"
            onError={(event) => playback.onSecondaryError(clip, urlOf(file), event.currentTarget)}
            onPlay={(event) => playback.onElementPlay(event.currentTarget)}
          />
        ))}
      {pageMedia && !sourceMode && media.nextAudio && (
        <audio
          key={`next-${media.nextAudio.clip.id}`}
          ref={playback.nextAudioRef}
          className="page-media-next-audio"
          data-clip-id={media.nextAudio.clip.id}
          src={urlOf(media.nextAudio.file)}
          crossOrigin="anonymous"
          preload="auto"
          muted
          onPlay={(event) => playback.onElementPlay(event.currentTarget)}
        />
      )}
      {!sourceMode && (
        <PageDrawnLayers
          document={drawnDocument}
          fileAssets={project.assets}
          frame={props.frame}
          playing={props.playing}
          canvas={canvas}
          environment={environment}
          nativeDrawsCards={nativePreviewReady}
          playbackRate={Math.abs(props.playbackRate) || 1}
        />
      )}
    </div>
  );
});
