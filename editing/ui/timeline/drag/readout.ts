// The lines a clip drag's readout shows: what the drag changed about the grabbed clip (length,
// start, track), with signed amounts in the page's time display mode.
import { formatSeconds, type TimeDisplayMode } from '../../../../project/ui/model/timeDisplay.ts';
import { clipEnd, clipLength } from '../ops/common.ts';
import type { Clip } from '../ops/types.ts';
import { formatTimelineTime } from '../../../../project/ui/state/useTimeDisplay.ts';

const MINUS = '\u2212';
const two = (value: number) => String(value).padStart(2, '0');

/** "+", "−" or "±" and the amount: seconds text, or m:ss:ff / s:ff in timecode mode. */
export function signedDelta(frames: number, fps: number, mode: TimeDisplayMode): string {
  const sign = frames > 0 ? '+' : frames < 0 ? MINUS : '±';
  const amount = Math.abs(frames);
  if (mode !== 'timecode') return `${sign}${formatSeconds(amount, fps, 2)}`;
  const rate = Math.max(1, Math.round(fps));
  const seconds = Math.floor(amount / rate);
  const rest = amount - seconds * rate;
  const text = seconds >= 60 ? `${Math.floor(seconds / 60)}:${two(seconds % 60)}:${two(rest)}` : `${seconds}:${two(rest)}`;
  return `${sign}${text}`;
}

export function clipChangeLines(
  before: readonly Clip[],
  after: readonly Clip[],
  clipId: string,
  fps: number,
  afterId: string = clipId,
  mode: TimeDisplayMode = 'seconds',
): readonly string[] {
  const old = before.find((clip) => clip.id === clipId);
  const now = after.find((clip) => clip.id === afterId);
  if (!old || !now) return [];
  const lines: string[] = [];
  const lengthChange = clipLength(now) - clipLength(old);
  const startChange = now.timelineStartFrame - old.timelineStartFrame;
  const trackChanged = now.trackId !== old.trackId;
  const start = `起點 ${formatTimelineTime(now.timelineStartFrame, fps, mode)}`;
  if (lengthChange !== 0) {
    lines.push(`長度 ${formatTimelineTime(clipEnd(now) - now.timelineStartFrame, fps, mode)}`, signedDelta(lengthChange, fps, mode));
    if (startChange !== 0) lines.push(start);
  } else if (startChange !== 0 || trackChanged) {
    lines.push(signedDelta(startChange, fps, mode), start);
  }
  if (trackChanged) lines.push(`→ ${now.trackId.toUpperCase()}`);
  return lines;
}
