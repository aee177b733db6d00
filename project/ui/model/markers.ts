// Timeline markers: a frame of the active sequence with a label, an optional note and a colour.
import { markerId } from './ids.ts';

export type MarkerColor = 'yellow' | 'red' | 'green' | 'blue';
export const MARKER_COLORS: readonly MarkerColor[] = ['yellow', 'red', 'green', 'blue'];

export interface Marker {
  readonly id: string;
  readonly frame: number;
  readonly label: string;
  readonly note?: string;
  readonly color: MarkerColor;
  readonly source: 'user' | 'ai';
  readonly createdAt: string;
  readonly [key: string]: unknown;
}

export interface MarkerRequest {
  readonly frame: number;
  readonly label?: unknown;
  readonly note?: unknown;
  readonly color?: unknown;
  readonly source?: unknown;
}

function trimmed(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** A new marker: whole frame ≥ 0, trimmed label ("Marker" when empty), a note only when it says something. */
export function makeMarker(request: MarkerRequest, now: Date = new Date(), random: () => number = Math.random): Marker {
  const frame = Number.isFinite(request.frame) ? Math.max(0, Math.round(request.frame)) : 0;
  const note = trimmed(request.note);
  return {
    id: markerId(now.getTime(), random),
    frame,
    label: trimmed(request.label) || 'Marker',
    ...(note === '' ? {} : { note }),
    color: (MARKER_COLORS as readonly unknown[]).includes(request.color) ? (request.color as MarkerColor) : 'yellow',
    source: request.source === 'ai' ? 'ai' : 'user',
    createdAt: now.toISOString(),
  };
}
