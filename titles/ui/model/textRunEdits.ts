// Operations on a title's text runs: styling a selected range, clearing it, and the styled
// segments a text falls into. Runs come in as stored and go out normalised.
import { deepEqual, isRecord } from '../../../project/ui/model/records.ts';
import {
  mergeRunStyles,
  normalizeRunStyle,
  normalizeTextRuns,
  roundClamp,
  TEXT_RUN_STYLE_KEYS,
  type TextRun,
  type TextRunStyle,
} from '../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';

/** A character range of a text, in UTF-16 code units. */
export interface TextRange {
  readonly startOffset: number;
  readonly endOffset: number;
}

/** The selection in order and inside the text; none when it selects nothing. */
export function textSelection(text: string, selection: unknown): TextRange | undefined {
  if (!isRecord(selection)) return undefined;
  const a = roundClamp(selection.startOffset, 0, text.length);
  const b = roundClamp(selection.endOffset, 0, text.length);
  const startOffset = Math.min(a, b);
  const endOffset = roundClamp(Math.max(a, b), startOffset, text.length);
  return endOffset > startOffset ? { startOffset, endOffset } : undefined;
}

/** "選取的字 (start-end)", or "未選取文字". */
export function selectionLabel(text: string, selection: unknown): string {
  const range = textSelection(text, selection);
  return range ? `${text.slice(range.startOffset, range.endOffset)} (${range.startOffset}-${range.endOffset})` : '未選取文字';
}

export { mergeRunStyles };

/** The run keys of a full style: strokes only when one is on and has a width. */
export function runStyleFromStyle(style: unknown): TextRunStyle {
  const normal = normalizeTextStyle(style) as unknown as Record<string, unknown>;
  const picked: Record<string, unknown> = {};
  for (const key of TEXT_RUN_STYLE_KEYS) {
    if (normal[key] === undefined) continue;
    if (key === 'strokes' && !(normal.strokes as TextStyle['strokes']).some((stroke) => stroke.enabled && stroke.width > 0)) continue;
    picked[key] = normal[key];
  }
  return picked as TextRunStyle;
}

/** A run id maker: the current time, unless the caller names ids its own way. */
export type RunIdMaker = () => string;

const timeRunId: RunIdMaker = () => `text_run_${Date.now()}`;

function freeId(wanted: string, taken: ReadonlySet<string>): string {
  if (!taken.has(wanted)) return wanted;
  let number = 2;
  while (taken.has(`${wanted}_${number}`)) number += 1;
  return `${wanted}_${number}`;
}

function cutPoints(offsets: readonly number[]): readonly number[] {
  return [...new Set(offsets)].sort((a, b) => a - b);
}

function covering(runs: readonly TextRun[], start: number, end: number): readonly TextRun[] {
  return runs.filter((run) => run.startOffset <= start && run.endOffset >= end);
}

/** The runs with a partial style merged over the selection, cut and joined so that equal neighbours become one run. */
export function applyRunStyle(
  text: string,
  runs: unknown,
  selection: unknown,
  partial: unknown,
  label?: string,
  makeId: RunIdMaker = timeRunId,
): readonly TextRun[] | undefined {
  const normal = normalizeTextRuns(text, runs) ?? [];
  const range = textSelection(text, selection);
  const style = normalizeRunStyle(partial);
  if (!range || Object.keys(style).length === 0) return normalizeTextRuns(text, runs);
  const cuts = cutPoints([range.startOffset, range.endOffset, ...normal.flatMap((run) => [run.startOffset, run.endOffset])]);
  const output: { id: string; startOffset: number; endOffset: number; style: TextRunStyle; label?: string }[] = [];
  const taken = new Set<string>();
  for (let index = 0; index + 1 < cuts.length; index += 1) {
    const start = cuts[index];
    const end = cuts[index + 1];
    const over = covering(normal, start, end);
    const inside = start >= range.startOffset && end <= range.endOffset;
    let merged: TextRunStyle = over.reduce<TextRunStyle>((sum, run) => mergeRunStyles(sum, run.style), {});
    if (inside) merged = mergeRunStyles(merged, style);
    if (Object.keys(merged).length === 0) continue;
    const stretchLabel = inside ? label : over.at(-1)?.label;
    const previous = output.at(-1);
    if (previous && previous.endOffset === start && previous.label === stretchLabel && deepEqual(previous.style, merged)) {
      previous.endOffset = end;
      continue;
    }
    const id = freeId(makeId(), taken);
    taken.add(id);
    output.push({ id, startOffset: start, endOffset: end, style: merged, ...(stretchLabel === undefined ? {} : { label: stretchLabel }) });
  }
  return normalizeTextRuns(text, output);
}

/** The runs without every run that touches the selection. */
export function clearRunStyles(text: string, runs: unknown, selection: unknown): readonly TextRun[] | undefined {
  const normal = normalizeTextRuns(text, runs);
  const range = textSelection(text, selection);
  if (!normal || !range) return normal;
  return normalizeTextRuns(
    text,
    normal.filter((run) => run.endOffset <= range.startOffset || run.startOffset >= range.endOffset),
  );
}

/** One stretch of a text with the style every run over it gives. */
export interface TextSegment {
  readonly text: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly style: TextStyle;
  readonly runIds: readonly string[];
}

/** Keys a run never changes: where the text sits and its box. */
const PLACE_KEYS = ['xPercent', 'yPercent', 'widthPercent', 'align', 'backgroundBox'] as const;

function applyRun(base: Record<string, unknown>, style: TextRunStyle): Record<string, unknown> {
  const result: Record<string, unknown> = { ...base, ...style };
  for (const key of ['glow', 'shadow'] as const) {
    if (style[key] !== undefined && isRecord(base[key])) result[key] = { ...base[key], ...style[key] };
  }
  for (const key of PLACE_KEYS) {
    if (base[key] === undefined) delete result[key];
    else result[key] = base[key];
  }
  return result;
}

/** The text cut at every run end, each stretch with the base style and its covering runs applied in order. */
export function textSegments(text: string, runs: unknown, baseStyle: unknown): readonly TextSegment[] {
  if (text.length === 0) return [];
  const normal = normalizeTextRuns(text, runs) ?? [];
  const base = normalizeTextStyle(baseStyle) as unknown as Record<string, unknown>;
  const cuts = cutPoints([0, text.length, ...normal.flatMap((run) => [run.startOffset, run.endOffset])]);
  const segments: TextSegment[] = [];
  for (let index = 0; index + 1 < cuts.length; index += 1) {
    const start = cuts[index];
    const end = cuts[index + 1];
    const over = covering(normal, start, end);
    const style = over.length === 0 ? (base as unknown as TextStyle) : normalizeTextStyle(over.reduce((sum, run) => applyRun(sum, run.style), base));
    segments.push({ text: text.slice(start, end), startOffset: start, endOffset: end, style, runIds: over.map((run) => run.id) });
  }
  return segments;
}

/** The full style at one offset (clamped into the text). */
export function styleAtOffset(text: string, runs: unknown, baseStyle: unknown, offset: number): TextStyle {
  if (text.length === 0) return normalizeTextStyle(baseStyle);
  const at = Math.min(text.length - 1, Math.max(0, Number.isFinite(offset) ? offset : 0));
  const segment = textSegments(text, runs, baseStyle).find((part) => part.startOffset <= at && at < part.endOffset);
  return segment ? segment.style : normalizeTextStyle(baseStyle);
}
