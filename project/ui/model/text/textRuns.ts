// Text runs: character ranges of a clip text with a partial style of their own (a red word, a bigger
// name). Offsets count UTF-16 code units of the clip text. The clip normaliser passes every stored
// list through `normalizeTextRuns`; the run operations live with the title model.
import { isRecord, nonBlankText } from '../records.ts';
import { plainValue } from './coerce.ts';
import { normalizeTextStyle, type TextStyle } from './textStyle.ts';

/** The style keys a run may set, in the order a run style keeps them. */
export const TEXT_RUN_STYLE_KEYS = [
  'fontFamily',
  'fontSize',
  'fontWeight',
  'fontStyle',
  'color',
  'backgroundColor',
  'letterSpacing',
  'lineHeight',
  'baselineOffset',
  'opacity',
  'strokes',
  'glow',
  'shadows',
  'shadow',
] as const;
export type TextRunStyleKey = (typeof TEXT_RUN_STYLE_KEYS)[number];

export type TextRunStyle = Partial<Pick<TextStyle, TextRunStyleKey>>;

export interface TextRun {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly style: TextRunStyle;
  readonly label?: string;
}

/** The keys of a partial style that a run keeps, each as the full style's normaliser gives it. */
export function normalizeRunStyle(partial: unknown): TextRunStyle {
  if (!isRecord(partial)) return {};
  const present = TEXT_RUN_STYLE_KEYS.filter((key) => partial[key] !== undefined);
  if (present.length === 0) return {};
  const subset: Record<string, unknown> = {};
  for (const key of present) subset[key] = partial[key];
  const normal = normalizeTextStyle(subset) as unknown as Record<string, unknown>;
  const style: Record<string, unknown> = {};
  for (const key of present) if (normal[key] !== undefined) style[key] = normal[key];
  return style as TextRunStyle;
}

/** Round-clamp: the value as a number, rounded and limited to min..max; not finite gives min. */
export function roundClamp(value: unknown, min: number, max: number): number {
  const number = plainValue(value);
  if (!Number.isFinite(number)) return min;
  return Math.min(max, Math.max(min, Math.round(number)));
}

/** The text a clip's ranges count in: its text, else its label, else nothing. */
export function clipRangeText(clip: { readonly text?: unknown; readonly label?: unknown }): string {
  if (typeof clip.text === 'string') return clip.text;
  if (typeof clip.label === 'string') return clip.label;
  return '';
}

/** Runs in order (start, then the longer first), each inside the text with a style; none when nothing is left. */
export function normalizeTextRuns(text: string, runs: unknown): readonly TextRun[] | undefined {
  if (!Array.isArray(runs)) return undefined;
  const length = typeof text === 'string' ? text.length : 0;
  const kept: TextRun[] = [];
  runs.forEach((entry: unknown, index) => {
    if (!isRecord(entry)) return;
    const startOffset = roundClamp(entry.startOffset, 0, length);
    const endOffset = roundClamp(entry.endOffset, startOffset, length);
    const style = normalizeRunStyle(entry.style);
    if (endOffset <= startOffset || Object.keys(style).length === 0) return;
    const label = nonBlankText(entry.label);
    kept.push({
      id: nonBlankText(entry.id) ?? `text_run_${index + 1}`,
      startOffset,
      endOffset,
      style,
      ...(label === undefined ? {} : { label }),
    });
  });
  if (kept.length === 0) return undefined;
  return kept.sort((a, b) => a.startOffset - b.startOffset || b.endOffset - a.endOffset);
}

/** Two run styles as one: b's keys over a's, glow and shadow merged key by key, shadows replaced whole. */
export function mergeRunStyles(a: unknown, b: unknown): TextRunStyle {
  const first = normalizeRunStyle(a) as Record<string, unknown>;
  const second = normalizeRunStyle(b) as Record<string, unknown>;
  const merged: Record<string, unknown> = { ...first, ...second };
  for (const key of ['glow', 'shadow']) {
    if (isRecord(first[key]) && isRecord(second[key])) merged[key] = { ...first[key], ...second[key] };
  }
  return normalizeRunStyle(merged);
}
