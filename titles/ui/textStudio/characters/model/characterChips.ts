// The per-character editor's model: the main text as character chips, the chip selection, and the
// colour and size runs it writes. Run merging and clearing are the title model's text run edits.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipRangeText, normalizeTextRuns, type TextRun } from '../../../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { applyRunStyle, clearRunStyles, textSelection, type TextRange } from '../../../model/textRunEdits.ts';

/** The most chips the editor shows; a longer text is cut there. */
export const MAX_CHARACTER_CHIPS = 120;
/** The size factors offered, times the whole text's font size. */
export const SIZE_FACTORS: readonly number[] = [0.8, 1, 1.25, 1.5, 2];

export const COLOR_RUN_LABEL = '逐字顏色';
export const SIZE_RUN_LABEL = '逐字大小';

/** One character (code point) of the text with its UTF-16 offsets. */
export interface CharacterChip {
  readonly text: string;
  readonly startOffset: number;
  readonly endOffset: number;
  /** A text run covers the chip's start. */
  readonly marked: boolean;
}

/** The text's characters as chips, at most `MAX_CHARACTER_CHIPS`. */
export function characterChips(text: string, runs: unknown): readonly CharacterChip[] {
  const normal = normalizeTextRuns(text, runs) ?? [];
  const chips: CharacterChip[] = [];
  let offset = 0;
  for (const char of text) {
    if (chips.length >= MAX_CHARACTER_CHIPS) break;
    const start = offset;
    offset += char.length;
    chips.push({ text: char, startOffset: start, endOffset: offset, marked: normal.some((run) => run.startOffset <= start && start < run.endOffset) });
  }
  return chips;
}

/** How a chip reads: a space as "␣", a line break as "↵". */
export function chipFace(chip: CharacterChip): string {
  if (chip.text === ' ') return '␣';
  if (chip.text === '\n') return '↵';
  return chip.text;
}

export interface ChipClick {
  readonly range: TextRange | null;
  /** The chip last clicked without Shift, where the next Shift-click extends from. */
  readonly anchor: number;
}

/**
 * The selection after a chip click: a plain click selects the chip, or clears the selection when the
 * chip is all that is selected; a Shift-click spans from the anchor chip to the clicked one.
 */
export function chipClick(chips: readonly CharacterChip[], index: number, shift: boolean, anchor: number | null, current: TextRange | null): ChipClick {
  const chip = chips[index];
  if (!chip) return { range: current, anchor: anchor ?? 0 };
  if (shift && anchor !== null && chips[anchor]) {
    const from = chips[Math.min(anchor, index)];
    const to = chips[Math.max(anchor, index)];
    return { range: { startOffset: from.startOffset, endOffset: to.endOffset }, anchor };
  }
  const only = current !== null && current.startOffset === chip.startOffset && current.endOffset === chip.endOffset;
  return { range: only ? null : { startOffset: chip.startOffset, endOffset: chip.endOffset }, anchor: index };
}

/** The chip lies inside the range. */
export function chipSelected(chip: CharacterChip, range: TextRange | null): boolean {
  return range !== null && chip.startOffset >= range.startOffset && chip.endOffset <= range.endOffset;
}

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

/** The colour the runs give the selection's first character when it is a six-digit hex colour, else white. */
export function selectionRunColor(text: string, runs: unknown, range: TextRange | null): string {
  const selection = textSelection(text, range);
  if (!selection) return '#ffffff';
  const covering = (normalizeTextRuns(text, runs) ?? []).filter(
    (run) => run.startOffset <= selection.startOffset && selection.startOffset < run.endOffset && typeof run.style.color === 'string',
  );
  const color = covering.at(-1)?.style.color;
  return typeof color === 'string' && HEX_COLOR.test(color) ? color : '#ffffff';
}

/** The font size a factor gives: the whole text's size times the factor, rounded, at least 8. */
export function factorFontSize(clip: Pick<Clip, 'textStyle'>, factor: number): number {
  return Math.max(8, Math.round(normalizeTextStyle(clip.textStyle).fontSize * factor));
}

function withRuns<T extends Clip>(clip: T, runs: readonly TextRun[] | undefined): T {
  const { textRuns: _old, ...rest } = clip;
  return (runs ? { ...rest, textRuns: runs } : rest) as T;
}

export function hasTextRuns(clip: Clip): boolean {
  return (normalizeTextRuns(clipRangeText(clip), clip.textRuns) ?? []).length > 0;
}

/** The clip with the selection in its own colour. */
export function withCharacterColor<T extends Clip>(clip: T, range: TextRange | null, color: string): T {
  const text = clipRangeText(clip);
  return withRuns(clip, applyRunStyle(text, clip.textRuns, range, { color }, COLOR_RUN_LABEL));
}

/** The clip with the selection at a size factor of the whole text's size. */
export function withCharacterSize<T extends Clip>(clip: T, range: TextRange | null, factor: number): T {
  const text = clipRangeText(clip);
  return withRuns(clip, applyRunStyle(text, clip.textRuns, range, { fontSize: factorFontSize(clip, factor) }, SIZE_RUN_LABEL));
}

/** The clip without the runs that touch the selection. */
export function withoutSelectionStyles<T extends Clip>(clip: T, range: TextRange | null): T {
  return withRuns(clip, clearRunStyles(clipRangeText(clip), clip.textRuns, range));
}

/** The clip without any text runs. */
export function withoutCharacterStyles<T extends Clip>(clip: T): T {
  return withRuns(clip, undefined);
}
