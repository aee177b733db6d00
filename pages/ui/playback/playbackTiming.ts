// Timing arithmetic of the page's own playback: how far a media element may drift from the wanted
// time, how the playback clock advances, where the timeline ends and small frame clamps the monitor
// uses while it plays with ordinary video and audio elements.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipTimelineFrames, sequenceEndFrame } from '../../../project/ui/model/clipTiming.ts';

/** A seek counts as landed within this many seconds. */
export const SEEK_TOLERANCE_SECONDS = 0.035;
/** The looser drift allowed while nothing plays. */
export const LOOSE_TOLERANCE_SECONDS = 0.3;
/** A seek that never reports "seeked" gives up after this long. */
export const SEEK_TIMEOUT_MS = 5000;
/** A hidden element waiting for its next presented frame checks again after this long anyway. */
export const HANDOFF_FALLBACK_MS = 150;
export const MIN_PLAYBACK_RATE = 0.25;
export const MAX_PLAYBACK_RATE = 4;

function positiveFps(fps: number): number {
  return Number.isFinite(fps) && fps > 0 ? fps : 30;
}

/** A frame count as seconds; frames below 0 (or not finite) count as 0, fps 30 when not positive. */
export function framesToSeconds(frame: number, fps: number): number {
  const whole = Number.isFinite(frame) ? frame : 0;
  return Math.max(0, whole) / positiveFps(fps);
}

/** Whether two times differ by more than the tolerance; false when either is not a finite number. */
export function isOffBy(a: number, b: number, tolerance: number = SEEK_TOLERANCE_SECONDS): boolean {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return false;
  const allowed = Number.isFinite(tolerance) ? Math.max(0, tolerance) : SEEK_TOLERANCE_SECONDS;
  return Math.abs(a - b) > allowed;
}

export function isOffByLoose(a: number, b: number): boolean {
  return isOffBy(a, b, LOOSE_TOLERANCE_SECONDS);
}

/** How close an element's time must be to count as showing a frame: under half a frame, at least 12 ms. */
export function frameSettleTolerance(fps: number): number {
  const rate = Number.isFinite(fps) ? fps : 1;
  return Math.max(0.012, 0.45 / Math.max(1, rate));
}

/** The fields of a video element the frame checks read. */
export interface ShowingElement {
  readonly seeking: boolean;
  readonly readyState: number;
  readonly currentTime: number;
  readonly videoWidth?: number;
  readonly videoHeight?: number;
}

/** Whether a video element shows the frame at `seconds`: settled, with a picture, within the settle tolerance. */
export function isShowingTime(video: ShowingElement, seconds: number, fps: number): boolean {
  if (video.seeking || video.readyState < 2) return false;
  if (!(Number(video.videoWidth) > 0) || !(Number(video.videoHeight) > 0)) return false;
  if (!Number.isFinite(video.currentTime) || !Number.isFinite(seconds)) return false;
  return Math.abs(video.currentTime - seconds) <= frameSettleTolerance(fps);
}

/** The source frame a clip shows at a timeline frame, spreading its source range over its timeline length. */
export function clipSourceFrameAt(clip: Pick<Clip, 'timelineStartFrame' | 'sourceInFrame' | 'sourceOutFrame' | 'speed' | 'id' | 'trackId'>, frame: number): number {
  const local = Math.max(0, frame - clip.timelineStartFrame);
  const length = Math.max(1, clipTimelineFrames(clip));
  const span = Math.max(1, clip.sourceOutFrame - clip.sourceInFrame);
  return clip.sourceInFrame + Math.min(span, Math.round((local / length) * span));
}

/** The end of the timeline: the largest clip start plus timeline length, 0 without clips. */
export function timelineEndFrame(project: { readonly clips: readonly Clip[] }): number {
  return sequenceEndFrame(project.clips);
}

/** The magnitude of a playback rate within 0.25..4; 1 when not a finite number. */
export function clampPlaybackRate(rate: number): number {
  if (!Number.isFinite(rate)) return 1;
  return Math.min(MAX_PLAYBACK_RATE, Math.max(MIN_PLAYBACK_RATE, Math.abs(rate)));
}

export interface PlaybackClock {
  readonly durationFrames: number;
  readonly fps: number;
  readonly playbackRate: number;
  readonly startFrame: number;
  readonly startedAtMs: number;
  readonly timestampMs: number;
}

/** The frame the playback clock shows: the start plus the elapsed time at the rate, capped at the duration. */
export function playbackFrameAt(clock: PlaybackClock): number {
  const fps = positiveFps(clock.fps);
  const duration = Math.max(0, Math.round(clock.durationFrames));
  const start = Math.max(0, Math.round(clock.startFrame));
  const elapsed = Math.max(0, clock.timestampMs - clock.startedAtMs);
  const rate = clampPlaybackRate(clock.playbackRate || 1);
  return Math.min(duration, start + Math.floor((elapsed / 1000) * fps * rate));
}

/** The clock timer's period: half a frame, 8..33 ms. */
export function playbackTickMs(fps: number): number {
  return Math.min(33, Math.max(8, Math.round(500 / positiveFps(fps))));
}

function wholeNonNegative(value: number): number {
  return Math.max(0, Math.round(Number.isFinite(value) ? value : 0));
}

export function isBeforeEnd(frame: number, total: number): boolean {
  const end = wholeNonNegative(total);
  return end > 0 && wholeNonNegative(frame) < end;
}

export function isAtOrBeforeEnd(frame: number, total: number): boolean {
  const end = wholeNonNegative(total);
  return end > 0 && wholeNonNegative(frame) <= end;
}

/** The last frame when the frame is at or past a positive end; the frame otherwise. */
export function clampToLastFrame(frame: number, total: number): number {
  if (Number.isFinite(frame) && total > 0 && frame >= total) return total - 1;
  return frame;
}

/** Frame 0 when the frame is at or past the end (or there is no end); else the rounded frame. */
export function restartIfAtEnd(frame: number, total: number): number {
  if (!(total > 0)) return 0;
  const whole = Math.round(Number.isFinite(frame) ? frame : 0);
  return whole >= total ? 0 : whole;
}

/** Frame 0 when the frame is at or past the end (which counts as at least 1); else the rounded frame. */
export function wrapFrame(frame: number, total: number): number {
  const end = Math.max(1, Number.isFinite(total) ? total : 1);
  const whole = Math.round(Number.isFinite(frame) ? frame : 0);
  return whole >= end ? 0 : whole;
}

/** Rounds and clamps; a value that is not finite gives the minimum. */
export function clampRound(value: number, min: number, max: number): number {
  if (!Number.isFinite(value)) return min;
  return Math.min(max, Math.max(min, Math.round(value)));
}

export interface SourceRangeBar {
  readonly leftPercent: number;
  readonly widthPercent: number;
  readonly playheadPercent: number;
}

/** Where the source In/Out range and the playhead sit on a bar, in percent of the asset length. */
export function sourceRangeBar(inFrame: number, outFrame: number, playhead: number, length: number): SourceRangeBar {
  const r = Math.max(1, Math.round(Number.isFinite(length) ? length : 1));
  const start = Math.min(r - 1, Math.max(0, inFrame));
  const end = Math.min(r, Math.max(start + 1, outFrame));
  const head = Math.min(r, Math.max(0, playhead));
  return { leftPercent: (start / r) * 100, widthPercent: ((end - start) / r) * 100, playheadPercent: (head / r) * 100 };
}

/** The index of `count` evenly spread items under a pointer at x on a strip from `left`, `width` wide. */
export function indexAtPointer(x: number, left: number, width: number, count: number): number {
  const fraction = Math.min(1, Math.max(0, (x - left) / Math.max(1, width)));
  const index = Math.round(fraction * (count - 1));
  return Math.min(Math.max(0, count - 1), Math.max(0, index));
}

/** The rate that is really playing: the wanted rate, or the element's own when it plays faster. */
export function effectivePlaybackRate(element: { readonly paused: boolean; readonly playbackRate: number } | null | undefined, rate: number): number {
  if (!element || element.paused) return rate;
  return Math.max(rate, Math.abs(element.playbackRate));
}
