// The style of each character of a text with character-range runs laid over the base style. The
// runs are read as the clip stores them (`normalizeTextRuns`): ordered by start and, for equal
// starts, the longer first; later runs win key by key, so a short run inside a long one wins
// wherever it starts.
import { normalizeTextRuns } from '../../../project/ui/model/text/textRuns.ts';
import type { LayoutStyle } from './captionLayout.ts';

interface PlacedRun {
  readonly start: number;
  readonly end: number;
  readonly style: LayoutStyle;
}

/** Runs with a range inside the text and a style, in the order they apply. */
export function placedRuns(text: string, runs: unknown): readonly PlacedRun[] {
  return (normalizeTextRuns(text, runs) ?? []).map((run) => ({ start: run.startOffset, end: run.endOffset, style: run.style as LayoutStyle }));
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
