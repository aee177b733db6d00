// The page's own playback engine behind PageMediaStage: keeps the video slots, the sound elements
// and the clock in step with the playhead, seeks while paused, prerolls the next clip before a cut,
// follows the element in source mode, steps backwards for reverse play, applies each clip's sound
// settings and reports the element state. Stills and the cut cover live in usePageStills, the
// level meter in usePageMeter.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, type RefObject } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import type { PreviewAudioGraph } from '../../../project/ui/audio/previewAudioGraph.ts';
import { disablePitchPreservation } from '../../../pages/ui/playback/mediaDisplay.ts';
import { clearsSnapshot } from '../../../pages/ui/playback/playbackDecisions.ts';
import { isHandoffReady, prepareHandoffElement, seekMediaTo } from '../../../pages/ui/playback/mediaSeek.ts';
import {
  LOOSE_TOLERANCE_SECONDS,
  SEEK_TOLERANCE_SECONDS,
  clampPlaybackRate,
  frameSettleTolerance,
  framesToSeconds,
  isOffBy,
  playbackTickMs,
  timelineEndFrame,
} from '../../../pages/ui/playback/playbackTiming.ts';
import { canSampleCanvas } from '../plan/previewRules.ts';
import type { AudioEnvelopeCache } from './audioEnvelopes.ts';
import { usePageMeter } from './usePageMeter.ts';
import { elementRate, usePageSound } from './usePageSound.ts';
import { usePageStills } from './usePageStills.ts';
import { audioErrorText, playElement, primeElement, secondaryAudioErrorText, videoErrorText, type PlayOutcome } from './mediaErrors.ts';
import type { PageMediaStageProps } from './PageMediaStage.tsx';
import { clipMediaSeconds, isAdjacent, timelineFrameOfMedia, type MediaFile, type ProgramMedia } from './programMedia.ts';
import { clockTick, elementIsPlaying, reverseTick, reverseTickMs, type ClockAnchor, type ElementWatch } from './timelineClock.ts';
import {
  STARTUP_ESTIMATE_START_MS,
  STARTUP_ADVANCE_SECONDS,
  STARTUP_MEASURE_WINDOW_MS,
  otherSlot,
  shouldStartPreroll,
  updateStartupEstimate,
  type SlotIndex,
  type VideoSlots,
} from './videoSlots.ts';

/** The element fields reported to the monitor. */
export interface PageMediaPlaybackState {
  readonly mediaVolume: number;
  readonly mediaMuted: boolean;
  readonly mediaPaused: boolean;
  readonly mediaReadyState: number;
  readonly mediaCurrentTime: number;
  readonly effectiveMediaVolume: number;
  readonly visualMediaTime?: number;
  readonly visualMediaPaused: boolean;
  readonly clockSync: string;
  readonly previewClipId?: string;
  readonly previewAssetId?: string;
}

/** Allowed distance of a prerolled element before it is sought again. */
export const PREROLL_TOLERANCE_SECONDS = 0.6;
/** The source element stops this close to the end, on the last frame. */
const SOURCE_END_MARGIN_SECONDS = 0.04;

interface Options {
  readonly props: PageMediaStageProps;
  readonly media: ProgramMedia;
  readonly slots: VideoSlots;
  readonly pageMedia: boolean;
  readonly sourceMode: boolean;
  readonly graph: PreviewAudioGraph | null;
  readonly envelopes: AudioEnvelopeCache;
  readonly urlOf: (file: MediaFile | undefined) => string | undefined;
  readonly setErrorText: (text: string | undefined) => void;
  readonly handleLoadError: (url: string | undefined, text: string) => void;
  /** Whether paused stills are encoded in the decode worker (the decode plan's choice). */
  readonly stillsInWorker: boolean;
}

interface Preroll {
  readonly clipId: string;
  readonly startedAtMs: number;
  readonly startTime: number;
  measured: boolean;
}

interface RunState {
  anchor: ClockAnchor;
  shown: number;
  watch: ElementWatch;
  clipId?: string;
  clipSinceMs: number;
  clockSync: string;
  signature: string;
  preroll?: Preroll;
  startupEstimateMs: number;
  priming: boolean;
  lastReport: string;
  wasPlaying: boolean;
}

const now = () => performance.now();

function speedOf(clip: Clip | undefined): number {
  return clip ? normalizeClipSpeed(clip.speed) : 1;
}

function fpsOf(project: { readonly fps: number }): number {
  return project.fps > 0 ? project.fps : 30;
}

export function usePageMediaPlayback(options: Options) {
  const video0 = useRef<HTMLVideoElement>(null);
  const video1 = useRef<HTMLVideoElement>(null);
  const videoRefs = useMemo(() => [video0, video1] as const, []);
  const soundRef = useRef<HTMLAudioElement>(null);
  const nextAudioRef = useRef<HTMLAudioElement>(null);
  const secondaryEls = useRef(new Map<string, HTMLAudioElement>());
  const latest = useRef(options);
  latest.current = options;
  const run = useRef<RunState>({
    anchor: { startFrame: 0, startedAtMs: 0 },
    shown: options.props.frame,
    watch: {},
    clipSinceMs: 0,
    clockSync: 'idle',
    signature: '',
    startupEstimateMs: STARTUP_ESTIMATE_START_MS,
    priming: false,
    lastReport: '',
    wasPlaying: false,
  });

  const { props, media, slots, pageMedia, sourceMode } = options;
  const fps = fpsOf(props.project);
  const clip = media.backgroundClip;
  const playingForward = props.playing && props.playbackRate > 0;
  const videoUrl = options.urlOf(media.video);
  const soundUrl = options.urlOf(media.sound);
  const signature = [
    sourceMode ? 'source' : 'timeline',
    videoUrl,
    soundUrl,
    clip?.id,
    clip?.timelineStartFrame,
    clip?.sourceInFrame,
    clip?.sourceOutFrame,
    slots.active,
  ].join('|');
  // Stills are taken through a canvas only when that reads true colours (no HDR, no heavy source).
  const samplingAllowed = canSampleCanvas(props.project.colorStandard, media.backgroundAsset);
  const upcomingClip = !sourceMode && media.nextVideo && isAdjacent(clip, media.nextVideo.clip) ? media.nextVideo.clip : undefined;
  const stills = usePageStills({ props, slots, pageMedia, samplingAllowed, upcomingClip, stillsInWorker: options.stillsInWorker }, videoRefs);
  usePageMeter(props.playing && (pageMedia || props.nativePreviewReady), {
    props,
    envelopes: options.envelopes,
    sourceMode,
    frame: () => (latest.current.props.nativePreviewReady ? latest.current.props.frame : run.current.shown),
  });

  const activeVideo = useCallback(() => videoRefs[latest.current.slots.active].current, [videoRefs]);
  const hiddenVideo = useCallback(() => videoRefs[otherSlot(latest.current.slots.active)].current, [videoRefs]);
  /** The element carrying the main sound: the visible video when the sound is its own, else the sound element. */
  const mainSoundElement = useCallback((): HTMLMediaElement | null => (latest.current.media.soundInVideo ? activeVideo() : soundRef.current), [activeVideo]);

  const allElements = useCallback((): HTMLMediaElement[] => {
    const elements: HTMLMediaElement[] = [];
    for (const ref of videoRefs) if (ref.current) elements.push(ref.current);
    if (soundRef.current) elements.push(soundRef.current);
    if (nextAudioRef.current) elements.push(nextAudioRef.current);
    elements.push(...secondaryEls.current.values());
    return elements;
  }, [videoRefs]);

  const stop = useCallback((reason: 'end' | 'error') => {
    latest.current.props.onPlaybackStop?.(reason);
  }, []);

  const play = useCallback(
    (element: HTMLMediaElement) => {
      void playElement(element).then((outcome: PlayOutcome) => {
        if (outcome.kind === 'played-muted') latest.current.props.onTrace?.('played-muted');
        if (outcome.kind === 'failed') {
          latest.current.setErrorText(outcome.message);
          stop('error');
        }
      });
    },
    [stop],
  );

  /** The frame the main element's time stands for (program: timeline frame; source: source frame). */
  const targetSeconds = useCallback((frame: number): number => {
    const { media: current, sourceMode: source, props: p } = latest.current;
    if (source) return framesToSeconds(p.sourceFrame ?? 0, fpsOf(p.project));
    return current.backgroundClip ? clipMediaSeconds(current.backgroundClip, frame, fpsOf(p.project)) : 0;
  }, []);

  const audio = usePageSound(
    {
      props,
      media,
      sourceMode,
      pageMedia,
      graph: options.graph,
      setErrorText: options.setErrorText,
      shown: () => run.current.shown,
      soundSources: [videoUrl, soundUrl, ...media.secondary.map((entry) => entry.clip.id)].join('|'),
    },
    { videoRefs, soundRef, nextAudioRef, secondaryEls, activeVideo, mainSoundElement, allElements, play },
  );
  const { applyAudio, syncSecondary, resyncSound } = audio;

  // ---- Playback state report ----

  const report = useCallback(() => {
    const { props: p, media: current } = latest.current;
    if (!p.onPlaybackState) return;
    const main = mainSoundElement();
    const visual = current.video ? activeVideo() : null;
    const state: PageMediaPlaybackState = {
      mediaVolume: main?.volume ?? p.volume,
      mediaMuted: main?.muted ?? p.muted,
      mediaPaused: main?.paused ?? visual?.paused ?? true,
      mediaReadyState: (main ?? visual)?.readyState ?? 0,
      mediaCurrentTime: (main ?? visual)?.currentTime ?? 0,
      effectiveMediaVolume: p.muted ? 0 : Math.min(1, Math.max(0, p.volume)),
      visualMediaTime: visual?.currentTime,
      visualMediaPaused: visual?.paused ?? true,
      clockSync: run.current.clockSync,
      previewClipId: current.backgroundClip?.id ?? current.audioClip?.id,
      previewAssetId: current.backgroundAsset?.id ?? current.audioAsset?.id,
    };
    const key = JSON.stringify(state);
    if (key === run.current.lastReport) return;
    run.current.lastReport = key;
    p.onPlaybackState(state);
  }, [activeVideo, mainSoundElement]);

  // ---- Following the playhead: media selection, seeks while paused, starts while playing ----

  const previousActive = useRef<SlotIndex>(slots.active);
  useLayoutEffect(() => {
    const state = run.current;
    const { props: p, media: current } = latest.current;
    const element = activeVideo();
    if (!pageMedia) {
      for (const ref of videoRefs) ref.current?.pause();
      soundRef.current?.pause();
      for (const secondary of secondaryEls.current.values()) secondary.pause();
      return;
    }
    // Speed changes shift the pitch, as the native player does.
    for (const media of allElements()) disablePitchPreservation(media);
    const frame = sourceMode ? (p.sourceFrame ?? 0) : p.frame;
    const changed = state.signature !== signature;
    const swapped = previousActive.current !== slots.active;
    if (swapped) {
      const outgoing = videoRefs[previousActive.current].current;
      previousActive.current = slots.active;
      if (outgoing) {
        if (playingForward && element) stills.holdCut(outgoing, element, current.backgroundClip);
        outgoing.pause();
        outgoing.muted = true;
        outgoing.playbackRate = 1;
        p.onTrace?.('slotSwap', slots.active);
      }
    }
    if (current.backgroundClip?.id !== state.clipId) {
      state.clipId = current.backgroundClip?.id;
      state.clipSinceMs = now();
      state.watch = {};
    }
    const userJump = !sourceMode && props.playing && Math.abs(frame - state.shown) > 1;
    if (!props.playing || userJump) state.shown = frame;
    if (userJump) {
      state.anchor = { startFrame: frame, startedAtMs: now() };
      cancelPreroll();
    }
    state.signature = signature;
    if (clearsSnapshot({ hasVideoMedia: current.video !== undefined, isPlaying: props.playing })) stills.dropStill();
    else if (changed && !props.playing) stills.showLastStill();

    const target = targetSeconds(state.shown);
    const rate = clampPlaybackRate(p.playbackRate);
    const sound = soundRef.current;
    if (playingForward) {
      if (element && current.video && (changed || userJump || element.paused)) {
        const prerolled = state.preroll !== undefined && state.preroll.clipId === current.backgroundClip?.id;
        const tolerance = prerolled ? PREROLL_TOLERANCE_SECONDS : SEEK_TOLERANCE_SECONDS;
        element.playbackRate = elementRate(rate * (sourceMode ? 1 : speedOf(current.backgroundClip)));
        state.preroll = undefined;
        const start = () => {
          if (latest.current.props.playing && element.paused) play(element);
        };
        if (isOffBy(element.currentTime, target, tolerance) || element.readyState < 1) void seekMediaTo(element, target, tolerance).then(start);
        else start();
      }
      if (sound && current.sound && (changed || userJump || sound.paused)) {
        const soundTarget = sourceMode ? target : current.audioClip ? clipMediaSeconds(current.audioClip, state.shown, fps) : 0;
        sound.playbackRate = elementRate(rate * (sourceMode ? 1 : speedOf(current.audioClip)));
        audio.resetSoundResync();
        const start = () => {
          if (latest.current.props.playing && sound.paused) play(sound);
        };
        if (isOffBy(sound.currentTime, soundTarget, SEEK_TOLERANCE_SECONDS) || sound.readyState < 1) void seekMediaTo(sound, soundTarget).then(start);
        else start();
      }
    } else {
      // Paused (or stepping backwards): the element shows exactly the playhead's frame.
      const tolerance = sourceMode ? 0.45 / fps : frameSettleTolerance(fps);
      if (element && current.video) {
        if (!element.paused) element.pause();
        element.playbackRate = 1;
        if (isOffBy(element.currentTime, target, tolerance) || element.readyState < 1) void seekMediaTo(element, target, tolerance);
      }
      if (sound && current.sound) {
        if (!sound.paused) sound.pause();
        sound.playbackRate = 1;
        const soundTarget = sourceMode ? target : current.audioClip ? clipMediaSeconds(current.audioClip, state.shown, fps) : 0;
        if (isOffBy(sound.currentTime, soundTarget, LOOSE_TOLERANCE_SECONDS)) void seekMediaTo(sound, soundTarget, LOOSE_TOLERANCE_SECONDS);
      }
    }
    if (!sourceMode) syncSecondary(playingForward, p.playbackRate);
    applyAudio();
    report();
  });

  // The hidden slot waits parked at the next clip's first frame.
  const hiddenUrl = slots.src[otherSlot(slots.active)];
  const next = media.nextVideo;
  const nextUrl = options.urlOf(next?.file);
  const parkSeconds = next ? clipMediaSeconds(next.clip, next.clip.timelineStartFrame, fps) : undefined;
  useEffect(() => {
    const hidden = hiddenVideo();
    if (!pageMedia || sourceMode || !hidden || parkSeconds === undefined || !hiddenUrl || hiddenUrl !== nextUrl) return;
    return prepareHandoffElement(hidden, parkSeconds);
  }, [pageMedia, sourceMode, hiddenUrl, nextUrl, parkSeconds, hiddenVideo]);

  // ---- The program clock while playing forward with the page's media ----

  const preroll = useCallback(
    (nowMs: number, rate: number) => {
      const { media: current, props: p, slots: currentSlots, urlOf } = latest.current;
      const upcoming = current.nextVideo;
      const hidden = hiddenVideo();
      const state = run.current;
      if (!upcoming || !hidden || !isAdjacent(current.backgroundClip, upcoming.clip)) return;
      if (currentSlots.src[otherSlot(currentSlots.active)] !== urlOf(upcoming.file)) return;
      const fpsNow = fpsOf(p.project);
      if (!state.preroll) {
        const park = clipMediaSeconds(upcoming.clip, upcoming.clip.timelineStartFrame, fpsNow);
        if (!isHandoffReady(hidden, park)) return;
        if (!shouldStartPreroll(upcoming.clip.timelineStartFrame, state.shown, fpsNow, rate, state.startupEstimateMs)) return;
        hidden.muted = true;
        hidden.playbackRate = elementRate(clampPlaybackRate(rate) * speedOf(upcoming.clip));
        state.preroll = { clipId: upcoming.clip.id, startedAtMs: nowMs, startTime: hidden.currentTime, measured: false };
        p.onTrace?.('prerollRoll', upcoming.clip.id, Math.round(state.startupEstimateMs));
        void hidden.play().catch(() => undefined);
        return;
      }
      if (!state.preroll.measured && hidden.currentTime - state.preroll.startTime > STARTUP_ADVANCE_SECONDS) {
        state.preroll.measured = true;
        const measured = nowMs - state.preroll.startedAtMs;
        if (measured <= STARTUP_MEASURE_WINDOW_MS) {
          state.startupEstimateMs = updateStartupEstimate(state.startupEstimateMs, measured);
          p.onTrace?.('prerollStartup', Math.round(measured), Math.round(state.startupEstimateMs));
        }
      }
    },
    [hiddenVideo],
  );

  /** A preroll that ends without a cut is stopped and parked again at the next clip's first frame. */
  const cancelPreroll = useCallback(() => {
    const state = run.current;
    if (!state.preroll) return;
    state.preroll = undefined;
    const hidden = hiddenVideo();
    const upcoming = latest.current.media.nextVideo;
    if (!hidden) return;
    hidden.pause();
    if (upcoming) hidden.currentTime = clipMediaSeconds(upcoming.clip, upcoming.clip.timelineStartFrame, fpsOf(latest.current.props.project));
  }, [hiddenVideo]);

  const programPlaying = pageMedia && !sourceMode && props.playing;
  const direction = props.playbackRate < 0 ? -1 : 1;
  useEffect(() => {
    if (!programPlaying) return;
    const state = run.current;
    const startedAt = now();
    state.anchor = { startFrame: state.shown, startedAtMs: startedAt };
    state.clipSinceMs = startedAt;
    state.watch = {};
    latest.current.setErrorText(undefined);
    void latest.current.graph?.resume().catch(() => undefined);
    if (direction < 0) {
      const timer = setInterval(
        () => {
          const { props: p } = latest.current;
          const step = reverseTick(state.shown, p.frame, p.playbackRate);
          state.shown = step.frame;
          state.clockSync = 'reverse';
          if (step.stepped) p.onClockFrame?.(step.frame);
          if (step.frame <= 0) stop('end');
        },
        reverseTickMs(fpsOf(latest.current.props.project)),
      );
      return () => clearInterval(timer);
    }
    const tick = () => {
      const { props: p, media: current } = latest.current;
      const fpsNow = fpsOf(p.project);
      const nowMs = now();
      const duration = timelineEndFrame(p.project);
      const element = activeVideo();
      const clipNow = current.backgroundClip;
      let video;
      if (clipNow && current.video && element) {
        const sample = elementIsPlaying(element, state.watch, nowMs);
        state.watch = sample.watch;
        video = {
          mediaFrame: timelineFrameOfMedia(clipNow, element.currentTime, fpsNow),
          playing: sample.playing,
          atLastFrame: state.shown >= clipEndFrame(clipNow) - 1,
          currentSinceMs: state.clipSinceMs,
        };
      }
      const result = clockTick(state.anchor, { nowMs, fps: fpsNow, rate: p.playbackRate, durationFrames: duration, shownFrame: state.shown, video });
      state.anchor = result.anchor;
      state.clockSync = result.reason;
      if (result.frame !== state.shown) {
        state.shown = result.frame;
        p.onClockFrame?.(result.frame);
      }
      resyncSound(nowMs, p.playbackRate);
      syncSecondary(true, p.playbackRate);
      preroll(nowMs, p.playbackRate);
      applyAudio();
      report();
      if (result.frame >= duration) stop('end');
    };
    const timer = setInterval(tick, playbackTickMs(fpsOf(latest.current.props.project)));
    return () => {
      clearInterval(timer);
      cancelPreroll();
    };
  }, [programPlaying, direction, activeVideo, applyAudio, cancelPreroll, preroll, report, resyncSound, stop, syncSecondary]);

  // ---- Source mode: the source frame follows the element while it plays ----

  const sourcePlaying = pageMedia && sourceMode && props.playing;
  useEffect(() => {
    if (!sourcePlaying) return;
    latest.current.setErrorText(undefined);
    void latest.current.graph?.resume().catch(() => undefined);
    if (direction < 0) {
      let lastSet = latest.current.props.sourceFrame ?? 0;
      const timer = setInterval(
        () => {
          const { props: p } = latest.current;
          const step = reverseTick(lastSet, p.sourceFrame ?? 0, p.playbackRate);
          lastSet = step.frame;
          if (step.stepped) p.onSourceFrame?.(step.frame);
          if (step.frame <= 0) stop('end');
        },
        reverseTickMs(fpsOf(latest.current.props.project)),
      );
      return () => clearInterval(timer);
    }
    let handle = 0;
    let last = -1;
    const follow = () => {
      const { props: p, media: current } = latest.current;
      const element: HTMLMediaElement | null = current.video ? activeVideo() : soundRef.current;
      const fpsNow = fpsOf(p.project);
      if (element && element.readyState >= 1) {
        const lengthFrames = p.sourceAsset?.durationFrames ?? 0;
        const end = lengthFrames > 0 ? framesToSeconds(lengthFrames, fpsNow) : element.duration;
        if (element.ended || (Number.isFinite(end) && element.currentTime >= end - SOURCE_END_MARGIN_SECONDS)) {
          element.pause();
          p.onSourceFrame?.(Math.max(0, Math.round(lengthFrames > 0 ? lengthFrames - 1 : element.currentTime * fpsNow)));
          stop('end');
          return;
        }
        const frame = Math.round(element.currentTime * fpsNow);
        if (frame !== last && !element.seeking) {
          last = frame;
          p.onSourceFrame?.(frame);
        }
      }
      report();
      handle = requestAnimationFrame(follow);
    };
    handle = requestAnimationFrame(follow);
    return () => cancelAnimationFrame(handle);
  }, [sourcePlaying, direction, activeVideo, report, stop]);

  // ---- Pausing: elements stop, the playhead is re-read from the picture ----

  useEffect(() => {
    const state = run.current;
    const wasPlaying = state.wasPlaying;
    state.wasPlaying = props.playing;
    if (props.playing || !wasPlaying || !pageMedia) return;
    const { media: current, props: p } = latest.current;
    const element = activeVideo();
    for (const ref of videoRefs) ref.current?.pause();
    soundRef.current?.pause();
    for (const secondary of secondaryEls.current.values()) secondary.pause();
    if (!sourceMode && element && current.video && current.backgroundClip && element.readyState >= 1) {
      const frame = timelineFrameOfMedia(current.backgroundClip, element.currentTime, fpsOf(p.project));
      if (frame !== state.shown && frame < timelineEndFrame(p.project)) {
        state.shown = frame;
        p.onClockFrame?.(frame);
      }
    }
  }, [props.playing, pageMedia, sourceMode, activeVideo, videoRefs]);

  // ---- Element events ----

  const onVideoError = useCallback((slot: SlotIndex, element: HTMLVideoElement) => {
    const { slots: currentSlots, handleLoadError } = latest.current;
    const url = currentSlots.src[slot];
    if (!url || element.getAttribute('src') !== url) return;
    handleLoadError(url, videoErrorText(element.error));
  }, []);

  const onSoundError = useCallback((element: HTMLAudioElement) => {
    const url = element.getAttribute('src') ?? undefined;
    latest.current.handleLoadError(url, audioErrorText(element.error));
  }, []);

  const onSecondaryError = useCallback((secondary: Clip, url: string | undefined, element: HTMLAudioElement) => {
    const { handleLoadError } = latest.current;
    handleLoadError(url, secondaryAudioErrorText(element.error, secondary.label));
  }, []);

  const onElementPlaying = useCallback(() => {
    latest.current.setErrorText(undefined);
  }, []);

  /** While paused nothing of the monitor may play: a stray start is paused again at once. */
  const onElementPlay = useCallback(
    (element: HTMLMediaElement) => {
      if (latest.current.props.playing || run.current.priming) return;
      if (run.current.preroll && element === hiddenVideo()) return;
      element.pause();
      run.current.clockSync = 'strayPlayStopped';
      latest.current.props.onTrace?.('strayPlayStopped');
    },
    [hiddenVideo],
  );

  const registerSecondary = useCallback((clipId: string, element: HTMLAudioElement | null) => {
    if (element) secondaryEls.current.set(clipId, element);
    else secondaryEls.current.delete(clipId);
  }, []);

  const prime = useCallback(() => {
    run.current.priming = true;
    const waiting = allElements().filter((element) => element.paused && element.getAttribute('src'));
    void Promise.all(waiting.map((element) => primeElement(element))).finally(() => {
      run.current.priming = false;
    });
    void latest.current.graph?.resume().catch(() => undefined);
  }, [allElements]);

  return {
    videoRefs: videoRefs as readonly [RefObject<HTMLVideoElement | null>, RefObject<HTMLVideoElement | null>],
    soundRef,
    nextAudioRef,
    holdCanvasRef: stills.holdCanvasRef,
    holdImageRef: stills.holdImageRef,
    snapshotUrl: stills.snapshotUrl,
    activeVideo,
    prime,
    snapshot: () => stills.snapshot(activeVideo()),
    onVideoSettled: stills.onVideoSettled,
    onVideoError,
    onSoundError,
    onSecondaryError,
    onElementPlaying,
    onElementPlay,
    registerSecondary,
  };
}
