// The playback trace: armed for a few seconds (by an agent command, or a developer chasing a stutter),
// it keeps timing samples and named playback events with their times since the trace started. The
// player steps named below are also written to the operation log as "播放：<name>", armed or not, so
// problem reports see them and the log's playing flag follows them.
import { pageUptime, PLAYBACK_OPERATION_PREFIX, recordOperation } from './operationLog.ts';

export interface PlaybackTraceFlags {
  /** Whether samples measure the video's brightness (costs a small canvas read per sample). */
  readonly lum: boolean;
  readonly liveFrame: boolean;
}

export interface PlaybackTraceEvent {
  readonly ms: number;
  readonly name: string;
  readonly detail?: string;
}

export interface PlaybackTraceReport {
  readonly armed: boolean;
  readonly flags: PlaybackTraceFlags;
  readonly samples: readonly Readonly<Record<string, unknown>>[];
  readonly events: readonly PlaybackTraceEvent[];
}

export const TRACE_SAMPLE_LIMIT = 4000;
export const TRACE_MIN_MS = 500;
export const TRACE_MAX_MS = 60_000;
/** Player steps that also go to the operation log. */
export const LOGGED_PLAYBACK_EVENTS: ReadonlySet<string> = new Set([
  'startPlayback',
  'startPlaybackNative',
  'pausePlayback',
  'nativePlay',
  'nativePause',
  'nativeJump',
  'nativeTimeline',
  'nativeTimelineSend',
  'nativeControl',
  'loadRead',
]);

interface TraceState {
  armedUntil: number;
  startedAt: number;
  samples: Record<string, unknown>[];
  events: PlaybackTraceEvent[];
  flags: PlaybackTraceFlags;
}

const state: TraceState = { armedUntil: 0, startedAt: 0, samples: [], events: [], flags: { lum: false, liveFrame: true } };
const listeners = new Set<() => void>();

/** Arms the trace for `durationMs` (held to 0.5–60 s) from now, with empty samples and events; answers the armed length. */
export function armPlaybackTrace(durationMs: number, flags: Partial<PlaybackTraceFlags> = {}, now: number = pageUptime()): number {
  const length = Math.min(TRACE_MAX_MS, Math.max(TRACE_MIN_MS, Number.isFinite(durationMs) ? durationMs : TRACE_MIN_MS));
  state.flags = { lum: flags.lum === true, liveFrame: flags.liveFrame !== false };
  state.startedAt = now;
  state.armedUntil = now + length;
  state.samples = [];
  state.events = [];
  for (const listener of [...listeners]) listener();
  return length;
}

export function isTraceArmed(now: number = pageUptime()): boolean {
  return now < state.armedUntil;
}

/** Keeps a sample while armed, up to 4000, stamped with the milliseconds since the trace started. */
export function traceSample(sample: Readonly<Record<string, unknown>>, now: number = pageUptime()): void {
  if (!isTraceArmed(now) || state.samples.length >= TRACE_SAMPLE_LIMIT) return;
  state.samples.push({ ms: Math.round(now - state.startedAt), ...sample });
}

/** A named playback event: the operation log gets the player steps; the armed trace keeps every event. */
export function traceEvent(name: string, detail?: string, now: number = pageUptime()): void {
  if (LOGGED_PLAYBACK_EVENTS.has(name)) recordOperation(`${PLAYBACK_OPERATION_PREFIX}${name}`, detail);
  if (!isTraceArmed(now)) return;
  state.events.push(detail === undefined || detail === '' ? { ms: Math.round(now - state.startedAt), name } : { ms: Math.round(now - state.startedAt), name, detail });
}

/** A drawing step slower than this is written to the trace. */
export const SLOW_STEP_MS = 30;

/** Writes a step that took longer than 30 ms (a matte composite, a panel commit) to the armed trace. */
export function traceSlowStep(name: string, elapsedMs: number, now: number = pageUptime()): void {
  if (elapsedMs > SLOW_STEP_MS) traceEvent(name, `${Math.round(elapsedMs * 10) / 10} ms`, now);
}

export function playbackTraceReport(now: number = pageUptime()): PlaybackTraceReport {
  return { armed: isTraceArmed(now), flags: state.flags, samples: [...state.samples], events: [...state.events] };
}

/** Called whenever the trace is armed; answers the unsubscribe. */
export function onTraceArmed(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * The mean brightness (0–255) of a video's current frame read at 8 × 8 pixels: −2 when the trace does
 * not measure brightness, −1 when there is no frame to read.
 */
export function videoLuminanceProbe(video: HTMLVideoElement | null | undefined): number {
  if (!state.flags.lum) return -2;
  if (!video || video.readyState < 2 || !video.videoWidth) return -1;
  try {
    const canvas = document.createElement('canvas');
    canvas.width = 8;
    canvas.height = 8;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) return -1;
    context.drawImage(video, 0, 0, 8, 8);
    const data = context.getImageData(0, 0, 8, 8).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += 0.2126 * (data[i] ?? 0) + 0.7152 * (data[i + 1] ?? 0) + 0.0722 * (data[i + 2] ?? 0);
    return Math.round(sum / 64);
  } catch {
    return -1;
  }
}

export interface MediaElementState {
  readonly k: string;
  readonly p: boolean;
  readonly t: number;
  readonly r: number;
  readonly v?: boolean;
  readonly s: string;
  readonly a: boolean;
}

function visible(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  if (box.width <= 2 || box.height <= 2 || element.hidden) return false;
  const style = element.ownerDocument.defaultView?.getComputedStyle(element);
  return !style || (style.display !== 'none' && style.visibility !== 'hidden' && Number(style.opacity || '1') > 0.01);
}

function sourceTail(source: string): string {
  let name = source;
  try {
    name = decodeURIComponent(source);
  } catch {
    // A name that is not percent-encoded text is shown as it is.
  }
  return name.slice(-28);
}

/** Each video and audio element inside `root`: its kind, paused, time, ready state, visibility, source and audibility. */
export function mediaElementsSnapshot(root: ParentNode, mainVideo?: HTMLVideoElement | null): MediaElementState[] {
  return [...root.querySelectorAll<HTMLMediaElement>('video, audio')].map((element) => {
    const kind = element === mainVideo ? 'main' : (element.classList[0] ?? element.tagName.toLowerCase());
    const base = {
      k: kind,
      p: element.paused,
      t: Math.round(element.currentTime * 1000) / 1000,
      r: element.readyState,
      s: sourceTail(element.currentSrc || element.src || ''),
      a: !element.muted && element.volume > 0,
    };
    return element instanceof HTMLVideoElement ? { ...base, v: visible(element) } : base;
  });
}

/**
 * While the trace is armed, takes one sample per animation frame from `read` (the media elements and
 * the picture's luminance); stops by itself when the trace runs out and starts again on the next arming.
 * Answers the stop.
 */
export function sampleWhileArmed(
  read: () => Readonly<Record<string, unknown>>,
  schedule: (step: () => void) => number = requestAnimationFrame,
  cancel: (id: number) => void = cancelAnimationFrame,
): () => void {
  let pending: number | undefined;
  const step = () => {
    pending = undefined;
    if (!isTraceArmed()) return;
    traceSample(read());
    pending = schedule(step);
  };
  const start = () => {
    if (pending === undefined) pending = schedule(step);
  };
  const unsubscribe = onTraceArmed(start);
  if (isTraceArmed()) start();
  return () => {
    unsubscribe();
    if (pending !== undefined) cancel(pending);
    pending = undefined;
  };
}
