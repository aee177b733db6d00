// What the subtitle benches share: the median of a list of times, the load average as printed, and
// an SRT time stamp ("HH:MM:SS,mmm") for a time in milliseconds.
import { loadavg } from 'node:os';

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

export const load = () =>
  loadavg()
    .map((value) => value.toFixed(2))
    .join(' ');

export function srtStamp(milliseconds) {
  const pad = (value, width = 2) => String(value).padStart(width, '0');
  return `${pad(Math.floor(milliseconds / 3_600_000))}:${pad(Math.floor(milliseconds / 60_000) % 60)}:${pad(Math.floor(milliseconds / 1000) % 60)},${pad(milliseconds % 1000, 3)}`;
}
