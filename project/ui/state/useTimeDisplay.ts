// The page's one time display preference (seconds or timecode) as a React hook: every view that shows
// times reads the same mode and redraws when any of them toggles it.
import { useSyncExternalStore } from 'react';
import { createTimeDisplayPreference, formatSeconds, formatTimecode, type TimeDisplayMode, type TimeDisplayPreference } from '../model/timeDisplay.ts';

let shared: TimeDisplayPreference | undefined;

/** The page's browser storage, or nothing where it cannot be reached. */
export function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export function timeDisplayPreference(): TimeDisplayPreference {
  shared ??= createTimeDisplayPreference(pageStorage());
  return shared;
}

export function useTimeDisplayMode(): TimeDisplayMode {
  const preference = timeDisplayPreference();
  return useSyncExternalStore(preference.subscribe, preference.mode, preference.mode);
}

/** `formatTimelineTime`: a frame count in the given mode; trailing zeros kept when asked. */
export function formatTimelineTime(frames: number, fps: number, mode: TimeDisplayMode, decimals?: number, keepZeros = false): string {
  return mode === 'timecode' ? formatTimecode(frames, fps) : formatSeconds(frames, fps, decimals ?? 2, keepZeros);
}
