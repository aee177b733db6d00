// The page-wide time display preference: seconds ("3秒") or timecode ("00:00:03:00"), kept in
// browser storage and announced to every view that shows times.
import { formatTimeText } from './audioLevels.ts';

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** HH:MM:SS:FF with whole seconds counted at max(1, fps); the frames part is the remainder. */
export function formatTimecode(frames: number, fps: number): string {
  const rate = Math.max(1, fps);
  const seconds = Math.floor(frames / rate);
  const frame = frames % rate;
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  return `${twoDigits(hours)}:${twoDigits(minutes)}:${twoDigits(seconds % 60)}:${twoDigits(frame)}`;
}

export type TimeDisplayMode = 'seconds' | 'timecode';
export const TIME_DISPLAY_STORAGE_KEY = 'korvel.timeline.timeDisplay';

/** The part of browser storage the preference uses; failures fall back to defaults silently. */
export interface PreferenceStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface TimeDisplayPreference {
  mode(): TimeDisplayMode;
  toggle(): TimeDisplayMode;
  subscribe(listener: (mode: TimeDisplayMode) => void): () => void;
  format(frames: number, fps: number, decimals?: number): string;
}

/** Reads the stored mode once (anything but "timecode" means seconds) and keeps it in step. */
export function createTimeDisplayPreference(storage: PreferenceStorage | undefined): TimeDisplayPreference {
  let current: TimeDisplayMode = 'seconds';
  try {
    if (storage?.getItem(TIME_DISPLAY_STORAGE_KEY) === 'timecode') current = 'timecode';
  } catch {
    // Unreadable storage keeps the default.
  }
  const listeners = new Set<(mode: TimeDisplayMode) => void>();
  return {
    mode: () => current,
    toggle() {
      current = current === 'seconds' ? 'timecode' : 'seconds';
      try {
        storage?.setItem(TIME_DISPLAY_STORAGE_KEY, current);
      } catch {
        // A failed write only loses the preference for the next start.
      }
      for (const listener of [...listeners]) listener(current);
      return current;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    format: (frames, fps, decimals) => (current === 'timecode' ? formatTimecode(frames, fps) : formatTimeText(frames, fps, decimals)),
  };
}

/** Seconds text with the given decimals; trailing zeros kept when asked (for the playhead label). */
export function formatSeconds(frames: number, fps: number, decimals: number, keepZeros = false): string {
  if (!keepZeros) return formatTimeText(frames, fps, decimals);
  const text = formatTimeText(frames, fps, decimals);
  if (decimals <= 0) return text;
  // Put back the zeros the compact form drops: the seconds part always shows `decimals` digits.
  const match = /^(.*?)(\d+)(?:\.(\d+))?秒$/.exec(text);
  if (!match) return text;
  return `${match[1]}${match[2]}.${(match[3] ?? '').padEnd(decimals, '0')}秒`;
}
