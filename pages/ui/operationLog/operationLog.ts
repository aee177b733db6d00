// The page's operation log: a bounded list of what the user and the window did, with times counted
// from the moment the page started. Problem reports include it, so a developer can see the last
// minutes before a fault. Pure code: the recorder that feeds it from the window lives beside it.

/** One logged operation: milliseconds since the page started, its kind and an optional short detail. */
export interface OperationLogEntry {
  readonly ms: number;
  readonly type: string;
  readonly detail?: string;
}

/** How many entries the log keeps; older ones are dropped first. */
export const OPERATION_LOG_LIMIT = 800;
/** Details are cut to this many characters. */
export const OPERATION_DETAIL_LIMIT = 300;
/** Entries whose type starts with this mark playback steps and move the playing flag. */
export const PLAYBACK_OPERATION_PREFIX = '播放：';

interface OperationLogState {
  entries: OperationLogEntry[];
  lastOfType: Map<string, number>;
  playing: boolean;
  clock: () => number;
  startedAt: number;
}

const monotonicNow = (): number => (typeof performance !== 'undefined' ? performance.now() : Date.now());

function freshState(clock: () => number = monotonicNow): OperationLogState {
  return { entries: [], lastOfType: new Map(), playing: false, clock, startedAt: clock() };
}

let state = freshState();

/** Milliseconds since the page started, whole. */
export function pageUptime(): number {
  return Math.max(0, Math.round(state.clock() - state.startedAt));
}

const playbackListeners = new Set<() => void>();

/** Calls the listener each time a playback entry starts playback; answers the function that stops it. */
export function onPagePlaying(listener: () => void): () => void {
  playbackListeners.add(listener);
  return () => playbackListeners.delete(listener);
}

// Playback entries ("播放：<step>") turn the playing flag on for starts and off for stops.
function updatePlaying(type: string): void {
  if (!type.startsWith(PLAYBACK_OPERATION_PREFIX)) return;
  const step = type.slice(PLAYBACK_OPERATION_PREFIX.length);
  if (step.startsWith('startPlayback') || step.startsWith('nativePlay')) {
    state.playing = true;
    for (const listener of playbackListeners) listener();
  } else if (['pause', 'stop', 'Pause', 'Stop', 'ended', 'End'].some((word) => step.includes(word))) state.playing = false;
}

/**
 * Appends one operation. With a throttle, an operation of the same type younger than the throttle
 * is skipped; the detail keeps its first 300 characters.
 */
export function recordOperation(type: string, detail?: string, throttleMs = 0): void {
  const ms = pageUptime();
  updatePlaying(type);
  if (throttleMs > 0) {
    const previous = state.lastOfType.get(type);
    if (previous !== undefined && ms - previous < throttleMs) return;
  }
  state.lastOfType.set(type, ms);
  const entry: OperationLogEntry = detail === undefined || detail === '' ? { ms, type } : { ms, type, detail: [...detail].slice(0, OPERATION_DETAIL_LIMIT).join('') };
  state.entries.push(entry);
  if (state.entries.length > OPERATION_LOG_LIMIT) state.entries.splice(0, state.entries.length - OPERATION_LOG_LIMIT);
}

/** A copy of the whole log, oldest first. */
export function operationLogEntries(): OperationLogEntry[] {
  return [...state.entries];
}

/** Whether the last playback entry started playback. */
export function isPagePlaying(): boolean {
  return state.playing;
}

// "  m:ss.mmm": minutes padded with spaces to three places.
function clockText(ms: number): string {
  const whole = Math.max(0, Math.floor(ms));
  const minutes = Math.floor(whole / 60000);
  const seconds = Math.floor((whole % 60000) / 1000);
  const millis = whole % 1000;
  return `${String(minutes).padStart(3, ' ')}:${String(seconds).padStart(2, '0')}.${String(millis).padStart(3, '0')}`;
}

/**
 * The log as text, one line per entry ("<time>  <type>" and "  <detail>" when there is one); with
 * a present time, a last line for that moment. No entries give the empty text.
 */
export function operationLogText(entries: readonly OperationLogEntry[] = state.entries, nowMs?: number): string {
  if (entries.length === 0) return '';
  const lines = entries.map((entry) => `${clockText(entry.ms)}  ${entry.type}${entry.detail ? `  ${entry.detail}` : ''}`);
  if (nowMs !== undefined) lines.push(`${clockText(nowMs)}  （產生回報）`);
  return lines.join('\n');
}

/** Starts an empty log on the given clock; for tests. */
export function resetOperationLog(clock: () => number = monotonicNow): void {
  state = freshState(clock);
}
