// The forgiving time parser behind the time entry field: seconds, minutes and seconds in Chinese or
// English, timecode, frame counts and relative steps. Pure.
import type { TimeDisplayMode } from '../../../../project/ui/model/timeDisplay.ts';

export interface TimeEntry {
  /** Whole frame; may lie before 0 or past the end until the caller clamps it. */
  readonly frame: number;
  /** True when the text was a step from the current frame. */
  readonly relative: boolean;
}

export interface TimeEntryOptions {
  readonly mode?: TimeDisplayMode;
  readonly currentFrame?: number;
}

function normalizeText(text: string): string {
  return text
    .replace(/[０-９．：；＋－]/g, (char) => String.fromCharCode(char.charCodeAt(0) - 65248))
    .replace(/[−–—]/g, '-')
    .replace(/,/g, '.')
    .trim();
}

const NUMBER = String.raw`(\d+(?:\.\d+)?)`;
const WHOLE = String.raw`(\d+)`;
const PATTERNS = {
  timecode: new RegExp(String.raw`${WHOLE}\s*:\s*${WHOLE}\s*:\s*${WHOLE}\s*[:;]\s*${WHOLE}`),
  hours: new RegExp(String.raw`${NUMBER}\s*(?:時|时|h)\s*${NUMBER}\s*(?:分|m)\s*(?:${NUMBER}\s*(?:秒|s)?)?`, 'i'),
  minutes: new RegExp(String.raw`${NUMBER}\s*(?:分|m(?!s))\s*(?:${NUMBER}\s*(?:秒|s)?)?`, 'i'),
  three: new RegExp(String.raw`${WHOLE}\s*:\s*${WHOLE}\s*:\s*${NUMBER}`),
  two: new RegExp(String.raw`${WHOLE}\s*:\s*${NUMBER}`),
  frames: /([+-])?\s*(\d+)\s*(?:格|frames|frame|f)/i,
  seconds: /([+-])?\s*(\d+(?:\.\d*)?|\.\d+)\s*(?:秒|seconds|second|sec|s)?/i,
};

export function parseTimeEntry(text: string, fps: number, options: TimeEntryOptions = {}): TimeEntry | undefined {
  const input = normalizeText(text);
  if (input === '') return undefined;
  const rate = Math.max(1, Number.isFinite(fps) && fps > 0 ? fps : 30);
  const current = Math.max(0, Math.round(options.currentFrame ?? 0) || 0);
  const timecode = options.mode === 'timecode';
  const absolute = (seconds: number, frames = 0): TimeEntry | undefined => {
    const frame = Math.round(seconds * rate + frames);
    return Number.isFinite(frame) ? { frame, relative: false } : undefined;
  };
  const n = (value: string | undefined): number => (value === undefined ? 0 : Number(value));

  let match = PATTERNS.timecode.exec(input);
  if (match) return absolute(n(match[1]) * 3600 + n(match[2]) * 60 + n(match[3]), n(match[4]));
  match = PATTERNS.hours.exec(input);
  if (match) return absolute(n(match[1]) * 3600 + n(match[2]) * 60 + n(match[3]));
  match = PATTERNS.minutes.exec(input);
  if (match && /分|\d\s*m\s*\d/i.test(match[0])) return absolute(n(match[1]) * 60 + n(match[2]));
  match = PATTERNS.three.exec(input);
  if (match) return timecode ? absolute(n(match[1]) * 60 + n(match[2]), n(match[3])) : absolute(n(match[1]) * 3600 + n(match[2]) * 60 + n(match[3]));
  match = PATTERNS.two.exec(input);
  if (match) return timecode ? absolute(n(match[1]), n(match[2])) : absolute(n(match[1]) * 60 + n(match[2]));
  match = PATTERNS.frames.exec(input);
  if (match) {
    const count = n(match[2]);
    if (match[1] === undefined) return { frame: count, relative: false };
    return { frame: current + (match[1] === '-' ? -count : count), relative: true };
  }
  match = PATTERNS.seconds.exec(input);
  if (match) {
    const seconds = n(match[2]);
    if (!Number.isFinite(seconds)) return undefined;
    if (match[1] === undefined) return absolute(seconds);
    return { frame: current + Math.round((match[1] === '-' ? -seconds : seconds) * rate), relative: true };
  }
  return undefined;
}

/** The frame a parsed entry seeks to: inside 0 .. duration − 1 (0 for an empty timeline). */
export function clampSeekFrame(frame: number, durationFrames: number): number {
  return Math.min(Math.max(0, durationFrames - 1), Math.max(0, frame));
}
