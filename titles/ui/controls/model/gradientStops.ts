// Edits of a gradient's colour stops: the stops as the stop bar shows them, and adding, moving,
// recolouring and removing one, each written back as sorted colours and positions with the edited
// stop's new place in the list.
import type { TextGradient } from '../../../../project/ui/model/text/paintLayers.ts';
import { gradientColorStops, stepColorAt, writeGradientStops, type GradientStop } from '../../../../pages/ui/textPaint/paint.ts';

export const MAX_GRADIENT_STOPS = 8;
export const MIN_GRADIENT_STOPS = 2;

/** The colours and stops a gradient edit writes; every edit also switches the gradient on. */
export interface GradientStopsChange {
  readonly colors: readonly string[];
  readonly stops: readonly number[];
  readonly enabled: true;
}

export interface StopEdit {
  readonly change: GradientStopsChange;
  /** Where the edited stop sits in the written list. */
  readonly selected: number;
}

/** The stops of a colour list: at their stored positions when valid, else spread evenly; sorted. */
export function placedStops(colors: readonly string[], stops?: readonly unknown[]): GradientStop[] {
  return gradientColorStops(colors, stops).stops;
}

const clampPercent = (value: number) => Math.min(100, Math.max(0, value));

/** The position of a press on the bar: percent of its width, rounded, 0..100. */
export function barPosition(clientX: number, left: number, width: number): number {
  if (!(width > 0)) return 0;
  return clampPercent(Math.round(((clientX - left) / width) * 100));
}

/** Writes the stops (at most 8) sorted by position, and follows the stop at `edited` to its new place. */
export function writeStops(stops: readonly GradientStop[], edited: number): StopEdit {
  const kept = stops.slice(0, MAX_GRADIENT_STOPS);
  if (kept.length === 0) return { change: { colors: [], stops: [], enabled: true }, selected: 0 };
  const written = writeGradientStops({ enabled: true, colors: [], angle: 0 } satisfies TextGradient, kept);
  const positions = written.stops ?? [];
  // Sorting is stable, so the edited stop lands after every stop before it and every earlier tie.
  const at = Math.min(Math.max(0, edited), kept.length - 1);
  const own = roundedPosition(kept[at].position);
  const selected = kept.reduce((count, stop, index) => {
    const position = roundedPosition(stop.position);
    return count + (position < own || (position === own && index < at) ? 1 : 0);
  }, 0);
  return { change: { colors: written.colors, stops: positions, enabled: true }, selected };
}

function roundedPosition(position: number): number {
  return Number.isFinite(position) ? clampPercent(Math.round(position * 10) / 10) : 0;
}

/** A stop added at a position with the colour the gradient has there; none at 8 stops. */
export function addStopAt(stops: readonly GradientStop[], position: number): StopEdit | undefined {
  if (stops.length >= MAX_GRADIENT_STOPS) return undefined;
  const at = clampPercent(Math.round(position));
  return writeStops([...stops, { color: stepColorAt(stops, at), position: at }], stops.length);
}

/** A stop added in the middle of the widest gap between neighbouring stops; none at 8 stops. */
export function addStopInWidestGap(stops: readonly GradientStop[]): StopEdit | undefined {
  if (stops.length >= MAX_GRADIENT_STOPS) return undefined;
  const sorted = [...stops].sort((a, b) => a.position - b.position);
  let middle = 50;
  let widest = -1;
  for (let index = 1; index < sorted.length; index += 1) {
    const gap = sorted[index].position - sorted[index - 1].position;
    if (gap > widest) {
      widest = gap;
      middle = (sorted[index].position + sorted[index - 1].position) / 2;
    }
  }
  return writeStops([...stops, { color: stepColorAt(sorted, middle), position: middle }], stops.length);
}

export function moveStop(stops: readonly GradientStop[], index: number, position: number): StopEdit {
  return writeStops(
    stops.map((stop, at) => (at === index ? { ...stop, position: clampPercent(Math.round(position)) } : stop)),
    index,
  );
}

export function setStopPosition(stops: readonly GradientStop[], index: number, position: number): StopEdit {
  return writeStops(
    stops.map((stop, at) => (at === index ? { ...stop, position } : stop)),
    index,
  );
}

export function recolorStop(stops: readonly GradientStop[], index: number, color: string): StopEdit {
  return writeStops(
    stops.map((stop, at) => (at === index ? { ...stop, color } : stop)),
    index,
  );
}

/** The stops without the one at `index`, selecting the one before it; none at 2 stops. */
export function removeStop(stops: readonly GradientStop[], index: number): StopEdit | undefined {
  if (stops.length <= MIN_GRADIENT_STOPS) return undefined;
  const rest = stops.filter((_stop, at) => at !== index);
  return { change: writeStops(rest, 0).change, selected: Math.max(0, index - 1) };
}
