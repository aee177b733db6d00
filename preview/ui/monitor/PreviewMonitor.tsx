// The preview monitor: the program (the timeline at the playhead, handed to the native player while
// it is ready) or the source (one asset with its In/Out range). Header with the view controls and the
// layout popover, the viewer with the canvas the picture fills, the scrub strip, the playback bar with
// the transport buttons, and the status and error lines.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime';
import { desktopScope } from '../../../pages/ground/bridge/desktopGlobals';
import type { LayoutPresetOption } from '../../../app/ui/workspace/panels';
import { TransportTimeSlot } from './TransportTimeSlot';
import { formatTimelineTime, timeDisplayPreference, useTimeDisplayMode } from '../../../project/ui/state/useTimeDisplay';
import { formatTimecode } from '../../../project/ui/model/timeDisplay';
import { PageMediaStage, type PageMediaProject, type PageMediaStageHandle } from '../media/PageMediaStage';
import { useProcessedAudioFiles } from '../../../project/ui/audio/useProcessedAudioFiles';
import type { Asset } from '../../../project/ui/model/assets';
import type { MeterReading } from '../../../pages/ui/playback/clipAudio';
import { PREVIEW_QUALITY_PROFILES, previewQualityProfile } from '../../../pages/ui/playback/previewQuality';
import { useNativePreview, type NativePlanOptions, type NativePlanWriter } from '../nativePreview/useNativePreview';
import {
  fitLabel,
  fitPercent,
  maxRenderDimension,
  nativePreviewWanted,
  normalizeZoom,
  PAUSE_TITLE,
  PLAY_TITLE,
  rateReadout,
  SOURCE_DRAG_CANCEL_TITLE,
  transportButtonsFor,
  TransportPressGate,
  viewerDragLeavesForTimeline,
  ZOOM_STEPS,
  zoomFactor,
  type MonitorMode,
  type PlaybackRequest,
  type SourceRange,
  type TransportAction,
} from './monitorModel';
import { NativePictureContext } from './nativePicture';
import { maximizeTitle, usePreviewMaximize } from './previewMaximize';
import { useMonitorHeightPublisher } from './monitorHeight';
import { mediaElementsSnapshot, sampleWhileArmed, traceEvent, videoLuminanceProbe, type MediaElementState } from '../../../pages/ui/operationLog/playbackTrace';
import { nativeTraceEntries, type NativePreviewState } from '../nativePreview/nativePreviewModel';
import { applyTextTransitionStyles, textTransitionUnits } from '../overlays';
import type { TransitionProject } from '../../../project/ui/model/transitionPairing';
import { SourceRangeOverlay } from './SourceRangeOverlay';
import { NO_MEDIA_REPORT, useMonitorPlayback, type MonitorMediaReport, type MonitorPlaybackState } from './useMonitorPlayback';
import { WorkspaceLayoutPopover } from './WorkspaceLayoutPopover';
import './PreviewMonitor.css';

export interface MonitorProject {
  readonly id: string;
  readonly fps?: unknown;
  readonly styleGuide?: { readonly solidBackground?: unknown };
}

/** Said while the native player finds no sound output. */
export const NO_SOUND_OUTPUT_NOTE = '找不到聲音輸出裝置：預覽會播放畫面，但沒有聲音。';

export interface MonitorSourceAsset {
  readonly id: string;
  readonly name: string;
  readonly durationFrames: number;
}

/** The playback settings the monitor follows. */
export interface MonitorPlaybackSettings {
  readonly nativePreviewEngine?: unknown;
  readonly previewQuality?: unknown;
  readonly volume?: unknown;
  readonly muted?: unknown;
  /** "webcodecs_worker" encodes paused stills in the decode worker; "native_media_element" on a canvas. */
  readonly videoDecodeStrategy?: unknown;
  /** Prepares a decoded still of the next clip's first frame to cover the cut. */
  readonly macosGpuDecodeEnabled?: unknown;
  /** The sound output device; empty for the system's default. */
  readonly outputDeviceId?: unknown;
  /** "processed" plays each clip's processed sound; "source" the original sound. */
  readonly monitoringMode?: unknown;
}

/** Refused start while the timeline's processed sound is still being made or failed. */
export const PROCESSED_AUDIO_NOT_READY = '聲音處理尚未完成，請等候完成或切換原音。';

function soundDocument(project: MonitorProject): Parameters<typeof useProcessedAudioFiles>[0] {
  const candidate = project as unknown as { tracks?: unknown; clips?: unknown; assets?: unknown };
  return Array.isArray(candidate.tracks) && Array.isArray(candidate.clips) && Array.isArray(candidate.assets)
    ? (project as unknown as Parameters<typeof useProcessedAudioFiles>[0])
    : undefined;
}

/** The chosen sound output device, or nothing for the system's default. */
export function chosenOutputDevice(settings: MonitorPlaybackSettings): string | undefined {
  return typeof settings.outputDeviceId === 'string' && settings.outputDeviceId !== '' ? settings.outputDeviceId : undefined;
}

export interface PreviewMonitorProps<P extends MonitorProject> {
  readonly monitorMode: MonitorMode;
  readonly project: P;
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  readonly playheadFrame: number;
  /** The program's length: the end of its last clip. */
  readonly durationFrames: number;
  readonly playbackRequest?: PlaybackRequest;
  readonly playbackSettings?: MonitorPlaybackSettings;
  readonly externalPlayback?: boolean;
  readonly sceneOnly?: boolean;
  readonly guidesHidden?: boolean;
  readonly sourceAsset?: MonitorSourceAsset;
  readonly sourceFrame: number;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly isSourceInsertDragActive?: boolean;
  readonly fillAvailableSpace?: boolean;
  readonly layoutPresets?: {
    readonly options: readonly LayoutPresetOption[];
    readonly activeId: string | null;
  };
  /** The plan writer of the native player; without one the native player stays off. */
  readonly writePlan?: NativePlanWriter<P>;
  readonly planOptions?: Partial<NativePlanOptions>;
  /** The project the native player shows at once while a gesture on the picture runs (nothing committed). */
  readonly liveProject?: P | null;
  /** The page's own media (video and audio elements, page-drawn titles) plays inside the canvas. */
  readonly pageMedia?: { readonly sourceAsset?: Asset };
  /** The object adjustment switch of the program's header. */
  readonly objectAdjustment?: { readonly on: boolean; readonly toggle: () => void };
  /** More tools in the program's header (the scene picker). */
  readonly headerTools?: ReactNode;
  /** The picture layers drawn inside the canvas (media, titles, overlays). */
  readonly viewerLayers?: ReactNode;
  /** Drawn over the whole monitor (the trim pictures). */
  readonly children?: ReactNode;
  readonly onTransportAction: (action: TransportAction) => void;
  readonly onPlayheadChange: (frame: number) => void;
  readonly onSourceFrameChange: (frame: number) => void;
  readonly onSourceRangeChange: (range: SourceRange) => void;
  readonly onSourceDragStateChange?: (active: boolean) => void;
  readonly onPlaybackStateChange?: (state: MonitorPlaybackState) => void;
  /** The sound level of what plays, every 66 ms while playing (an empty reading when stopped). */
  readonly onAudioMeterChange?: (meter: MeterReading) => void;
  readonly onToggleGuides?: () => void;
  /** The preview quality chosen in the header's display control. */
  readonly onPreviewQualityChange?: (quality: string) => void;
  readonly onApplyLayoutPreset?: (id: string) => void;
  readonly onSaveLayoutPreset?: (name: string) => boolean;
  readonly onDeleteLayoutPreset?: (id: string) => void;
  /** A drag of the source range to the timeline was released at a point. */
  readonly onSourceMouseDrop?: (detail: { readonly clientX: number; readonly clientY: number; readonly altKey: boolean }) => void;
  readonly trace?: (name: string, ...details: readonly (string | number)[]) => void;
}

function solidBackground(project: MonitorProject): string {
  const solid = project.styleGuide?.solidBackground as { enabled?: unknown; color?: unknown } | undefined;
  return solid && solid.enabled === true && typeof solid.color === 'string' ? solid.color : '#000000';
}

function documentFullscreen(): boolean {
  return typeof document !== 'undefined' && !!document.fullscreenElement;
}

// The desktop window's own full screen, where the shell offers it.
function desktopWindow() {
  try {
    return desktopScope().__KORVEL__?.window.getCurrentWindow();
  } catch {
    return undefined;
  }
}

/** One playback trace sample of the monitor: its media elements (the native player's line after them) and the picture's brightness. */
export function monitorTraceSample(root: ParentNode | null, nativeState: NativePreviewState | null): { media: MediaElementState[]; lum: number } {
  const main = root?.querySelector<HTMLVideoElement>('video.timeline-video-active') ?? null;
  return { media: [...(root ? mediaElementsSnapshot(root, main) : []), ...nativeTraceEntries(nativeState)], lum: videoLuminanceProbe(main) };
}

/** What the monitor's media shows and plays now, for its reported playback state. */
export function describeMonitorMedia(
  stage: Pick<PageMediaStageHandle, 'videoElement' | 'shownMedia'> | null,
  settings: MonitorPlaybackSettings,
  nativePlaying: boolean,
): MonitorMediaReport {
  const element = stage?.videoElement() ?? null;
  const shown = stage?.shownMedia();
  const volume = typeof settings.volume === 'number' ? settings.volume : 1;
  const muted = settings.muted === true;
  return {
    ...NO_MEDIA_REPORT,
    previewClipId: shown?.clipId ?? '',
    previewAssetId: shown?.assetId ?? '',
    mediaVolume: element ? element.volume : volume,
    mediaMuted: element ? element.muted : muted,
    mediaPaused: element ? element.paused : true,
    mediaReadyState: element?.readyState ?? 0,
    mediaCurrentTime: element?.currentTime ?? 0,
    effectiveMediaVolume: muted ? 0 : volume,
    visualMediaTime: element?.currentTime ?? 0,
    visualMediaPaused: element ? element.paused : true,
    clockSync: nativePlaying ? 'native' : element ? 'media' : 'clock',
    outputDeviceId: chosenOutputDevice(settings) ?? '',
  };
}

export function PreviewMonitor<P extends MonitorProject>(props: PreviewMonitorProps<P>) {
  const { monitorMode: mode, project, canvasWidth, canvasHeight, sourceAsset } = props;
  const fps = Math.max(1, Number(project.fps) || 30);
  const source = mode === 'source';
  const duration = source ? Math.max(1, sourceAsset?.durationFrames ?? Math.round(fps * 5)) : Math.max(0, props.durationFrames);
  const frame = source ? props.sourceFrame : props.playheadFrame;
  const canPlay = source ? !!sourceAsset : duration > 0;

  const monitorRef = useRef<HTMLElement>(null);
  // The panels beside the monitor in the editor grid take its height.
  useMonitorHeightPublisher(monitorRef);
  const viewerRef = useRef<HTMLDivElement>(null);
  // While a playback trace is armed, every animation frame samples the monitor's media elements, the
  // native player's last polled state and the brightness of the page picture (the active video).
  const tracedNativeRef = useRef<(() => NativePreviewState | null) | null>(null);
  useEffect(() => sampleWhileArmed(() => monitorTraceSample(monitorRef.current, tracedNativeRef.current?.() ?? null)), []);
  const canvasRef = useRef<HTMLDivElement>(null);
  const { maximized, toggleMaximize } = usePreviewMaximize();
  const [fullscreen, setFullscreen] = useState<'none' | 'window' | 'element'>('none');
  const [zoom, setZoom] = useState<number | null>(null);
  const [viewerSize, setViewerSize] = useState({ width: 0, height: 0 });
  const timeMode = useTimeDisplayMode();
  const [documentInFullscreen, setDocumentInFullscreen] = useState(documentFullscreen);

  // The viewer's size decides the fit.
  useEffect(() => {
    const viewer = viewerRef.current;
    if (!viewer) return;
    const measure = () => setViewerSize({ width: viewer.clientWidth, height: viewer.clientHeight });
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(viewer);
    return () => observer?.disconnect();
  }, []);
  useEffect(() => {
    const changed = () => {
      setDocumentInFullscreen(documentFullscreen());
      if (!document.fullscreenElement) setFullscreen((now) => (now === 'element' ? 'none' : now));
    };
    document.addEventListener('fullscreenchange', changed);
    return () => document.removeEventListener('fullscreenchange', changed);
  }, []);

  const fit = fitPercent(viewerSize.width, viewerSize.height, canvasWidth, canvasHeight);
  const scale = (fit / 100) * zoomFactor(zoom, fit);
  const canvasStyle = {
    width: `${Math.max(1, Math.round(canvasWidth * scale))}px`,
    height: `${Math.max(1, Math.round(canvasHeight * scale))}px`,
    background: solidBackground(project),
  };

  // The native player shows the program when the plan writer is there.
  const settings = props.playbackSettings ?? {};
  // The program plays each clip's processed sound, made in the background, unless the original sound is chosen.
  const processed = useProcessedAudioFiles(soundDocument(project), !source && settings.monitoringMode !== 'source');
  const processedReady = processed.pending === 0 && processed.error === '';
  const audioProcessedFiles = useMemo(() => Object.fromEntries(processed.files), [processed.files]);
  const wanted =
    !!props.writePlan &&
    nativePreviewWanted({ nativePreviewEngine: settings.nativePreviewEngine, sceneOnly: !!props.sceneOnly, mode, documentFullscreen: documentInFullscreen });
  const planOptions = useMemo<NativePlanOptions>(
    // The picture plays from the videos' proxies where the quality prefers them.
    () => ({
      canvasWidth,
      canvasHeight,
      maxRenderDimension: maxRenderDimension(settings.previewQuality),
      previewQuality: previewQualityProfile(settings.previewQuality).value,
      audioProcessedFiles,
      ...props.planOptions,
    }),
    [canvasWidth, canvasHeight, settings.previewQuality, audioProcessedFiles, props.planOptions],
  );
  const writePlan = props.writePlan;
  // Plans the native player accepted: shown on the monitor and marked for the benchmarks.
  const [planLoads, setPlanLoads] = useState(0);
  const outerTrace = props.trace;
  const trace = useCallback(
    (name: string, ...details: readonly (string | number)[]) => {
      // The player's steps go to the page's trace (and the operation log) unless a host takes them.
      if (outerTrace) outerTrace(name, ...details);
      else traceEvent(name, details.join(' '));
      if (name !== 'nativeTimeline') return;
      setPlanLoads((count) => count + 1);
      performance.mark?.('korvel-native-plan-loaded');
    },
    [outerTrace],
  );
  const native = useNativePreview<P>({
    enabled: wanted,
    project,
    durationFrames: props.durationFrames,
    getCanvas: () => canvasRef.current,
    getViewport: () => (maximized || fullscreen !== 'none' ? viewerRef.current : null),
    volume: typeof settings.volume === 'number' ? settings.volume : 1,
    muted: settings.muted === true || !processedReady,
    planOptions,
    writePlan: writePlan ?? (() => null),
    liveProject: props.liveProject ?? null,
    trace,
  });

  tracedNativeRef.current = wanted ? native.lastState : null;

  // The titles' transitions follow each clock tick directly: every text fade under the canvas is
  // restyled for the frame reached, ahead of the layers being drawn again.
  const textFadeUnits = useMemo(
    () => (!source && Array.isArray((project as { clips?: unknown }).clips) ? textTransitionUnits(project as unknown as TransitionProject) : []),
    [source, project],
  );
  const onPlayheadChange = props.onPlayheadChange;
  const onProgramFrame = useCallback(
    (value: number) => {
      const canvas = canvasRef.current;
      if (canvas && textFadeUnits.length > 0) applyTextTransitionStyles(canvas, textFadeUnits, value, canvas.clientWidth > 0 ? canvas.clientWidth : undefined);
      onPlayheadChange(value);
    },
    [textFadeUnits, onPlayheadChange],
  );
  const onFrameChange = source ? props.onSourceFrameChange : onProgramFrame;
  const stageRef = useRef<PageMediaStageHandle>(null);
  const [mediaError, setMediaError] = useState<string | undefined>(undefined);
  const playback = useMonitorPlayback({
    // A still picture has no time of its own to follow: the monitor's clock plays it through its
    // length and stops at the end.
    mediaClock: !!props.pageMedia && !(source && props.pageMedia.sourceAsset?.type === 'image'),
    onStart: () => stageRef.current?.prime(),
    mode,
    frame,
    duration,
    fps,
    canPlay,
    blocked: processedReady ? undefined : PROCESSED_AUDIO_NOT_READY,
    playbackRequest: props.playbackRequest,
    externalPlayback: props.externalPlayback,
    native: wanted ? native : null,
    onFrameChange,
    onPlaybackStateChange: props.onPlaybackStateChange,
    describeMedia: () => describeMonitorMedia(stageRef.current, settings, wanted && native.ready),
    trace,
  });

  // Escape cancels an armed placement of the source range.
  const { isSourceInsertDragActive, onSourceDragStateChange } = props;
  useEffect(() => {
    if (!isSourceInsertDragActive) return;
    const cancel = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onSourceDragStateChange?.(false);
    };
    window.addEventListener('keydown', cancel);
    return () => window.removeEventListener('keydown', cancel);
  }, [isSourceInsertDragActive, onSourceDragStateChange]);

  const toggleFullscreen = async () => {
    const shell = isDesktopRuntime() ? desktopWindow() : undefined;
    if (shell) {
      const next = fullscreen === 'none';
      try {
        await shell.setFullscreen(next);
        setFullscreen(next ? 'window' : 'none');
        document.body.classList.toggle('preview-window-fullscreen', next);
      } catch {
        // A window that refuses stays as it was.
      }
      return;
    }
    const viewer = viewerRef.current;
    if (!viewer) return;
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
      else {
        await viewer.requestFullscreen();
        setFullscreen('element');
      }
    } catch {
      // No full screen in this page; the viewer stays in place.
    }
  };
  useEffect(() => {
    if (fullscreen !== 'window') return;
    const leave = (event: KeyboardEvent) => {
      if (event.key === 'Escape') void toggleFullscreen();
    };
    window.addEventListener('keydown', leave);
    return () => window.removeEventListener('keydown', leave);
  });

  // One press of a transport button acts once.
  const [gate] = useState(() => new TransportPressGate());
  const runTransport = (action: TransportAction) => props.onTransportAction(action);

  const timecode = useCallback((value: number) => formatTimecode(Math.max(0, Math.round(value)), fps), [fps]);
  const display = (value: number) => formatTimelineTime(value, fps, timeMode, 2, true);

  // Source mode: a press on the viewer scrubs sideways, or takes the range down to the timeline.
  const viewerPress = useRef<{ x: number; y: number; frame: number; dragging: boolean } | null>(null);
  const startSourceDrag = () => {
    props.onSourceDragStateChange?.(true);
    const release = (event: PointerEvent) => {
      window.removeEventListener('pointerup', release, true);
      props.onSourceMouseDrop?.({ clientX: event.clientX, clientY: event.clientY, altKey: event.altKey });
    };
    window.addEventListener('pointerup', release, true);
  };

  const buttons = transportButtonsFor(mode);
  const header = source ? { title: 'Source', subtitle: sourceAsset?.name ?? '尚未開啟素材' } : { title: 'Program', subtitle: '時間軸預覽' };
  const monitorClass = [
    'panel',
    'program-monitor',
    source ? 'is-source' : 'is-program',
    maximized ? 'preview-maximized' : '',
    props.fillAvailableSpace ? 'fill-available' : '',
  ]
    .filter(Boolean)
    .join(' ');
  const errorText = playback.error || mediaError || '';

  return (
    <section
      className={monitorClass}
      ref={monitorRef}
      data-panel-id="program-monitor"
      data-monitor-mode={mode}
      data-playing={playback.playing ? 'true' : 'false'}
      data-native-ready={native.ready ? 'true' : 'false'}
      data-native-plans={planLoads}
    >
      <header className="monitor-header">
        <div className="monitor-header-controls">
          <div className="monitor-title">
            <strong>{header.title}</strong>
            <span className="monitor-subtitle">{header.subtitle}</span>
          </div>
          {!source && props.headerTools ? <div className="monitor-tool-group">{props.headerTools}</div> : null}
          {!source && props.objectAdjustment && (
            <div className="monitor-tool-group">
              <button
                type="button"
                className={props.objectAdjustment.on ? 'monitor-header-action is-active' : 'monitor-header-action'}
                aria-pressed={props.objectAdjustment.on}
                title="調整物件：在預覽畫面直接點選字卡、貼紙，拖曳移動、拉角落縮放、拉上方圓點旋轉（暫停時可用）"
                onClick={props.objectAdjustment.toggle}
              >
                ✥<span className="monitor-header-action-label">調整物件</span>
              </button>
            </div>
          )}
          <div className="monitor-view-group" role="group" aria-label="預覽顯示">
            {props.onPreviewQualityChange && (
              <select
                className="monitor-display-select"
                aria-label="預覽品質"
                title="播放與停格共用同一個品質"
                value={typeof settings.previewQuality === 'string' ? settings.previewQuality : 'good'}
                onChange={(event) => props.onPreviewQualityChange?.(event.target.value)}
              >
                {PREVIEW_QUALITY_PROFILES.map(({ value, label }) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            )}
            <select
              className="monitor-display-select is-wide"
              aria-label="預覽顯示比例"
              value={zoom === null ? 'fit' : String(zoom)}
              onChange={(event) => setZoom(normalizeZoom(event.target.value))}
            >
              <option value="fit">{fitLabel(fit)}</option>
              {ZOOM_STEPS.map((step) => (
                <option key={step} value={step}>
                  {step}%
                </option>
              ))}
            </select>
            <button
              type="button"
              className="monitor-header-action"
              aria-label={fullscreen === 'none' ? '全螢幕預覽' : '退出全螢幕預覽'}
              onClick={() => void toggleFullscreen()}
            >
              □<span className="monitor-header-action-label">{fullscreen === 'none' ? '全螢幕預覽' : '退出全螢幕'}</span>
            </button>
            {!source && props.onToggleGuides && (
              <button
                type="button"
                className={props.guidesHidden ? 'monitor-header-action' : 'monitor-header-action is-active'}
                aria-pressed={!props.guidesHidden}
                title={props.guidesHidden ? '顯示參考線／安全框' : '隱藏參考線／安全框'}
                onClick={props.onToggleGuides}
              >
                ＋<span className="monitor-header-action-label">參考線</span>
              </button>
            )}
          </div>
          <div className="monitor-panel-group">
            {props.layoutPresets && (
              <WorkspaceLayoutPopover
                options={props.layoutPresets.options}
                activeId={props.layoutPresets.activeId}
                onApply={(id) => props.onApplyLayoutPreset?.(id)}
                onSave={(name) => props.onSaveLayoutPreset?.(name) ?? false}
                onDelete={(id) => props.onDeleteLayoutPreset?.(id)}
              />
            )}
            <button
              type="button"
              className={
                maximized ? 'preview-maximize-toggle preview-maximize-toggle-active monitor-header-action is-active' : 'preview-maximize-toggle monitor-header-action'
              }
              aria-label={maximized ? '退出預覽最大化' : '預覽最大化'}
              title={maximizeTitle(maximized)}
              onClick={toggleMaximize}
            >
              ⤢
            </button>
          </div>
        </div>
      </header>

      <div
        className={['program-viewer', source ? 'source-viewer' : '', fullscreen === 'window' ? 'preview-fullscreen' : ''].filter(Boolean).join(' ')}
        ref={viewerRef}
        title={source && sourceAsset ? '左右拖曳移動 Source 時間；往下拖到時間軸會放入目前 In／Out' : undefined}
        onPointerDown={(event) => {
          if (!source || !sourceAsset || event.button !== 0) return;
          viewerPress.current = { x: event.clientX, y: event.clientY, frame, dragging: false };
          (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
        }}
        onPointerMove={(event) => {
          const held = viewerPress.current;
          if (!held) return;
          const box = viewerRef.current?.getBoundingClientRect();
          const dx = event.clientX - held.x;
          const dy = event.clientY - held.y;
          if (viewerDragLeavesForTimeline(dx, dy, !!box && event.clientY > box.bottom)) {
            viewerPress.current = null;
            (event.currentTarget as Element).releasePointerCapture?.(event.pointerId);
            startSourceDrag();
            return;
          }
          const width = Math.max(1, box?.width ?? 1);
          props.onSourceFrameChange(Math.min(duration, Math.max(0, Math.round(held.frame + (dx / width) * duration))));
        }}
        onPointerUp={() => {
          viewerPress.current = null;
        }}
        onPointerCancel={() => {
          viewerPress.current = null;
        }}
      >
        <div className="program-viewer-canvas" ref={canvasRef} style={canvasStyle} data-testid="program-viewer-canvas">
          {props.pageMedia && (
            <PageMediaStage
              ref={stageRef}
              mode={mode}
              project={project as unknown as PageMediaProject}
              frame={props.playheadFrame}
              sourceAsset={props.pageMedia.sourceAsset}
              sourceFrame={props.sourceFrame}
              sourceInFrame={props.sourceInFrame}
              sourceOutFrame={props.sourceOutFrame}
              playing={playback.playing}
              playbackRate={playback.playing ? playback.rate : 0}
              previewQuality={settings.previewQuality}
              volume={typeof settings.volume === 'number' ? settings.volume : 1}
              muted={settings.muted === true}
              nativePreviewReady={wanted && native.ready}
              nativeFramesEnabled={settings.macosGpuDecodeEnabled === true}
              videoDecodeStrategy={settings.videoDecodeStrategy}
              outputDeviceId={chosenOutputDevice(settings)}
              processedAudioFiles={processed.files}
              onClockFrame={(value) => {
                if (!source && playback.playing) onProgramFrame(value);
              }}
              onSourceFrame={(value) => {
                if (source && playback.playing) props.onSourceFrameChange(value);
              }}
              onPlaybackStop={() => playback.pause()}
              onError={setMediaError}
              onAudioMeter={props.onAudioMeterChange}
            />
          )}
          <NativePictureContext.Provider value={wanted && native.ready}>{props.viewerLayers}</NativePictureContext.Provider>
        </div>
        {source && !sourceAsset && (
          <div className="source-viewer-empty">
            <strong>尚未在素材庫雙擊素材</strong>
            <span>尚未選擇素材</span>
          </div>
        )}
        {fullscreen !== 'none' && (
          <button type="button" className="preview-fullscreen-exit" onClick={() => void toggleFullscreen()}>
            退出全螢幕
          </button>
        )}
      </div>

      {source && sourceAsset && (
        <SourceRangeOverlay
          range={{ inFrame: props.sourceInFrame, outFrame: props.sourceOutFrame }}
          frame={frame}
          length={duration}
          fps={fps}
          timecode={timecode}
          onRangeChange={props.onSourceRangeChange}
          onFrameChange={props.onSourceFrameChange}
          onDragToTimeline={startSourceDrag}
        />
      )}

      <input
        className="monitor-scrub"
        type="range"
        aria-label="播放頭"
        min={0}
        max={Math.max(1, duration)}
        step={1}
        value={Math.min(Math.max(1, duration), Math.max(0, Math.round(frame)))}
        onChange={(event) => onFrameChange(Number(event.target.value))}
      />

      <div className="transport-bar" role="toolbar" aria-label="播放控制列">
        <div className="transport-clock">
          <TransportTimeSlot displayText={display(frame)} fps={fps} frame={Math.round(frame)} durationFrames={duration} mode={timeMode} onSeek={onFrameChange} />
          <button
            type="button"
            className="transport-total-time"
            title={timeMode === 'seconds' ? '以秒顯示（點一下改成時間碼）' : '以時間碼顯示（點一下改成秒）'}
            onClick={() => timeDisplayPreference().toggle()}
          >
            / {display(duration)}
          </button>
          {source && sourceAsset && (
            <span className="monitor-meta source-range-meta">
              In {display(props.sourceInFrame)}・Out {display(props.sourceOutFrame)}・Sel {display(props.sourceOutFrame - props.sourceInFrame)}
            </span>
          )}
        </div>
        <div className="transport-center">
          {buttons.map((button) => {
            const isPlay = button.action === 'play-toggle';
            const armed = button.action === 'source-drag' && !!props.isSourceInsertDragActive;
            const label = isPlay ? (playback.playing ? '⏸' : '▶') : button.label;
            const title = isPlay ? (playback.playing ? PAUSE_TITLE : PLAY_TITLE) : armed ? SOURCE_DRAG_CANCEL_TITLE : button.title;
            const disabled = (isPlay && !canPlay) || (source && !sourceAsset && button.action !== 'play-toggle');
            return (
              <button
                key={button.action}
                type="button"
                className={['transport-button', isPlay ? 'transport-play' : '', armed ? 'is-active' : ''].filter(Boolean).join(' ')}
                data-transport-action={button.action}
                title={title}
                aria-label={title}
                disabled={disabled}
                // The buttons never take the focus, so Space afterwards is the play key and not a click.
                onMouseDown={(event) => event.preventDefault()}
                onPointerDown={(event) => {
                  if (gate.pointerDown(performance.now(), event.button)) runTransport(button.action);
                }}
                onClick={() => {
                  if (gate.click(performance.now())) runTransport(button.action);
                }}
              >
                {label}
              </button>
            );
          })}
        </div>
        <div className="transport-right">
          <span className="transport-rate" title="播放速度（J／K／L 改變）">
            {rateReadout(playback.playing ? playback.rate : 0)}
          </span>
        </div>
      </div>

      {processed.pending > 0 && processed.error === '' && <p className="monitor-note">正在準備聲音處理（剩 {processed.pending} 段），完成後即可播放。</p>}
      {processed.error !== '' && (
        <p className="monitor-error monitor-audio-error" role="alert">
          聲音處理失敗：{processed.error}
          <button type="button" className="monitor-retry" onClick={processed.retry}>
            重試
          </button>
        </p>
      )}
      {errorText && (
        <p className="monitor-error" role="alert">
          {errorText}
        </p>
      )}
      {!source && wanted && native.ready && native.soundless && <p className="monitor-note">{NO_SOUND_OUTPUT_NOTE}</p>}
      {props.children}
    </section>
  );
}
