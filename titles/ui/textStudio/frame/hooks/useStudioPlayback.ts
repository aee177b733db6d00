// The studio's playhead and its clock: playing moves the frame on every animation frame from where
// it started (the first frame when started at the end), wraps at the card's end, and a frame the
// paused playhead keeps for 120 ms is reported to the host.
import { useEffect, useRef, useState } from 'react';
import { playbackStartFrame, playbackTick, shownStudioFrame, type StudioRange } from '../model/studioPlayback.ts';

/** How long the paused playhead rests before the host hears of it. */
export const PLAYHEAD_SETTLE_MS = 120;

export interface StudioPlayback {
  /** The frame shown: the playhead clamped to the card. */
  readonly frame: number;
  readonly playing: boolean;
  readonly seek: (frame: number) => void;
  readonly setPlaying: (playing: boolean) => void;
  readonly toggle: () => void;
}

export function useStudioPlayback(initialFrame: number, range: StudioRange, fps: number, onSettle: (frame: number) => void): StudioPlayback {
  const [frame, setFrame] = useState(initialFrame);
  const [playing, setPlaying] = useState(false);
  const latest = useRef({ frame, range, fps, onSettle });
  latest.current = { frame, range, fps, onSettle };

  useEffect(() => {
    if (!playing) return undefined;
    let start = playbackStartFrame(latest.current.frame, latest.current.range);
    let startedAt = performance.now();
    setFrame(start);
    let request = requestAnimationFrame(function step(now: number) {
      const tick = playbackTick(start, (now - startedAt) / 1000, latest.current.fps, latest.current.range);
      if (tick.wrapped) {
        start = tick.frame;
        startedAt = now;
      }
      setFrame(tick.frame);
      request = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(request);
  }, [playing]);

  const shown = shownStudioFrame(frame, range);
  useEffect(() => {
    if (playing) return undefined;
    const timer = setTimeout(() => latest.current.onSettle(shown), PLAYHEAD_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [shown, playing]);

  return {
    frame: shown,
    playing,
    seek: (next) => setFrame(shownStudioFrame(next, latest.current.range)),
    setPlaying,
    toggle: () => setPlaying((now) => !now),
  };
}
