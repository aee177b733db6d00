// Changing the words of a title: runs and chunks stay on the characters they were on when text is
// typed or deleted around or inside them. Offsets count UTF-16 code units.
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeTextChunks, type TextChunk } from '../../../project/ui/model/text/textChunks.ts';
import { clipRangeText, normalizeTextRuns, type TextRun } from '../../../project/ui/model/text/textRuns.ts';
import type { TextRange } from './textRunEdits.ts';

/** Where an edit turned text A into text B: the replaced part of A is [prefix, replacedEnd), `inserted` units of B stand there. */
export interface TextChange {
  readonly prefix: number;
  readonly replacedEnd: number;
  readonly inserted: number;
  readonly delta: number;
}

/** The change from one text to another, found by comparing characters (code points) from both ends. */
export function textChange(before: string, after: string): TextChange {
  const a = Array.from(before);
  const b = Array.from(after);
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix += 1;
  let suffix = 0;
  while (suffix < a.length - prefix && suffix < b.length - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix += 1;
  const units = (points: readonly string[]) => points.reduce((sum, point) => sum + point.length, 0);
  const prefixUnits = units(a.slice(0, prefix));
  const suffixUnits = units(a.slice(a.length - suffix));
  return {
    prefix: prefixUnits,
    replacedEnd: before.length - suffixUnits,
    inserted: after.length - prefixUnits - suffixUnits,
    delta: after.length - before.length,
  };
}

type Remap = (range: TextRange, change: TextChange) => TextRange;

const remapRun: Remap = (range, { prefix: u, replacedEnd: f, inserted: h, delta: d }) => {
  const inside = u >= range.startOffset && u < range.endOffset;
  const startOffset = range.startOffset < u ? range.startOffset : inside ? u : u + h;
  const endOffset = range.endOffset > f ? range.endOffset + d : inside ? u + h : u;
  return { startOffset, endOffset };
};

const remapChunk: Remap = (range, { prefix: u, replacedEnd: f, inserted: h, delta: d }) => ({
  startOffset: Math.min(range.startOffset, u),
  endOffset: range.endOffset > f ? range.endOffset + d : u + h,
});

function remapRanges<T extends TextRange>(ranges: readonly T[], change: TextChange, middle: Remap): T[] {
  const moved: T[] = [];
  for (const range of ranges) {
    let next: TextRange;
    if (range.endOffset <= change.prefix) next = range;
    else if (range.startOffset >= change.replacedEnd) next = { startOffset: range.startOffset + change.delta, endOffset: range.endOffset + change.delta };
    else next = middle(range, change);
    if (next.endOffset > next.startOffset) moved.push({ ...range, startOffset: next.startOffset, endOffset: next.endOffset });
  }
  return moved;
}

/** Runs of text A moved onto text B. */
export function remapTextRuns(before: string, after: string, runs: unknown): readonly TextRun[] | undefined {
  const normal = normalizeTextRuns(before, runs);
  if (!normal || before === after) return normal;
  return normalizeTextRuns(after, remapRanges(normal, textChange(before, after), remapRun));
}

/** Chunks of text A moved onto text B; none when nothing is left. */
export function remapTextChunks(before: string, after: string, chunks: unknown): readonly TextChunk[] | undefined {
  const normal = normalizeTextChunks(before, chunks);
  const moved = before === after ? normal : normalizeTextChunks(after, remapRanges(normal, textChange(before, after), remapChunk));
  return moved.length === 0 ? undefined : moved;
}

/** A copy with keys set, a key set to undefined being removed. */
function withKeys<T extends object>(clip: T, keys: { readonly [key: string]: unknown }): T {
  const next: Record<string, unknown> = { ...(clip as Record<string, unknown>) };
  for (const [key, value] of Object.entries(keys)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return next as T;
}

function hasChunks(clip: { readonly textChunks?: unknown }): boolean {
  return Array.isArray(clip.textChunks) && clip.textChunks.length > 0;
}

/** The clip with a new text (and label), its runs and chunks moved with the edit. */
export function replaceClipText<T extends { readonly text?: unknown; readonly label?: unknown; readonly textRuns?: unknown; readonly textChunks?: unknown }>(
  clip: T,
  text: string,
): T {
  const before = clipRangeText(clip);
  return withKeys(clip, {
    text,
    label: text,
    textRuns: remapTextRuns(before, text, clip.textRuns),
    ...(hasChunks(clip) ? { textChunks: remapTextChunks(before, text, clip.textChunks) } : {}),
  });
}

/** The clip with the text, label and runs of an edited copy, and its chunks when either has any. */
export function applyEditedText<T extends object>(clip: T, edited: unknown): T {
  const source = isRecord(edited) ? edited : {};
  const text = typeof source.text === 'string' ? source.text : undefined;
  return withKeys(clip, {
    text,
    label: text ?? '',
    textRuns: source.textRuns,
    ...(hasChunks(clip as { textChunks?: unknown }) || hasChunks(source) ? { textChunks: source.textChunks } : {}),
  });
}
