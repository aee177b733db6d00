// The playback probe: while the timeline plays, measures how evenly the page draws (the time between
// animation frames) and, when a run of at least half a second ends, reports one summary with the
// panels' render statistics to the diagnostics channel as "playback-perf".
import { useEffect, useRef } from 'react';
import { postDiagnosticEvent, type AgentDiagnosticEvent } from '../../../pages/ground/bridge';
import { countDomNodes, countReadyTextCardVideos, summarizePlayback } from './playbackSummary.ts';
import { renderTimingProbe, type RenderTimingProbe } from './renderTiming.ts';

/** Runs shorter than this report nothing: too few frames to say anything. */
export const MIN_REPORTED_RUN_MS = 500;
/** The page is searched for text-card videos only every this many frame intervals. */
export const SAMPLE_EVERY_INTERVALS = 15;

/** What the probe reads the time, frames and page from, and where it reports; tests give their own. */
export interface PlaybackProbeEnvironment {
  readonly requestFrame: (callback: (timestamp: number) => void) => number;
  readonly cancelFrame: (handle: number) => void;
  readonly now: () => number;
  readonly send: (event: AgentDiagnosticEvent) => void;
  readonly timing: RenderTimingProbe;
  readonly document: () => Document | undefined;
}

function pageEnvironment(): PlaybackProbeEnvironment {
  return {
    requestFrame: (callback) => requestAnimationFrame(callback),
    cancelFrame: (handle) => cancelAnimationFrame(handle),
    now: () => performance.now(),
    send: (event) => void postDiagnosticEvent(event),
    timing: renderTimingProbe,
    document: () => (typeof document === 'undefined' ? undefined : document),
  };
}

export interface PlaybackRunHandle {
  /** Ends the run and reports it when it lasted long enough; later calls do nothing. */
  stop(): void;
}

/** Starts measuring one playback run. */
export function startPlaybackRun(environment: PlaybackProbeEnvironment): PlaybackRunHandle {
  const { timing } = environment;
  timing.start();
  const startedAt = environment.now();
  const intervals: number[] = [];
  let previous: number | undefined;
  let samples = 0;
  let videosMax = 0;
  let stopped = false;

  const onFrame = (timestamp: number): void => {
    if (stopped) return;
    if (intervals.length % SAMPLE_EVERY_INTERVALS === 0) {
      const page = environment.document();
      samples += 1;
      videosMax = Math.max(videosMax, page ? countReadyTextCardVideos(page) : 0);
    }
    if (previous !== undefined) intervals.push(timestamp - previous);
    previous = timestamp;
    pending = environment.requestFrame(onFrame);
  };
  let pending: number | undefined = environment.requestFrame(onFrame);

  return {
    stop() {
      if (stopped) return;
      stopped = true;
      if (pending !== undefined) environment.cancelFrame(pending);
      pending = undefined;
      timing.stop();
      const durationMs = environment.now() - startedAt;
      if (durationMs < MIN_REPORTED_RUN_MS) return;
      const page = environment.document();
      const data = summarizePlayback({
        durationMs,
        intervals,
        regions: timing.regions(),
        textCardVideosMax: videosMax,
        textCardSamples: samples,
        domNodes: page ? countDomNodes(page) : { monitor: 0, timeline: 0, inspector: 0, total: 0 },
      });
      environment.send({ type: 'playback-perf', runtime: 'desktop', data });
    },
  };
}

/**
 * Called by the editor with its playing flag on every render: a run starts when the flag turns on
 * and ends when it turns off, the editor goes away or the page is left.
 */
export function usePlaybackProbe(playing: boolean, environment?: PlaybackProbeEnvironment): void {
  const chosen = useRef<PlaybackProbeEnvironment | undefined>(environment);
  chosen.current = environment ?? chosen.current ?? pageEnvironment();
  useEffect(() => {
    if (!playing) return undefined;
    const run = startPlaybackRun(chosen.current!);
    const leave = (): void => run.stop();
    globalThis.addEventListener?.('pagehide', leave);
    return () => {
      globalThis.removeEventListener?.('pagehide', leave);
      run.stop();
    };
  }, [playing]);
}
