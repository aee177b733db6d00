// The style of each character of a text with character-range runs laid over the base style: the
// runs are ordered by start and, for equal starts, the longer first, and later runs win key by key,
// so a short run inside a long one wins wherever it starts.
import { isRecord } from '../../../project/ui/model/records.ts';
import type { LayoutStyle } from './captionLayout.ts';

interface PlacedRun {
  readonly start: number;
  readonly end: number;
  readonly style: LayoutStyle;
}

function offsetOf(value: unknown, length: number, fallback: number): number {
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? Math.min(length, Math.max(0, Math.round(number))) : fallback;
}

/** Runs with a range inside the text and a style, in the order they apply. */
export function placedRuns(text: string, runs: unknown): readonly PlacedRun[] {
  if (!Array.isArray(runs)) return [];
  const placed: PlacedRun[] = [];
  for (const run of runs) {
    if (!isRecord(run) || !isRecord(run.style)) continue;
    const start = offsetOf(run.startOffset, text.length, 0);
    const end = offsetOf(run.endOffset, text.length, start);
    if (end > start) placed.push({ start, end, style: run.style });
  }
  return placed.sort((a, b) => a.start - b.start || b.end - a.end);
}

/** A look-up of the style at a UTF-16 offset: the base with every covering run merged over it. */
export function runStylesByOffset(text: string, base: LayoutStyle, runs: unknown): (offset: number) => LayoutStyle {
  const placed = placedRuns(text, runs);
  if (placed.length === 0) return () => base;
  const memo = new Map<string, LayoutStyle>();
  return (offset) => {
    const covering = placed.filter((run) => run.start <= offset && offset < run.end);
    if (covering.length === 0) return base;
    const key = covering.map((run) => placed.indexOf(run)).join(',');
    let style = memo.get(key);
    if (!style) {
      style = Object.assign({}, base, ...covering.map((run) => run.style)) as LayoutStyle;
      memo.set(key, style);
    }
    return style;
  };
}
