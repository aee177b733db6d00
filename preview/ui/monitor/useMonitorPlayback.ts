// The monitor's playback: carries out the numbered playback requests once each, runs the timeline
// clock (from the native player while it is ready, else from the page's own clock), steps backwards
// for reverse play, stops at the end of the range, keeps the native player on the playhead when it is
// moved from elsewhere, and reports every change of the playback state.
import { useEffect, useRef, useState } from 'react';
import { playbackFrameAt, playbackTickMs } from '../../../pages/ui/playback/playbackTiming';
import { reverseStepFrames, reverseTickMs } from '../media/timelineClock';
import type { NativePreview } from '../nativePreview/useNativePreview';
import {
  clampRate,
  nativePlayheadFollow,
  playbackCommandFor,
  PlaybackRequestTracker,
  playStartFrame,
  steppedFrame,
  type MonitorMode,
  type PlaybackRequest,
} from './monitorModel';

/** What the monitor's media shows and plays at the moment of a report. */
export interface MonitorMediaReport {
  readonly previewClipId: string;
  readonly previewAssetId: string;
  readonly mediaVolume: number;
  readonly mediaMuted: boolean;
  readonly mediaPaused: boolean;
  readonly mediaReadyState: number;
  readonly mediaCurrentTime: number;
  readonly effectiveMediaVolume: number;
  readonly outputDeviceId: string;
  readonly visualMediaTime: number;
  readonly visualMediaPaused: boolean;
  readonly clockSync: string;
}

/** The media report of a monitor that has none to show (nothing under the playhead, or no elements). */
export const NO_MEDIA_REPORT: MonitorMediaReport = {
  previewClipId: '',
  previewAssetId: '',
  mediaVolume: 1,
  mediaMuted: false,
  mediaPaused: true,
  mediaReadyState: 0,
  mediaCurrentTime: 0,
  effectiveMediaVolume: 1,
  outputDeviceId: '',
  visualMediaTime: 0,
  visualMediaPaused: true,
  clockSync: '',
};

export interface MonitorPlaybackState extends MonitorMediaReport {
  readonly isPlaying: boolean;
  readonly canPlayMedia: boolean;
  readonly activeFrame: number;
  readonly activeDurationFrames: number;
  readonly playbackRate: number;
  readonly playbackError: string;
}

export interface MonitorPlaybackInputs {
  readonly mode: MonitorMode;
  readonly frame: number;
  readonly duration: number;
  readonly fps: number;
  readonly canPlay: boolean;
  readonly playbackRequest: PlaybackRequest | undefined;
  /** What the media shows and plays now, for the reported state; none reported when absent. */
  readonly describeMedia?: () => MonitorMediaReport;
  /** Playing driven from outside: true starts, false pauses. */
  readonly externalPlayback?: boolean;
  /** The native player, when the program is handed to it. */
  readonly native: NativePreview | null;
  /** The page's own media runs the forward clock (its elements' time); the monitor's clock stays off. */
  readonly mediaClock?: boolean;
  /** Why playback may not start now (the sound is still being processed): shown as the error when a start is refused. */
  readonly blocked?: string;
  /** Called when playback starts, so the page's media elements may play later. */
  readonly onStart?: () => void;
  readonly onFrameChange: (frame: number) => void;
  readonly onPlaybackStateChange?: (state: MonitorPlaybackState) => void;
  readonly trace?: (name: string, ...details: readonly (string | number)[]) => void;
}

export interface MonitorPlayback {
  readonly playing: boolean;
  readonly rate: number;
  readonly error: string;
  play(rate?: number): void;
  pause(): void;
  togglePlay(): void;
  step(delta: number): void;
}

export function useMonitorPlayback(inputs: MonitorPlaybackInputs): MonitorPlayback {
  const [playing, setPlaying] = useState(false);
  const [rate, setRate] = useState(0);
  const [error, setError] = useState('');
  const latest = useRef(inputs);
  latest.current = inputs;
  const playingRef = useRef(false);
  const rateRef = useRef(0);
  const clock = useRef({ startFrame: 0, startTime: 0 });
  const [requests] = useState(() => new PlaybackRequestTracker(inputs.playbackRequest));
  const nativeReady = inputs.mode === 'timeline' && !!inputs.native?.ready;

  const setState = (nextPlaying: boolean, nextRate: number) => {
    playingRef.current = nextPlaying;
    rateRef.current = nextRate;
    setPlaying(nextPlaying);
    setRate(nextRate);
  };

  const pause = () => {
    if (!playingRef.current) return;
    setState(false, 0);
  };

  const play = (wanted = 1) => {
    const { frame, duration, canPlay, trace } = latest.current;
    const signed = clampRate(wanted) || 1;
    if (!canPlay) return;
    if (latest.current.blocked) {
      setError(latest.current.blocked);
      return;
    }
    const start = signed > 0 ? playStartFrame(frame, duration) : frame > 0 ? Math.round(frame) : null;
    if (start === null) return;
    setError('');
    latest.current.onStart?.();
    if (start !== frame) latest.current.onFrameChange(start);
    clock.current = { startFrame: start, startTime: performance.now() };
    if (latest.current.mode === 'timeline' && latest.current.native?.ready) trace?.('startPlaybackNative', start);
    setState(true, signed);
  };

  const step = (delta: number) => {
    pause();
    const { frame, duration } = latest.current;
    latest.current.onFrameChange(steppedFrame(frame, delta, duration));
  };

  const togglePlay = () => (playingRef.current ? pause() : play(1));

  // Each playback request once.
  useEffect(() => {
    const request = requests.take(inputs.playbackRequest);
    if (!request) return;
    const command = playbackCommandFor(request, playingRef.current);
    if (command.kind === 'pause') pause();
    else if (command.kind === 'step') step(command.delta);
    else play(command.rate);
    // Only a new request acts; the handlers read the latest inputs.
  }, [inputs.playbackRequest]);

  // Playing driven from outside.
  useEffect(() => {
    if (inputs.externalPlayback === undefined) return;
    if (inputs.externalPlayback) play(1);
    else pause();
  }, [inputs.externalPlayback]);

  // A mode change or a range with nothing to play stops playback.
  useEffect(() => {
    pause();
  }, [inputs.mode]);
  useEffect(() => {
    if (!inputs.canPlay) pause();
  }, [inputs.canPlay]);
  // Sound that stops being ready (a new clip to process, a failed job) stops playback.
  useEffect(() => {
    if (inputs.blocked) pause();
  }, [inputs.blocked]);

  // The native player follows the playing state, the rate and its readiness.
  const native = inputs.native;
  useEffect(() => {
    if (!nativeReady || !native) return;
    const frame = Math.round(latest.current.frame);
    latest.current.trace?.('nativeStateEffect', playing ? 'true' : 'false', rate, frame);
    if (playing && rate > 0) native.play(frame, rate);
    else {
      native.pause();
      native.seek(frame);
    }
    // The player is told only when playing, the rate or readiness change.
  }, [nativeReady, playing, rate]);

  // The playhead moved from elsewhere while the native player shows the program.
  useEffect(() => {
    if (!nativeReady || !native) return;
    const frame = Math.round(inputs.frame);
    const follow = nativePlayheadFollow({
      frame,
      pushedFrame: native.pushedFrameRef.current,
      recentlyPushed: native.wasRecentlyPushed(frame),
      // Backward play is a run of seeks, never a restart of forward play.
      playing: playingRef.current && rateRef.current > 0,
      fps: latest.current.fps,
    });
    if (follow === 'seek') native.seek(frame);
    else if (follow === 'restart') {
      latest.current.trace?.('nativeJump', native.pushedFrameRef.current ?? -1, frame);
      native.play(frame, rateRef.current > 0 ? rateRef.current : 1);
    }
    // Only a new playhead is followed.
  }, [inputs.frame, nativeReady]);

  // The clock while playing forward, the reverse steps while playing backwards.
  useEffect(() => {
    if (!playing) return;
    const fps = Math.max(1, latest.current.fps);
    if (rate < 0) {
      const timer = window.setInterval(() => {
        const { frame, native: player, mode } = latest.current;
        const next = Math.max(0, Math.round(frame) - reverseStepFrames(rate));
        // The native player has no backward play: it is shown each frame stepped to.
        if (mode === 'timeline' && player?.ready) player.seek(next);
        latest.current.onFrameChange(next);
        if (next <= 0) pause();
      }, reverseTickMs(fps));
      return () => window.clearInterval(timer);
    }
    if (latest.current.mediaClock && !nativeReady) return;
    const timer = window.setInterval(() => {
      const { duration, frame, native: player, mode } = latest.current;
      let next: number;
      if (mode === 'timeline' && player?.ready) {
        const value = player.clockFrame(performance.now());
        // An item that failed while playing stops the monitor, which says why.
        const failure = player.failure?.() ?? null;
        if (failure) {
          setError(failure);
          pause();
          return;
        }
        if (value === null) return;
        next = Math.min(duration, Math.max(0, Math.floor(value + 0.001)));
        player.notePushed(next);
      } else {
        next = playbackFrameAt({
          durationFrames: duration,
          fps,
          playbackRate: rate,
          startFrame: clock.current.startFrame,
          startedAtMs: clock.current.startTime,
          timestampMs: performance.now(),
        });
      }
      if (Math.abs(next - frame) >= 1) latest.current.onFrameChange(next);
      if (next >= duration) pause();
    }, playbackTickMs(fps));
    return () => window.clearInterval(timer);
    // The timers restart when playing, the rate or the clock's source change.
  }, [playing, rate, nativeReady, inputs.mediaClock]);

  // Every change of the reported state.
  const { onPlaybackStateChange } = inputs;
  const reported: MonitorPlaybackState = {
    ...(inputs.describeMedia?.() ?? NO_MEDIA_REPORT),
    isPlaying: playing,
    canPlayMedia: inputs.canPlay,
    activeFrame: Math.round(inputs.frame),
    activeDurationFrames: inputs.duration,
    playbackRate: rate,
    playbackError: error,
  };
  const signature = JSON.stringify(reported);
  useEffect(() => {
    onPlaybackStateChange?.(reported);
    // The signature holds every reported value.
  }, [signature]);

  return {
    playing,
    rate,
    error,
    play,
    pause,
    togglePlay,
    step,
  };
}
