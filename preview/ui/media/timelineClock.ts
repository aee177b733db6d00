// The program clock while the page plays with its own media elements: it runs from the start frame
// at the playback rate, follows the playing video element when the two drift apart by more than two
// frames, and waits (up to 3 s) for a stalled element before running on without it. A separate sound
// element is pulled back into step with the picture with a lead that learns from its last correction.
import { playbackFrameAt } from '../../../pages/ui/playback/playbackTiming.ts';

/** The clock follows the element when they differ by more than this many frames. */
export const REANCHOR_FRAMES = 2;
/** How long the clock waits for a stalled element after its clip became current. */
export const STALL_HOLD_MS = 3000;
/** An element that advanced and then stood still for less than this still counts as playing. */
export const STILL_GRACE_MS = 120;
/** A jump of this many seconds or more between ticks is a seek, not playback. */
export const MAX_ADVANCE_SECONDS = 0.5;

export interface ClockAnchor {
  readonly startFrame: number;
  readonly startedAtMs: number;
}

/** What the clock last saw of the element, to tell playing from stalled. */
export interface ElementWatch {
  readonly time?: number;
  readonly lastAdvanceMs?: number;
}

export interface ElementSample {
  readonly paused: boolean;
  readonly seeking: boolean;
  readonly readyState: number;
  readonly currentTime: number;
}

/** Whether the element really plays: running, settled, with data, and its time moving. */
export function elementIsPlaying(sample: ElementSample, watch: ElementWatch, nowMs: number): { playing: boolean; watch: ElementWatch } {
  const moved = watch.time !== undefined ? sample.currentTime - watch.time : 0;
  const advanced = watch.time !== undefined && moved > 0 && moved < MAX_ADVANCE_SECONDS;
  const lastAdvanceMs = advanced ? nowMs : moved === 0 ? watch.lastAdvanceMs : undefined;
  const recentlyAdvanced = !advanced && moved === 0 && watch.lastAdvanceMs !== undefined && nowMs - watch.lastAdvanceMs < STILL_GRACE_MS;
  const running = !sample.paused && !sample.seeking && sample.readyState >= 3;
  return { playing: running && (advanced || recentlyAdvanced), watch: { time: sample.currentTime, lastAdvanceMs } };
}

export interface ClockTickInput {
  readonly nowMs: number;
  readonly fps: number;
  readonly rate: number;
  readonly durationFrames: number;
  /** The frame the program showed at the previous tick. */
  readonly shownFrame: number;
  /** Present while a video clip is on screen: the timeline frame of its element and whether it plays. */
  readonly video?: {
    readonly mediaFrame: number;
    readonly playing: boolean;
    readonly atLastFrame: boolean;
    readonly currentSinceMs: number;
  };
}

export interface ClockTick {
  readonly frame: number;
  readonly anchor: ClockAnchor;
  readonly reason: 'clock' | 'reanchor' | 'hold' | 'stall-timeout';
}

/** One tick of the clock. */
export function clockTick(anchor: ClockAnchor, input: ClockTickInput): ClockTick {
  const clockFrame = playbackFrameAt({ ...anchor, durationFrames: input.durationFrames, fps: input.fps, playbackRate: input.rate, timestampMs: input.nowMs });
  const video = input.video;
  if (!video) return { frame: clockFrame, anchor, reason: 'clock' };
  if (video.playing) {
    if (Math.abs(video.mediaFrame - clockFrame) > REANCHOR_FRAMES) {
      const frame = Math.min(Math.max(0, Math.round(video.mediaFrame)), Math.max(0, Math.round(input.durationFrames)));
      return { frame, anchor: { startFrame: frame, startedAtMs: input.nowMs }, reason: 'reanchor' };
    }
    return { frame: clockFrame, anchor, reason: 'clock' };
  }
  if (video.atLastFrame) return { frame: clockFrame, anchor, reason: 'clock' };
  if (input.nowMs - video.currentSinceMs < STALL_HOLD_MS) {
    // Hold: the clock restarts from the shown frame, so it runs on from there once the element plays.
    return { frame: input.shownFrame, anchor: { startFrame: input.shownFrame, startedAtMs: input.nowMs }, reason: 'hold' };
  }
  return { frame: clockFrame, anchor, reason: 'stall-timeout' };
}

export const SOUND_RESYNC_INTERVAL_MS = 500;
export const SOUND_RESYNC_FRAMES = 3;
export const SOUND_LEAD_START_SECONDS = 0.15;
export const SOUND_LEAD_MAX_SECONDS = 0.8;
export const SOUND_LEAD_LEARN_MS = 1500;

export interface SoundResyncState {
  readonly lastCorrectionMs?: number;
  readonly leadSeconds: number;
}

export const INITIAL_SOUND_RESYNC: SoundResyncState = { leadSeconds: SOUND_LEAD_START_SECONDS };

/**
 * Whether a separate sound element is pulled back to the picture, and to which time: the picture's
 * position in the sound's source plus a lead × clip speed. A correction soon after the previous one
 * grows the lead by the remaining gap (0..0.8 s), since the element evidently starts late.
 */
export function soundResync(
  state: SoundResyncState,
  input: {
    readonly nowMs: number;
    readonly fps: number;
    readonly videoFrame: number;
    readonly audioFrame: number;
    readonly videoPositionSeconds: number;
    readonly clipSpeed: number;
  },
): { readonly state: SoundResyncState; readonly seekTo?: number } {
  if (state.lastCorrectionMs !== undefined && input.nowMs - state.lastCorrectionMs < SOUND_RESYNC_INTERVAL_MS) return { state };
  if (Math.abs(input.videoFrame - input.audioFrame) <= SOUND_RESYNC_FRAMES) return { state };
  const fps = input.fps > 0 ? input.fps : 30;
  const learning = state.lastCorrectionMs !== undefined && input.nowMs - state.lastCorrectionMs < SOUND_LEAD_LEARN_MS;
  const lead = learning ? Math.min(SOUND_LEAD_MAX_SECONDS, Math.max(0, state.leadSeconds + (input.videoFrame - input.audioFrame) / fps)) : state.leadSeconds;
  return { state: { lastCorrectionMs: input.nowMs, leadSeconds: lead }, seekTo: Math.max(0, input.videoPositionSeconds + lead * input.clipSpeed) };
}

/** The timer of reverse playback: one step per frame time, at least 16 ms. */
export function reverseTickMs(fps: number): number {
  return Math.max(16, Math.round(1000 / (fps > 0 ? fps : 30)));
}

/** Frames one reverse step moves back. */
export function reverseStepFrames(rate: number): number {
  return Math.max(1, Math.round(Math.abs(Number.isFinite(rate) ? rate : 1)));
}

/**
 * One tick of reverse play: a step back from the frame this clock set last. When something else
 * (the monitor's own reverse timer) moved the frame since, the clock follows it instead of stepping
 * as well, so two timers never step twice.
 */
export function reverseTick(lastSet: number, current: number, rate: number): { readonly frame: number; readonly stepped: boolean } {
  if (current !== lastSet) return { frame: current, stepped: false };
  return { frame: Math.max(0, current - reverseStepFrames(rate)), stepped: true };
}
