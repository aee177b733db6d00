// Box measurement: a styled text measured character by character (the page's canvas text metrics,
// or an estimate where there is no document) into the size of its box, its lines and the exact
// offsets where they break. Callout frames, anchored placement and decorations are sized from it.
import { normalizeCalloutFrame, fitCalloutFrame as fitFrame, type TextCallout, type TextCalloutFrame } from '../../../project/ui/model/text/callout.ts';
import { normalizeCaptionLayout } from '../../../project/ui/model/text/callout.ts';
import { normalizeTextGlyphShape } from '../../../project/ui/model/text/paintLayers.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { anchorFactor, anchorOf, canvasOf, layoutCaption, numberOf, styleFields, type CanvasSize, type LayoutStyle, type StyleInput } from './captionLayout.ts';
import { runStylesByOffset } from './textRuns.ts';

export interface TextBoxLayout {
  readonly width: number;
  readonly height: number;
  readonly contentWidth: number;
  readonly contentHeight: number;
  readonly lines: number;
  readonly breakOffsets: readonly number[];
  /** Centre of the box, percent of the canvas width. */
  readonly xPercent: number;
  readonly yPercent: number;
}

/** Width of a text in a style, in design pixels. */
export type MeasureText = (text: string, style: LayoutStyle) => number;

export interface MeasureContext {
  readonly canvas?: Partial<CanvasSize>;
  readonly text: string;
  readonly textRuns?: unknown;
  readonly measureText?: MeasureText;
}

/** Characters a broken line may not begin with (closing punctuation). */
const CLOSING = '，。！？；：、,.!?;:）】」』…';
const PUNCTUATION = /\p{P}/u;
const NOT_LETTER = /[\s\p{P}\p{S}]/gu;
const WHITE = /\s/u;
const ALNUM = /[A-Za-z0-9]/;
const SLACK = 0.01;

function textOf(value: unknown, fallback: string): string {
  return typeof value === 'string' && value.trim() !== '' ? value : fallback;
}

/** The canvas font text of a style: "<style> <weight> <size>px <family>". */
export function canvasFont(input: StyleInput): string {
  const style = styleFields(input);
  const weight = typeof style.fontWeight === 'number' ? String(style.fontWeight) : textOf(style.fontWeight, '800');
  return `${textOf(style.fontStyle, 'normal')} ${weight} ${numberOf(style, 'fontSize', 48)}px ${textOf(style.fontFamily, 'sans-serif')}`;
}

let sharedContext: CanvasRenderingContext2D | null | undefined;

function measuringContext(): CanvasRenderingContext2D | null {
  if (sharedContext !== undefined) return sharedContext;
  sharedContext = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  return sharedContext;
}

/** Width of a text in the style's font; without a document, ASCII counts 0.58 × size and anything else 1 × size. */
export function measureChars(text: string, style: StyleInput): number {
  const context = measuringContext();
  if (context) {
    context.font = canvasFont(style);
    return context.measureText(text).width;
  }
  const size = numberOf(style, 'fontSize', 48);
  let width = 0;
  for (const character of text) width += (character.codePointAt(0) ?? 0) < 0x80 ? 0.58 * size : size;
  return width;
}

function letters(text: string): number {
  return Array.from(text.replace(NOT_LETTER, '')).length;
}

interface LinePoints {
  readonly characters: readonly string[];
  /** UTF-16 offset of every code point, plus the end. */
  readonly offsets: readonly number[];
  /** Cumulative widths: widths[k] is the width of the first k code points. */
  readonly widths: readonly number[];
}

function trimmedRange(line: LinePoints, from: number, to: number): [number, number] {
  let start = from;
  let end = to;
  while (start < end && WHITE.test(line.characters[start])) start += 1;
  while (end > start && WHITE.test(line.characters[end - 1])) end -= 1;
  return [start, end];
}

/** The best place to split code points i..j into two balanced parts, or none. */
function bestSplit(line: LinePoints, i: number, j: number, maxWidth: number, preferred: ReadonlySet<number>, lineStart: number): number | undefined {
  let best: { k: number; cost: number } | undefined;
  for (let k = i + 1; k < j; k += 1) {
    const [ls, le] = trimmedRange(line, i, k);
    const [rs, re] = trimmedRange(line, k, j);
    const left = line.characters.slice(ls, le).join('');
    const right = line.characters.slice(rs, re).join('');
    if (letters(left) < 3 || letters(right) < 3 || CLOSING.includes(line.characters[rs])) continue;
    const leftWidth = line.widths[le] - line.widths[ls];
    const rightWidth = line.widths[re] - line.widths[rs];
    if (leftWidth > maxWidth + SLACK || rightWidth > maxWidth + SLACK) continue;
    const leftEnd = line.characters[le - 1];
    const rightBegin = line.characters[rs];
    let cost = (Math.abs(leftWidth - rightWidth) / Math.max(1, maxWidth)) * 5;
    if (ALNUM.test(leftEnd) && ALNUM.test(rightBegin)) cost += 8;
    cost -= PUNCTUATION.test(leftEnd) ? 2 : WHITE.test(line.characters[k - 1]) ? 1 : 0;
    if (preferred.has(lineStart + line.offsets[k])) cost -= 0.25;
    if (!best || cost < best.cost) best = { k, cost };
  }
  return best?.k;
}

/** Line breaks that balance lines and keep a short last word or closing punctuation off a line of its own. */
export function orphanAwareBreaks(
  text: string,
  widthOf: (character: string, offset: number) => number,
  maxWidth: number,
  preferredBreaks: readonly number[] = [],
): readonly number[] {
  const preferred = new Set(preferredBreaks);
  const breaks: number[] = [];
  let lineStart = 0;
  for (const lineText of text.split('\n')) {
    const characters = Array.from(lineText);
    const offsets = [0];
    const widths = [0];
    for (const character of characters) {
      widths.push(widths[widths.length - 1] + widthOf(character, lineStart + offsets[offsets.length - 1]));
      offsets.push(offsets[offsets.length - 1] + character.length);
    }
    const line: LinePoints = { characters, offsets, widths };
    const n = characters.length;
    const tooWide = widths[n] > maxWidth + SLACK;
    const preferredInside = preferredBreaks.some((offset) => offset > lineStart && offset < lineStart + lineText.length);
    if (tooWide || preferredInside) {
      const split = bestSplit(line, 0, n, maxWidth, preferred, lineStart);
      if (split !== undefined) breaks.push(lineStart + offsets[split]);
      else if (tooWide) breaks.push(...greedyBreaks(line, maxWidth, preferred, lineStart));
    }
    lineStart += lineText.length + 1;
  }
  return breaks;
}

function greedyBreaks(line: LinePoints, maxWidth: number, preferred: ReadonlySet<number>, lineStart: number): number[] {
  const starts = [0];
  for (let k = 1; k < line.characters.length; k += 1) {
    const segmentStart = starts[starts.length - 1];
    if (line.widths[k + 1] - line.widths[segmentStart] > maxWidth + SLACK) {
      // Closing punctuation never begins a line: it takes the character before it along.
      starts.push(CLOSING.includes(line.characters[k]) && k - 1 > segmentStart ? k - 1 : k);
    }
  }
  if (starts.length >= 2) {
    const last = starts[starts.length - 1];
    const lastText = line.characters.slice(last).join('');
    const [firstVisible] = trimmedRange(line, last, line.characters.length);
    if (letters(lastText) < 3 || CLOSING.includes(line.characters[firstVisible] ?? '')) {
      const split = bestSplit(line, starts[starts.length - 2], line.characters.length, maxWidth, preferred, lineStart);
      if (split !== undefined) starts[starts.length - 1] = split;
    }
  }
  return starts.slice(1).map((k) => lineStart + line.offsets[k]);
}

/** The centre of a box whose anchor point sits at x (percent of the canvas width). */
export function anchoredCentrePercent(x: number, anchor: unknown, boxWidth: number, canvasWidth: number): number {
  return x + (((0.5 - anchorFactor(anchor)) * boxWidth) / Math.max(1, canvasWidth)) * 100;
}

export interface AnchoredPlacement {
  readonly left: string;
  readonly top: string;
  readonly width: string;
  readonly transform: string;
  readonly justifyContent?: 'flex-start' | 'flex-end';
}

/** CSS placement of a text block by its anchor, moved, turned and scaled by the clip transform. */
export function anchoredPlacementStyle(
  input: StyleInput,
  transform: { readonly xPercent?: number; readonly yPercent?: number; readonly rotation?: number; readonly scale?: number } = {},
): AnchoredPlacement {
  const style = styleFields(input);
  const anchor = anchorOf(style);
  const x = numberOf(style, 'xPercent', 50) + (transform.xPercent ?? 0);
  const y = numberOf(style, 'yPercent', 82) + (transform.yPercent ?? 0);
  const shift = anchor === 'left' ? '0%' : anchor === 'right' ? '-100%' : '-50%';
  return {
    left: `${x}%`,
    top: `${y}%`,
    width: `${numberOf(style, 'widthPercent', 82)}%`,
    transform: `translate(${shift}, -50%) rotate(${transform.rotation ?? 0}deg) scale(${transform.scale ?? 1})`,
    ...(anchor === 'left' ? { justifyContent: 'flex-start' as const } : anchor === 'right' ? { justifyContent: 'flex-end' as const } : {}),
  };
}

/** The text cut at the given offsets (rounded, strictly inside, without repeats, in order) and then at every "\n". */
export function splitAtBreaks(text: string, offsets: readonly number[]): readonly string[] {
  const cuts = [...new Set(offsets.map(Math.round).filter((offset) => offset > 0 && offset < text.length))].sort((a, b) => a - b);
  const pieces: string[] = [];
  let from = 0;
  for (const cut of [...cuts, text.length]) {
    pieces.push(...text.slice(from, cut).split('\n'));
    from = cut;
  }
  return pieces;
}

const CACHE_LIMIT = 128;
const boxCache = new Map<string, TextBoxLayout>();
let cacheWatching = false;

function fontsLoading(): boolean {
  return typeof document !== 'undefined' && document.fonts?.status === 'loading';
}

function watchFontLoads(): void {
  if (cacheWatching || typeof document === 'undefined' || !document.fonts) return;
  cacheWatching = true;
  document.fonts.addEventListener('loadingdone', () => boxCache.clear());
}

/** The callout frame that fixes the box's width (fit fixedWidth or manual), if any. */
function fixedFrame(style: LayoutStyle): TextCalloutFrame | undefined {
  const callout = isRecord(style.callout) ? style.callout : undefined;
  const frame = callout ? normalizeCalloutFrame(callout.frame) : undefined;
  return frame && frame.fit !== 'text' ? frame : undefined;
}

function measureUncached(style: LayoutStyle, context: MeasureContext, measure: MeasureText): TextBoxLayout {
  const { text } = context;
  const canvas = canvasOf(context.canvas);
  const shape = normalizeTextGlyphShape(style.glyphShape);
  const scaleX = shape ? shape.widthPercent / 100 : 1;
  const scaleY = shape ? shape.heightPercent / 100 : 1;
  const slant = shape ? Math.tan((shape.slant * Math.PI) / 180) : 0;

  const layout = layoutCaption({ canvasSize: context.canvas, style, text });
  const box = isRecord(style.backgroundBox) ? style.backgroundBox : {};
  const border = Math.max(0, numberOf(box, 'borderWidth', 0));
  const padX = Math.max(0, numberOf(box, 'paddingX', 14)) + border;
  const padY = Math.max(0, numberOf(box, 'paddingY', 8)) + border;

  const limit = Math.max(24, (canvas.width * layout.widthPercent) / 100);
  const frame = fixedFrame(style);
  const outer = frame ? Math.min(frame.width, canvas.width) : limit;
  const contentWidth = Math.max(1, outer - 2 * padX);

  const styleAt = runStylesByOffset(text, style, context.textRuns);
  const widths = new Map<string, number>();
  const advanceOf = (character: string, offset: number): number => {
    const charStyle = styleAt(offset);
    const key = `${canvasFont(charStyle)}\u0000${character}`;
    let width = widths.get(key);
    if (width === undefined) {
      width = measure(character, charStyle) * scaleX;
      widths.set(key, width);
    }
    return Math.max(0, width + numberOf(charStyle, 'letterSpacing', 0));
  };

  const breakSet = new Set(
    normalizeCaptionLayout(style.captionLayout).avoidOrphans ? orphanAwareBreaks(text, advanceOf, contentWidth, layout.breakOffsets) : layout.breakOffsets,
  );
  const baseHeight = numberOf(style, 'fontSize', 48) * numberOf(style, 'lineHeight', 1.18) * scaleY;
  const breakOffsets: number[] = [];
  let lines = 1;
  let widest = 0;
  let totalHeight = 0;
  let lineWidth = 0;
  let lineHeight = baseHeight;
  let lineEmpty = true;
  const endLine = (): void => {
    widest = Math.max(widest, lineWidth);
    totalHeight += lineHeight;
    lines += 1;
    lineWidth = 0;
    lineHeight = baseHeight;
    lineEmpty = true;
  };

  let offset = 0;
  for (const character of text) {
    if (character === '\n') {
      endLine();
      offset += 1;
      continue;
    }
    const advance = advanceOf(character, offset);
    if (!lineEmpty && (breakSet.has(offset) || lineWidth + advance > contentWidth + SLACK)) {
      breakOffsets.push(offset);
      endLine();
    }
    const charStyle = styleAt(offset);
    const height = (numberOf(charStyle, 'fontSize', 48) * numberOf(charStyle, 'lineHeight', 1.18) + Math.abs(numberOf(charStyle, 'baselineOffset', 0))) * scaleY;
    lineHeight = Math.max(lineHeight, height);
    lineWidth += advance;
    lineEmpty = false;
    offset += character.length;
  }
  widest = Math.max(widest, lineWidth);
  totalHeight += lineHeight;

  const textHeight = totalHeight;
  const textWidth = Math.min(contentWidth, widest) + Math.abs(slant) * textHeight;
  const width = frame ? frame.width : Math.min(limit, Math.max(24, textWidth + 2 * padX));
  const height = frame?.fit === 'manual' ? frame.height : Math.max(24, textHeight + 2 * padY);
  return {
    width,
    height,
    contentWidth: textWidth,
    contentHeight: textHeight,
    lines,
    breakOffsets,
    xPercent: anchoredCentrePercent(layout.xPercent, anchorOf(style), width, canvas.width),
    yPercent: layout.yPercent,
  };
}

/** The box of a styled text: its size, lines, break offsets and centre. Cached for the page's own measuring. */
export function measureTextBox(input: StyleInput, context: MeasureContext): TextBoxLayout {
  const style = styleFields(input);
  if (context.measureText) return measureUncached(style, context, context.measureText);
  watchFontLoads();
  const cacheable = !fontsLoading();
  const key = cacheable ? JSON.stringify([style, context.canvas ?? null, context.text, context.textRuns ?? null]) : '';
  const cached = cacheable ? boxCache.get(key) : undefined;
  if (cached) return cached;
  const result = measureUncached(style, context, measureChars);
  if (cacheable) {
    if (boxCache.size >= CACHE_LIMIT) boxCache.delete(boxCache.keys().next().value as string);
    boxCache.set(key, result);
  }
  return result;
}

/** The style's callout switched on, with a frame of the given fit sized to the measured box. */
export function fitCalloutFrame(style: StyleInput, fit: TextCalloutFrame['fit'], context: MeasureContext): TextCallout {
  const box = measureTextBox(style, context);
  return fitFrame(style, fit, box);
}
