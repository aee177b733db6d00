// The timeline panel: the active sequence as one row per track on a common time axis, with the
// ruler, the marker strip, the in/out range, the playhead, the toolbar, the custom scroll bars and the
// master meter. It turns clicks, marquees, scrubs and wheel zooms into calls to its host, and draws
// only the clips in the visible window (and the selected ones) so long timelines stay light.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type MouseEvent as ReactMouseEvent } from 'react';
import { clipEndFrame, sequenceEndFrame as computeSequenceEnd } from '../../../../project/ui/model/clipTiming.ts';
import { sortTracks } from '../../../../project/ui/model/tracks.ts';
import type { Marker } from '../../../../project/ui/model/markers.ts';
import { suppressClickAfterDrag } from '../rolling/dragClickSuppression.ts';
import type { Clip } from '../ops/types.ts';
import {
  clampZoom,
  fitZoom,
  followPlayheadScroll,
  frameFromPointer,
  frameToPixel,
  INITIAL_PIXELS_PER_SECOND,
  orderedRange,
  stepZoom,
  timelineContentWidth,
  timelineDurationFrames,
  TRACK_LABEL_WIDTH,
  visibleFrameWindow,
  zoomAnchorScroll,
  type FrameWindow,
} from './model/geometry.ts';
import {
  clipsByTrackId,
  gapOrTrackAt,
  mainVideoTrackId,
  marqueeIsClick,
  marqueeScreenRect,
  rectsOverlap,
  toggleLinkedSelection,
  type MarqueeRect,
} from './model/selection.ts';
import { editSnapPoints, snapDropFrame, snapFrame, snapThresholdFrames, SNAP_THRESHOLD_PX } from './model/snapping.ts';
import type { FinderDropView } from './finderDrop.ts';
import { NewTrackZone } from '../drops/SourceDragMarks.tsx';
import { assetMediaFrames, resolveTransitions, type TransitionPlacement } from '../../../../project/ui/model/transitionPairing.ts';
import { trackStateMessage, type TrackStatePatch } from './model/trackHeader.ts';
import { trimMonitorFeed } from '../../../../preview/ui/frames/model/trimMonitor.ts';
import { MasterMeter } from './MasterMeter.tsx';
import { MarkerStripMenu, type MarkerMenuState } from './popups.tsx';
import { TimelineRuler } from './TimelineRuler.tsx';
import { TimelineScrollbars } from './TimelineScrollbars.tsx';
import { TimelineToolbar } from './TimelineToolbar.tsx';
import { TrackRow, type TrackRowShared } from './TrackRow.tsx';
import { createWheelZoomPreview } from './wheelZoomPreview.ts';
import { stripScrollRest } from '../strips/stripRequests.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import type { SelectedRollEditPoint, TimelinePanelProps } from './types.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';

const HINT_MS = 5000;
const USER_SCROLL_HOLD_MS = 600;
const FINDER_LABEL_FLIP_PX = 300;
const LANE_LEFT = TRACK_LABEL_WIDTH + 1;
/** Presses on these start no marquee. */
const NO_MARQUEE =
  '.timeline-toolbar, .timeline-ruler, .timeline-playhead-layer, .timeline-playhead-grip, .timeline-inout-handle, .timeline-clip, .timeline-clip-trim, .timeline-track-label, .timeline-roll, .timeline-single-trim, .timeline-marker-strip, .text-motion-bar, button, input, select, textarea, label';

type Drag = 'scrub' | 'playhead' | 'in' | 'out' | 'marquee' | 'marker' | null;

const NO_FINDER_DROP: FinderDropView = { preview: null, pending: null };
const noFinderDropView = () => NO_FINDER_DROP;
const noSubscription = () => () => undefined;

function fpsOf(project: { readonly fps?: unknown }): number {
  return typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
}

export function TimelinePanel(props: TimelinePanelProps) {
  const { project, playheadFrame, selectedClipId, selectedClipIds, snapEnabled, timelineTool } = props;
  const latest = useRef(props);
  latest.current = props;
  const mode = useTimeDisplayMode();
  const fps = fpsOf(project);
  const clips = project.clips as readonly Clip[];
  const markers = project.markers as readonly Marker[];

  const [scrollElement, setScrollElement] = useState<HTMLDivElement | null>(null);
  const playheadLayerRef = useRef<HTMLDivElement>(null);
  const [zoom, setZoomState] = useState(INITIAL_PIXELS_PER_SECOND);
  const [viewportWidth, setViewportWidth] = useState(0);
  const [visibleWindow, setVisibleWindow] = useState<FrameWindow>({ start: 0, end: Number.MAX_SAFE_INTEGER });
  const [message, setMessageState] = useState('');
  const [hintVisible, setHintVisible] = useState(false);
  const [drag, setDrag] = useState<Drag>(null);
  const [marquee, setMarquee] = useState<MarqueeRect | null>(null);
  const [markerMenu, setMarkerMenu] = useState<MarkerMenuState | null>(null);
  const [markerDrag, setMarkerDrag] = useState<{ id: string; frame: number; moved: boolean } | null>(null);
  const userScrollAt = useRef(-Infinity);
  // The last scroll position the container reported; read from the element only in its scroll events
  // and after the panel's own scrolls, where the layout is clean, so a zoom forces no extra layout.
  const scrollLeftRef = useRef(0);
  const lastFollowed = useRef<number | null>(null);
  const hintTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const markerClickBlocked = useRef(false);

  const sequenceEnd = useMemo(() => computeSequenceEnd(clips), [clips]);
  const durationFrames = timelineDurationFrames(sequenceEnd, fps, zoom, viewportWidth);
  const contentWidth = timelineContentWidth(durationFrames, fps, zoom, viewportWidth);
  const tracks = useMemo(() => sortTracks(project.tracks), [project.tracks]);
  const grouped = useMemo(() => clipsByTrackId(clips), [clips]);
  const assets = useMemo(() => new Map(project.assets.map((asset) => [asset.id, asset])), [project.assets]);
  // Every transition where it plays, by the track that draws it.
  const transitionsByTrack = useMemo(() => {
    const byTrack = new Map<string, TransitionPlacement[]>();
    const placements = resolveTransitions(
      { fps, clips: clips as readonly Clip[], tracks: project.tracks, assets: project.assets },
      { mediaFramesOf: (clip) => assetMediaFrames(assets.get(clip.assetId), fps) },
    );
    for (const placement of placements) byTrack.set(placement.trackId, [...(byTrack.get(placement.trackId) ?? []), placement]);
    return byTrack;
  }, [clips, project.tracks, project.assets, assets, fps]);
  const selectedIds = useMemo(() => new Set(selectedClipIds), [selectedClipIds]);
  const markerFrames = useMemo(() => markers.map((marker) => marker.frame), [markers]);
  // Read from every clip, so once per clip list, not on each window step of a scroll.
  const mainVideoTrack = useMemo(() => mainVideoTrackId(clips), [clips]);
  const geometry = useRef({ zoom, durationFrames, contentWidth, viewportWidth, sequenceEnd, fps });
  geometry.current = { zoom, durationFrames, contentWidth, viewportWidth, sequenceEnd, fps };

  const setMessage = useCallback((text: string) => {
    setMessageState(text);
    if (hintTimer.current !== undefined) clearTimeout(hintTimer.current);
    setHintVisible(text !== '');
    if (text !== '') hintTimer.current = setTimeout(() => setHintVisible(false), HINT_MS);
  }, []);
  useEffect(() => () => clearTimeout(hintTimer.current), []);
  const messageSink = props.messageSink;
  useEffect(() => {
    if (!messageSink) return;
    messageSink.current = setMessage;
    return () => void (messageSink.current = null);
  }, [messageSink, setMessage]);
  // Without a drag there is nothing to monitor; an unmounted panel leaves the feed empty.
  useEffect(() => () => trimMonitorFeed.set(null), []);

  // ---- zoom ---------------------------------------------------------------------------------------

  const applyZoom = useCallback(
    (next: number, anchorFrame: number) => {
      const old = geometry.current;
      if (next === old.zoom) return;
      const newDuration = timelineDurationFrames(old.sequenceEnd, old.fps, next, old.viewportWidth);
      setZoomState(next);
      const element = scrollElement;
      if (!element) return;
      const target = zoomAnchorScroll(
        anchorFrame,
        old.durationFrames,
        timelineContentWidth(old.durationFrames, old.fps, old.zoom, old.viewportWidth),
        timelineContentWidth(newDuration, old.fps, next, old.viewportWidth),
        scrollLeftRef.current,
        old.viewportWidth,
        newDuration,
      );
      requestAnimationFrame(() => {
        element.scrollLeft = target;
        scrollLeftRef.current = element.scrollLeft;
      });
    },
    [scrollElement],
  );
  const setZoom = useCallback(
    (pixelsPerSecond: number, anchorFrame?: number) => applyZoom(clampZoom(pixelsPerSecond), anchorFrame ?? latest.current.playheadFrame),
    [applyZoom],
  );
  const stepZoomBy = useCallback((direction: 'in' | 'out') => setZoom(stepZoom(geometry.current.zoom, direction)), [setZoom]);
  const fitRange = useCallback(
    (startFrame = 0, endFrame?: number) => {
      const { sequenceEnd: end, durationFrames: drawn, fps: rate } = geometry.current;
      const last = endFrame ?? Math.max(1, end || drawn);
      const width = scrollElement ? scrollElement.clientWidth : 1200;
      const next = fitZoom(startFrame, last, rate, width);
      setZoomState(next);
      const element = scrollElement;
      if (element) requestAnimationFrame(() => (element.scrollLeft = Math.max(0, Math.round((Math.max(0, startFrame) / rate) * next))));
    },
    [scrollElement],
  );

  const fitAll = useCallback(() => fitRange(), [fitRange]);

  useEffect(() => {
    latest.current.onTimelineZoomChange?.(zoom);
  }, [zoom]);

  const handledZoomRequest = useRef<number | null>(null);
  const zoomRequest = props.timelineZoomRequest;
  useEffect(() => {
    if (!zoomRequest || handledZoomRequest.current === zoomRequest.id) return;
    handledZoomRequest.current = zoomRequest.id;
    const current = geometry.current.zoom;
    if (zoomRequest.type === 'delta') setZoom(current + (zoomRequest.delta ?? 0));
    else if (zoomRequest.type === 'step') setZoom(stepZoom(current, zoomRequest.direction === 'out' ? 'out' : 'in'));
    else fitRange(zoomRequest.startFrame ?? 0, zoomRequest.endFrame);
  }, [zoomRequest, setZoom, fitRange]);

  /** The frame under a pointer x over the playhead layer. */
  const frameAtClientX = useCallback((clientX: number): number => {
    const layer = playheadLayerRef.current?.getBoundingClientRect();
    const { durationFrames: d } = geometry.current;
    if (!layer || layer.width <= 0) return latest.current.playheadFrame;
    return frameFromPointer(clientX, layer.left, layer.width, d);
  }, []);

  /** The pointer frame snapped to frame 0 and clip edges when snapping is on. */
  const snappedFrameAt = useCallback(
    (clientX: number, width?: number): number => {
      const frame = frameAtClientX(clientX);
      const { snapEnabled: snapping, project: doc } = latest.current;
      if (!snapping) return frame;
      const layerWidth = width ?? playheadLayerRef.current?.getBoundingClientRect().width ?? 0;
      return snapFrame(frame, editSnapPoints(doc.clips as readonly Clip[], []), snapThresholdFrames(SNAP_THRESHOLD_PX, layerWidth, geometry.current.durationFrames));
    },
    [frameAtClientX],
  );

  // ---- the scroll container: size, wheel zoom, window -----------------------------------------------

  useLayoutEffect(() => {
    if (!scrollElement) return;
    const measure = () => setViewportWidth(Math.floor(scrollElement.clientWidth));
    measure();
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', measure);
      return () => window.removeEventListener('resize', measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(scrollElement);
    return () => observer.disconnect();
  }, [scrollElement]);

  useEffect(() => {
    if (!scrollElement) return;
    let gestureZoom: number | null = null;
    // Wheel steps stretch the drawn layers until the wheel rests; then the zoom is set for real.
    const preview = createWheelZoomPreview(scrollElement, {
      zoom: () => geometry.current.zoom,
      pixelsPerFrame: (next) => {
        const { sequenceEnd: end, fps: rate, viewportWidth: view } = geometry.current;
        const duration = Math.max(1, timelineDurationFrames(end, rate, next, view));
        return (timelineContentWidth(duration, rate, next, view) - LANE_LEFT) / duration;
      },
      frameAt: frameAtClientX,
      commit: (next, anchorFrame) => setZoom(next, anchorFrame),
    });
    const wheel = (event: WheelEvent) => {
      userScrollAt.current = performance.now();
      stripScrollRest.note();
      if (!event.ctrlKey && !event.altKey) return;
      event.preventDefault();
      if (gestureZoom !== null) return;
      const factor = Math.exp(-event.deltaY * (event.ctrlKey ? 0.01 : 0.0025));
      preview.step(factor, event.clientX, clampZoom);
    };
    const gestureStart = (event: Event) => {
      event.preventDefault();
      preview.flush();
      gestureZoom = geometry.current.zoom;
    };
    const gestureChange = (event: Event) => {
      const gesture = event as Event & { scale?: number; clientX?: number };
      if (gestureZoom === null || !Number.isFinite(gesture.scale)) return;
      event.preventDefault();
      setZoom(gestureZoom * (gesture.scale as number), frameAtClientX(gesture.clientX ?? 0));
    };
    const gestureEnd = () => {
      gestureZoom = null;
    };
    scrollElement.addEventListener('wheel', wheel, { passive: false });
    scrollElement.addEventListener('gesturestart', gestureStart);
    scrollElement.addEventListener('gesturechange', gestureChange);
    scrollElement.addEventListener('gestureend', gestureEnd);
    return () => {
      preview.dispose();
      scrollElement.removeEventListener('wheel', wheel);
      scrollElement.removeEventListener('gesturestart', gestureStart);
      scrollElement.removeEventListener('gesturechange', gestureChange);
      scrollElement.removeEventListener('gestureend', gestureEnd);
    };
  }, [scrollElement, setZoom, frameAtClientX]);

  const updateWindow = useCallback(() => {
    const element = scrollElement;
    if (!element) return;
    // The viewport width comes from the resize observer: reading it here would force a layout on every scroll.
    const { contentWidth: width, durationFrames: d, fps: rate, viewportWidth: view } = geometry.current;
    const scrollLeft = scrollLeftRef.current;
    const next = visibleFrameWindow(scrollLeft, view, width, d, rate);
    setVisibleWindow((old) => (old.start === next.start && old.end === next.end ? old : next));
    const left = Number.isFinite(scrollLeft) ? `${Math.ceil(scrollLeft)}px` : '0px';
    if (element.style.getPropertyValue('--timeline-scroll-left') !== left) element.style.setProperty('--timeline-scroll-left', left);
  }, [scrollElement]);
  useLayoutEffect(updateWindow, [updateWindow, contentWidth, durationFrames, viewportWidth]);
  useEffect(() => {
    if (!scrollElement) return;
    const scrolled = () => {
      scrollLeftRef.current = scrollElement.scrollLeft;
      updateWindow();
    };
    const userScrolled = () => {
      stripScrollRest.note();
      scrolled();
    };
    scrolled();
    scrollElement.addEventListener('scroll', userScrolled, { passive: true });
    return () => scrollElement.removeEventListener('scroll', userScrolled);
  }, [scrollElement, updateWindow]);

  useEffect(() => {
    latest.current.logDiagnostic?.('時間軸畫的範圍', `${visibleWindow.start}-${visibleWindow.end} 格`);
  }, [visibleWindow]);
  useEffect(() => {
    latest.current.logDiagnostic?.('時間軸縮放', `每秒 ${zoom.toFixed(2)} 像素｜內容寬 ${contentWidth}`);
  }, [zoom, contentWidth]);

  // ---- file-manager drops: the track and frame under a window position, the preview and pending marker

  const finderDrop = props.finderDrop;
  useEffect(() => {
    if (!finderDrop || !scrollElement) return;
    finderDrop.attachPanel(({ x, y }) => {
      const area = scrollElement.getBoundingClientRect();
      if (!(x >= area.left && x < area.right && y >= area.top && y < area.bottom)) return undefined;
      for (const row of scrollElement.querySelectorAll<HTMLElement>('.timeline-track[data-track-id]')) {
        const box = row.getBoundingClientRect();
        if (y < box.top || y >= box.bottom) continue;
        const lane = row.querySelector('.track-lane')?.getBoundingClientRect();
        if (!lane) return undefined;
        const { durationFrames: d } = geometry.current;
        const frame = frameFromPointer(x, lane.left, lane.width, d);
        const host = latest.current;
        if (!host.snapEnabled) return { trackId: row.dataset.trackId as string, frame };
        const doc = host.project;
        const points = [...editSnapPoints(doc.clips as readonly Clip[], [], host.playheadFrame), ...(doc.markers as readonly Marker[]).map((marker) => marker.frame)];
        return { trackId: row.dataset.trackId as string, frame: snapDropFrame(frame, points, snapThresholdFrames(SNAP_THRESHOLD_PX, lane.width, d)) };
      }
      return undefined;
    });
    return () => finderDrop.attachPanel(null);
  }, [finderDrop, scrollElement]);
  const finderView = useSyncExternalStore(finderDrop?.subscribe ?? noSubscription, finderDrop?.view ?? noFinderDropView);
  // The drop label goes right of its marker when the marker lies within 300 px of the shown start of
  // the lanes (the lane start itself when not scrolled), where a label to its left would be hidden.
  const finderLabelRight =
    finderView.preview !== null && (finderView.preview.frame / Math.max(1, durationFrames)) * (contentWidth - LANE_LEFT) - scrollLeftRef.current < FINDER_LABEL_FLIP_PX;
  const sourceDrag = props.sourceDrag;
  const sourcePreviewFrame = sourceDrag?.previews[0]?.frame;
  const sourceLabelRight =
    sourcePreviewFrame !== undefined && (sourcePreviewFrame / Math.max(1, durationFrames)) * (contentWidth - LANE_LEFT) - scrollLeftRef.current < FINDER_LABEL_FLIP_PX;

  // ---- following the playhead -----------------------------------------------------------------------

  useEffect(() => {
    if (!props.followPlayheadEnabled) {
      lastFollowed.current = null;
      return;
    }
    if (drag !== null || markerDrag !== null || !scrollElement || lastFollowed.current === playheadFrame) return;
    lastFollowed.current = playheadFrame;
    const target = followPlayheadScroll(playheadFrame, durationFrames, contentWidth, scrollElement.scrollLeft, scrollElement.clientWidth);
    if (target !== null && performance.now() - userScrollAt.current >= USER_SCROLL_HOLD_MS) scrollElement.scrollLeft = target;
  }, [props.followPlayheadEnabled, playheadFrame, durationFrames, contentWidth, drag, markerDrag, scrollElement]);

  // ---- pointer drags over the ruler, playhead, in/out handles and markers ---------------------------

  /** Runs `onMove` for window mouse moves with the left button held; a release or a move without it ends. */
  const cancelWindowDrag = useRef<(() => void) | null>(null);
  const trackWindowDrag = useCallback((kind: Drag, onMove: (event: MouseEvent) => void, onEnd?: (event: MouseEvent) => void) => {
    setDrag(kind);
    const stop = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', end);
      cancelWindowDrag.current = null;
      setDrag(null);
    };
    const move = (event: MouseEvent) => {
      if ((event.buttons & 1) === 0) return end(event);
      onMove(event);
    };
    const end = (event: MouseEvent) => {
      stop();
      onEnd?.(event);
    };
    cancelWindowDrag.current = stop;
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', end);
  }, []);
  useEffect(() => () => cancelWindowDrag.current?.(), []);

  const scrubFrom = (event: ReactMouseEvent<HTMLDivElement>): number | null => {
    const scale = (event.currentTarget as HTMLElement).querySelector('.timeline-ruler-scale')?.getBoundingClientRect();
    if (!scale) return null;
    const x = Math.min(scale.width, Math.max(0, event.clientX - scale.left));
    const frame = Math.round((x / Math.max(1, scale.width)) * durationFrames);
    if (!snapEnabled) return frame;
    return snapFrame(frame, editSnapPoints(clips, []), snapThresholdFrames(SNAP_THRESHOLD_PX, scale.width, durationFrames));
  };
  const rulerDown = (event: ReactMouseEvent<HTMLDivElement>) => {
    const frame = scrubFrom(event);
    if (frame === null) return;
    setDrag('scrub');
    props.onPlayheadChange(frame);
  };
  const rulerMove = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (drag !== 'scrub' || (event.buttons & 1) === 0) return;
    const frame = scrubFrom(event);
    if (frame !== null) props.onPlayheadChange(frame);
  };
  const endScrub = () => {
    if (drag === 'scrub') setDrag(null);
  };

  const startPlayheadDrag = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    latest.current.onPlayheadChange(snappedFrameAt(event.clientX));
    trackWindowDrag('playhead', (move) => latest.current.onPlayheadChange(snappedFrameAt(move.clientX)));
  };

  const range = orderedRange(props.timelineInFrame, props.timelineOutFrame);
  const startRangeDrag = (end: 'in' | 'out') => (event: ReactMouseEvent) => {
    if (event.button !== 0 || !range) return;
    event.preventDefault();
    event.stopPropagation();
    const other = end === 'in' ? range.outFrame : range.inFrame;
    trackWindowDrag(end, (move) => {
      const frame = snappedFrameAt(move.clientX);
      if (frame === other) return;
      latest.current.onTimelineRangeChange?.({ inFrame: Math.min(frame, other), outFrame: Math.max(frame, other) });
    });
  };

  const startMarkerDrag = (marker: Marker) => (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    let state = { id: marker.id, frame: marker.frame, moved: false };
    setMarkerDrag(state);
    const move = (moveEvent: MouseEvent) => {
      if ((moveEvent.buttons & 1) === 0) return cancel();
      const frame = snappedFrameAt(moveEvent.clientX);
      state = { ...state, frame, moved: state.moved || frame !== marker.frame };
      setMarkerDrag(state);
    };
    const stopListening = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      setMarkerDrag(null);
    };
    const cancel = () => stopListening();
    const up = () => {
      stopListening();
      if (!state.moved) return;
      latest.current.onMarkerFrameChange?.(marker.id, state.frame);
      markerClickBlocked.current = true;
      setTimeout(() => (markerClickBlocked.current = false), 0);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };

  const markerMenuOffered = Boolean(props.onAddMarkerAtFrame && props.onDeleteMarker);

  // ---- marquee and clicks on empty space ------------------------------------------------------------

  const startMarquee = (event: ReactMouseEvent<HTMLDivElement>) => {
    const target = event.target as HTMLElement;
    if (event.button !== 0 || target.closest(NO_MARQUEE)) return;
    if (!target.closest('.track-lane') && !target.classList.contains('timeline-surface') && !target.classList.contains('timeline-content')) return;
    setMessage('');
    let rect: MarqueeRect = { originClientX: event.clientX, originClientY: event.clientY, currentClientX: event.clientX, currentClientY: event.clientY };
    setMarquee(rect);
    trackWindowDrag(
      'marquee',
      (move) => {
        rect = { ...rect, currentClientX: move.clientX, currentClientY: move.clientY };
        setMarquee(rect);
      },
      (end) => {
        rect = { ...rect, currentClientX: end.clientX, currentClientY: end.clientY };
        setMarquee(null);
        const host = latest.current;
        host.onTimelineGapSelectionChange?.(null);
        if (marqueeIsClick(rect)) {
          host.onPlayheadChange(snappedFrameAt(rect.originClientX));
          return;
        }
        suppressClickAfterDrag(window);
        const area = marqueeScreenRect(rect);
        const hits: string[] = [];
        scrollElement?.querySelectorAll<HTMLElement>('.timeline-clip[data-clip-id]').forEach((block) => {
          const box = block.getBoundingClientRect();
          if (rectsOverlap(area, box)) hits.push(block.dataset.clipId as string);
        });
        if (hits.length > 0) host.onSelectClips(hits);
      },
    );
  };

  // A drag of files or media entering the scroll area ends a marquee in progress.
  useEffect(() => {
    if (drag !== 'marquee' || !scrollElement) return;
    const cancel = () => {
      cancelWindowDrag.current?.();
      setMarquee(null);
    };
    scrollElement.addEventListener('dragenter', cancel);
    scrollElement.addEventListener('dragover', cancel);
    return () => {
      scrollElement.removeEventListener('dragenter', cancel);
      scrollElement.removeEventListener('dragover', cancel);
    };
  }, [drag, scrollElement]);

  // ---- rows -----------------------------------------------------------------------------------------

  const onTrackStateChange = useCallback(
    (trackId: string, patch: TrackStatePatch) => {
      latest.current.onTrackStateChange(trackId, patch);
      setMessage(trackStateMessage({ id: trackId }, patch));
    },
    [setMessage],
  );
  /** The selected edit point's message, while its two clips still meet. */
  const showEditPointMessage = useCallback(
    (point: SelectedRollEditPoint, doc: readonly Clip[]) => {
      const left = doc.find((clip) => clip.id === point.leftClipId);
      const right = doc.find((clip) => clip.id === point.rightClipId);
      if (!left || !right || clipEndFrame(left) !== right.timelineStartFrame) return;
      const time = formatTimelineTime(right.timelineStartFrame, fpsOf(latest.current.project), mode);
      setMessage(shortcutText(`已選取 ${point.trackId.toUpperCase()} ${time} 的剪接點：←／→ 移一格、⇧←／⇧→ 移十格（滾動）`));
    },
    [mode, setMessage],
  );
  const onRollEditPointSelect = useCallback(
    (point: SelectedRollEditPoint) => {
      latest.current.onRollEditPointSelectionChange?.(point);
      showEditPointMessage(point, latest.current.project.clips as readonly Clip[]);
    },
    [showEditPointMessage],
  );
  const selectedPoint = props.selectedRollEditPoint;
  // While an edit point is selected, a press anywhere but on an edit point's handle clears it and
  // takes the focus from a focused handle.
  useEffect(() => {
    if (!selectedPoint) return;
    const press = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (target?.closest?.('.timeline-roll, .timeline-single-trim')) return;
      const focused = document.activeElement as HTMLElement | null;
      if (focused?.matches('.timeline-roll, .timeline-single-trim')) focused.blur();
      latest.current.onRollEditPointSelectionChange?.(null);
    };
    window.addEventListener('pointerdown', press, true);
    return () => window.removeEventListener('pointerdown', press, true);
  }, [selectedPoint]);
  // The host may hand the same point over as a new object on every drawing (many a second while
  // playing): the message is shown again only when the point itself or the clip list changes, so it
  // still leaves the bar 5 s after it was shown.
  const selectedPointKey = selectedPoint ? `${selectedPoint.trackId}:${selectedPoint.key}:${selectedPoint.leftClipId}:${selectedPoint.rightClipId}` : null;
  const selectedPointRef = useRef(selectedPoint);
  selectedPointRef.current = selectedPoint;
  useEffect(() => {
    if (selectedPointRef.current) showEditPointMessage(selectedPointRef.current, clips);
    // Not when only the time display mode changes.
  }, [selectedPointKey, clips]);

  // Rows are drawn once the viewport is measured, so a long timeline never draws every block before
  // the first window is known; until the stored window catches up it is computed here.
  const measured = viewportWidth > 0;
  const drawWindow = useMemo<FrameWindow>(
    () =>
      visibleWindow.end !== Number.MAX_SAFE_INTEGER || !measured
        ? visibleWindow
        : visibleFrameWindow(scrollElement?.scrollLeft ?? 0, viewportWidth, contentWidth, durationFrames, fps),
    [visibleWindow, measured, scrollElement, viewportWidth, contentWidth, durationFrames, fps],
  );

  const shared = useMemo<TrackRowShared>(
    () => ({
      allClips: clips,
      assets,
      durationFrames,
      fps,
      pixelsPerSecond: zoom,
      window: drawWindow,
      selectedIds,
      primaryId: selectedClipId,
      playheadFrame,
      playheadTargetClipId: props.playheadTargetClipId ?? null,
      snapEnabled,
      tool: timelineTool,
      markerFrames,
      mainVideoTrackId: mainVideoTrack,
      selectedRollKey: props.selectedRollEditPoint ? `${props.selectedRollEditPoint.trackId}:${props.selectedRollEditPoint.key}` : null,
      recordingTrackId: props.voiceoverRecordingTrackId ?? null,
      onClipClick: (event, clip) => {
        event.stopPropagation();
        (event.currentTarget as HTMLElement).focus({ preventScroll: true });
        const host = latest.current;
        if (host.timelineTool === 'razor') return;
        const doc = host.project.clips as readonly Clip[];
        if (event.metaKey || event.ctrlKey) host.onSelectClips(toggleLinkedSelection(doc, clip, host.selectedClipIds, 'toggle'));
        else if (event.shiftKey) host.onSelectClips(toggleLinkedSelection(doc, clip, host.selectedClipIds, 'add'));
        else host.onSelectClip(clip.id);
      },
      onClipDoubleClick: (clip) => {
        const host = latest.current;
        if (host.timelineTool !== 'select') return;
        const nested = host.project.assets.find((asset) => asset.id === clip.assetId)?.nestedSequenceId;
        if (typeof nested === 'string' && host.onOpenSequence) host.onOpenSequence(nested);
        else if (typeof clip.text === 'string') host.onOpenTextStudio?.(clip.id);
      },
      onClipMouseDown: (event, clip, part, laneWidth, razorFrame) => {
        const host = latest.current;
        if (event.button !== 0) {
          event.stopPropagation();
          return;
        }
        if (host.timelineTool === 'razor') {
          (event.currentTarget as HTMLElement).focus({ preventScroll: true });
          if (razorFrame !== null) host.onBladeClipAtFrame?.(clip.id, razorFrame, event.shiftKey);
          return;
        }
        host.onClipPointerDown?.({ event, clip, part, laneWidth, durationFrames: geometry.current.durationFrames });
      },
      onClipContextMenu: (event, clip, frame) => latest.current.onTimelineContextMenu?.({ kind: 'clip', clip, frame, x: event.clientX, y: event.clientY }),
      onLaneContextMenu: (event, trackId, frame) => {
        const found = gapOrTrackAt(latest.current.project.clips as readonly Clip[], trackId, frame);
        latest.current.onTimelineContextMenu?.(
          found.type === 'gap'
            ? { kind: 'gap', gap: found.selection, x: event.clientX, y: event.clientY }
            : { kind: 'track', trackId, x: event.clientX, y: event.clientY },
        );
      },
      onTrackContextMenu: (trackId, x, y) => latest.current.onTimelineContextMenu?.({ kind: 'track', trackId, x, y }),
      onSelectTrackClips: (trackId, additive) => latest.current.onSelectTrackClips(trackId, additive),
      onTrackStateChange,
      onVoiceoverRecord: props.onVoiceoverRecord ? (trackId) => latest.current.onVoiceoverRecord?.(trackId) : undefined,
      onRollEditPointSelect,
      onEditPointMouseDown: (event, trackId, point, kind, laneWidth) =>
        latest.current.onEditPointPointerDown?.({ event, trackId, point, kind, laneWidth, durationFrames: geometry.current.durationFrames }),
    }),
    [
      clips,
      assets,
      durationFrames,
      fps,
      zoom,
      drawWindow,
      selectedIds,
      selectedClipId,
      playheadFrame,
      props.playheadTargetClipId,
      snapEnabled,
      timelineTool,
      markerFrames,
      mainVideoTrack,
      props.selectedRollEditPoint,
      props.voiceoverRecordingTrackId,
      props.onVoiceoverRecord,
      onTrackStateChange,
      onRollEditPointSelect,
    ],
  );

  const d = Math.max(1, durationFrames);
  const playheadX = frameToPixel(playheadFrame, durationFrames, contentWidth, TRACK_LABEL_WIDTH);
  const playheadStates = [
    drag === 'scrub' || drag === 'playhead' ? 'scrubbing' : '',
    playheadFrame <= 0 ? 'at-start' : '',
    playheadFrame >= durationFrames ? 'at-end' : '',
  ]
    .filter(Boolean)
    .join(' ');
  // Measured only while a marquee is drawn: reading a box forces a layout.
  const surfaceRect = marquee ? scrollElement?.querySelector('.timeline-surface')?.getBoundingClientRect() : undefined;
  const marqueeBox = marquee && surfaceRect ? marqueeScreenRect(marquee) : null;

  return (
    <section
      className="panel timeline-panel"
      data-panel-id="timeline-panel"
      data-tool={timelineTool}
      onMouseUp={endScrub}
      onMouseLeave={() => {
        endScrub();
        // Leaving the panel cancels a marquee: nothing is selected and the playhead stays.
        if (drag === 'marquee') {
          cancelWindowDrag.current?.();
          setMarquee(null);
        }
      }}
    >
      {props.sequenceTabs}
      <div className="timeline-title-row">
        <h2 className="panel-title">時間軸</h2>
        <TimelineToolbar
          {...props}
          tool={timelineTool}
          selectedClipId={selectedClipId}
          sourceEditMode={props.sourceEditMode}
          rippleDeleteEnabled={props.rippleDeleteEnabled}
          snapEnabled={snapEnabled}
          followPlayheadEnabled={props.followPlayheadEnabled}
          onStepZoom={stepZoomBy}
          onFit={fitAll}
        />
      </div>
      {message !== '' && (
        <p className="timeline-announcement" aria-live="polite">
          {message}
        </p>
      )}
      <div className="timeline-body">
        <div className="timeline-scroll-frame">
          <div ref={setScrollElement} className="timeline-scroll" aria-label="可水平滑動的時間軸" onMouseDownCapture={startMarquee}>
            <div
              className="timeline-content"
              style={{ width: contentWidth, ['--timeline-frame-share' as string]: `${100 / d}%` }}
              data-visible-window={`${visibleWindow.start}-${visibleWindow.end}`}
              data-pixels-per-second={zoom}
            >
              <TimelineRuler
                scrubbing={drag === 'scrub'}
                onMouseDown={rulerDown}
                onMouseMove={rulerMove}
                onMouseUp={endScrub}
                durationFrames={durationFrames}
                sequenceEndFrame={sequenceEnd}
                playheadFrame={playheadFrame}
                fps={fps}
                contentWidthPx={contentWidth}
                labelWidthPx={TRACK_LABEL_WIDTH}
                scrollElement={scrollElement}
              />
              <div className="timeline-surface">
                {marqueeBox && surfaceRect && (
                  <div
                    className="timeline-marquee"
                    style={{
                      left: marqueeBox.left - surfaceRect.left,
                      top: marqueeBox.top - surfaceRect.top,
                      width: marqueeBox.right - marqueeBox.left,
                      height: marqueeBox.bottom - marqueeBox.top,
                    }}
                  />
                )}
                {range && (
                  <div className="timeline-inout-layer" style={{ left: LANE_LEFT }}>
                    <div className="timeline-inout-range" style={{ left: `${(range.inFrame / d) * 100}%`, width: `${((range.outFrame - range.inFrame) / d) * 100}%` }}>
                      <span className="timeline-inout-text">In–Out {formatTimelineTime(range.outFrame - range.inFrame, fps, mode)}</span>
                      <span
                        className="timeline-inout-handle is-in"
                        role="slider"
                        aria-valuenow={range.inFrame}
                        aria-label={`拖曳 Timeline In ${formatTimelineTime(range.inFrame, fps, mode)}`}
                        onMouseDown={startRangeDrag('in')}
                      />
                      <span
                        className="timeline-inout-handle is-out"
                        role="slider"
                        aria-valuenow={range.outFrame}
                        aria-label={`拖曳 Timeline Out ${formatTimelineTime(range.outFrame, fps, mode)}`}
                        onMouseDown={startRangeDrag('out')}
                      />
                    </div>
                  </div>
                )}
                <div
                  className="timeline-marker-strip"
                  aria-label="Timeline markers"
                  title="點一下或拖曳移動播放頭；按 M 加的標記、AI 圈選也顯示在這裡"
                  onMouseDown={(event) => {
                    if (event.target === event.currentTarget || (event.target as HTMLElement).classList.contains('timeline-marker-track')) startPlayheadDrag(event);
                  }}
                  onContextMenu={(event) => {
                    event.preventDefault();
                    if (markerMenuOffered && (event.target as HTMLElement).closest('.timeline-marker') === null)
                      setMarkerMenu({ x: event.clientX, y: event.clientY, frame: snappedFrameAt(event.clientX) });
                  }}
                >
                  <div className="timeline-marker-track" style={{ left: LANE_LEFT }}>
                    {markers.map((marker) => {
                      const frame = markerDrag?.id === marker.id ? markerDrag.frame : marker.frame;
                      const time = formatTimelineTime(marker.frame, fps, mode);
                      return (
                        <button
                          key={marker.id}
                          type="button"
                          className={`timeline-marker is-${marker.color}${markerDrag?.id === marker.id && markerDrag.moved ? ' dragging' : ''}`}
                          style={{ left: `${(frame / d) * 100}%` }}
                          aria-label={`Marker ${marker.label} at ${time}`}
                          title={`${time} ${marker.label}${marker.note ? `\n${marker.note}` : ''}`}
                          onMouseDown={startMarkerDrag(marker)}
                          onClick={() => {
                            if (!markerClickBlocked.current) latest.current.onPlayheadChange(marker.frame);
                          }}
                          onContextMenu={(event) => {
                            event.preventDefault();
                            event.stopPropagation();
                            if (markerMenuOffered) setMarkerMenu({ x: event.clientX, y: event.clientY, marker });
                          }}
                        >
                          <span className="timeline-marker-label">{marker.label}</span>
                        </button>
                      );
                    })}
                    <span className="timeline-marker-playhead" style={{ left: playheadX }} />
                  </div>
                </div>
                <div ref={playheadLayerRef} className={`timeline-playhead-layer ${playheadStates}`} style={{ left: LANE_LEFT }}>
                  <div className="timeline-playhead" style={{ left: playheadX }} data-frame={playheadFrame}>
                    <span className="timeline-playhead-grip" onMouseDown={startPlayheadDrag} />
                  </div>
                </div>
                {measured && sourceDrag?.active === true && sourceDrag.zoneOffered && (
                  <NewTrackZone frame={sourceDrag.zoneFrame} editMode={sourceDrag.editMode} durationFrames={d} />
                )}
                {measured &&
                  tracks.map((track) => {
                    const sourcePreview = sourceDrag?.previews.find((preview) => preview.trackId === track.id) ?? null;
                    return (
                      <TrackRow
                        key={track.id}
                        track={track}
                        trackClips={grouped.get(track.id) ?? EMPTY}
                        shared={shared}
                        finderPreview={finderView.preview?.trackId === track.id ? finderView.preview : null}
                        finderLabelRight={sourcePreview ? sourceLabelRight : finderLabelRight}
                        finderPending={finderView.pending?.trackId === track.id ? finderView.pending : null}
                        sourcePreview={sourcePreview}
                        transitions={transitionsByTrack.get(track.id)}
                      />
                    );
                  })}
              </div>
            </div>
          </div>
          <TimelineScrollbars element={scrollElement} onUserScroll={() => (userScrollAt.current = performance.now())} />
        </div>
        <MasterMeter meter={props.audioMeter} />
      </div>
      {props.renderHintBar ? (
        props.renderHintBar(message, hintVisible)
      ) : (
        <div className={`timeline-hint${hintVisible ? ' is-visible' : ''}`} role="status">
          {hintVisible ? message : ''}
        </div>
      )}
      {props.dragOverlay}
      {markerMenu && markerMenuOffered && (
        <MarkerStripMenu
          state={markerMenu}
          fps={fps}
          onAddMarkerAtFrame={(frame) => latest.current.onAddMarkerAtFrame?.(frame)}
          onDeleteMarker={(id) => latest.current.onDeleteMarker?.(id)}
          onClose={() => setMarkerMenu(null)}
        />
      )}
    </section>
  );
}

const EMPTY: readonly Clip[] = [];
