// Caption layout: keeps a caption inside the safe area of its canvas, narrows and moves the text
// block when it would cross the edge, and picks where a long caption breaks into two lines by a
// cost over character width units. Positions are percentages of the canvas.
import { normalizeCaptionLayout } from '../../../project/ui/model/text/callout.ts';
import { isRecord } from '../../../project/ui/model/records.ts';

export interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

export type SafeAreaProfile = 'vertical_social' | 'square' | 'landscape' | 'off';

export interface SafeArea {
  readonly profile: SafeAreaProfile;
  readonly topPercent: number;
  readonly rightPercent: number;
  readonly bottomPercent: number;
  readonly leftPercent: number;
}

export interface CaptionLayoutResult {
  readonly breakOffsets: readonly number[];
  /** Character width units that fit on one line; Infinity when layout is off. */
  readonly capacityUnitsPerLine: number;
  readonly estimatedLineCount: number;
  readonly overflow: boolean;
  readonly safeArea: SafeArea;
  readonly wasPositionAdjusted: boolean;
  readonly wasWidthAdjusted: boolean;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly widthPercent: number;
}

/** The style fields layout reads, as a record. */
export type LayoutStyle = { readonly [key: string]: unknown };
/** What layout accepts as a style: any text style record (normalised or as stored). */
export type StyleInput = object;

/** A style value read as a record of fields. */
export function styleFields(style: StyleInput): LayoutStyle {
  return style as LayoutStyle;
}

export type Anchor = 'left' | 'center' | 'right';

const SAFE_AREAS: { readonly [P in SafeAreaProfile]: readonly [number, number, number, number, string] } = {
  vertical_social: [8, 18, 22, 8, '直式社群'],
  square: [8, 8, 14, 8, '方形'],
  landscape: [5, 5, 8, 5, '橫式'],
  off: [0, 0, 0, 0, '關閉'],
};

export const BREAK_PUNCTUATION = '，。！？；：、,.!?;:';

/** A finite number from the record, else the fallback. */
export function numberOf(record: unknown, key: string, fallback: number): number {
  const value = isRecord(record) ? record[key] : undefined;
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** Canvas size with a width or height that is not positive replaced by 1920 × 1080's. */
export function canvasOf(size: Partial<CanvasSize> | undefined): CanvasSize {
  const width = size?.width;
  const height = size?.height;
  return {
    width: typeof width === 'number' && width > 0 ? width : 1920,
    height: typeof height === 'number' && height > 0 ? height : 1080,
  };
}

function safeArea(profile: SafeAreaProfile): SafeArea {
  const [topPercent, rightPercent, bottomPercent, leftPercent] = SAFE_AREAS[profile];
  return { profile, topPercent, rightPercent, bottomPercent, leftPercent };
}

/** The safe area of a canvas by its shape; mode "off" switches it off. */
export function captionSafeArea(canvasSize: Partial<CanvasSize> | undefined, mode: unknown): SafeArea {
  if (mode === 'off') return safeArea('off');
  const { width, height } = canvasOf(canvasSize);
  const ratio = width / height;
  return safeArea(ratio < 0.8 ? 'vertical_social' : ratio <= 1.2 ? 'square' : 'landscape');
}

export function safeAreaLabel(profile: unknown): string {
  return typeof profile === 'string' && profile in SAFE_AREAS ? SAFE_AREAS[profile as SafeAreaProfile][4] : SAFE_AREAS.off[4];
}

/** The anchor of a style: left, right or center (anything else). */
export function anchorOf(style: StyleInput): Anchor {
  const { anchorX } = styleFields(style);
  return anchorX === 'left' || anchorX === 'right' ? anchorX : 'center';
}

export function anchorFactor(anchor: unknown): number {
  return anchor === 'left' ? 0 : anchor === 'right' ? 1 : 0.5;
}

function isCjk(code: number): boolean {
  return (code >= 0x2e80 && code <= 0x9fff) || (code >= 0xac00 && code <= 0xd7af) || (code >= 0xf900 && code <= 0xfaff);
}

const PICTOGRAPHIC = /\p{Extended_Pictographic}/u;
const WHITE = /\s/u;

/** Width units of one code point: how wide it sets compared with a CJK character. */
export function characterUnits(character: string): number {
  if (character === '\n' || character === '\r') return 0;
  if (WHITE.test(character)) return 0.35;
  const code = character.codePointAt(0) ?? 0;
  if (isCjk(code) || PICTOGRAPHIC.test(character)) return 1;
  if (BREAK_PUNCTUATION.includes(character)) return 0.5;
  if ((code >= 0x41 && code <= 0x5a) || '@#%&'.includes(character)) return 0.68;
  return 0.56;
}

export function captionUnits(text: string): number {
  let units = 0;
  for (const character of text) units += characterUnits(character);
  return units;
}

/** Lines of a text split at "\n" (a "\r\n" counts once), at least 1. */
export function lineCount(text: string): number {
  return text.split('\n').length;
}

/** The best single break of a caption that is too long for one line, by balance and punctuation. */
export function chooseCaptionBreak(text: string, capacity: number, maxLines: number): { readonly breakOffsets: readonly number[]; readonly overflow: boolean } {
  const all = captionUnits(text);
  if (maxLines <= 1 || all <= capacity) return { breakOffsets: [], overflow: all > capacity };
  const characters = Array.from(text);
  let best: { offset: number; cost: number; first: number } | undefined;
  let first = 0;
  let offset = 0;
  for (let index = 0; index < characters.length - 1; index += 1) {
    const character = characters[index];
    first += characterUnits(character);
    offset += character.length;
    const bonus = WHITE.test(character) ? 4 : BREAK_PUNCTUATION.includes(character) ? 6 : 0;
    const second = all - first;
    const cost = Math.abs(first - all / 2) + (Math.max(0, first - capacity) + Math.max(0, second - capacity)) * 12 - bonus;
    if (!best || cost < best.cost) best = { offset, cost, first };
  }
  if (!best) return { breakOffsets: [], overflow: all > capacity };
  return { breakOffsets: [best.offset], overflow: best.first > capacity || all - best.first > capacity };
}

const round3 = (value: number): number => Math.round(value * 1000) / 1000;
const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

function record(value: unknown): LayoutStyle {
  return isRecord(value) ? value : {};
}

/** The widest enabled stroke of a style, 0 when it has none. */
export function widestStroke(style: StyleInput): number {
  const { strokes: stored } = styleFields(style);
  const strokes = Array.isArray(stored) ? stored : [];
  let widest = 0;
  for (const stroke of strokes) if (isRecord(stroke) && stroke.enabled !== false) widest = Math.max(widest, numberOf(stroke, 'width', 0));
  return widest;
}

/** Where a caption sits on the canvas, how wide it may be, and where it breaks. */
export function layoutCaption({
  canvasSize,
  style: input,
  text,
}: {
  readonly canvasSize?: Partial<CanvasSize>;
  readonly style: StyleInput;
  readonly text: string;
}): CaptionLayoutResult {
  const style = styleFields(input);
  const layout = normalizeCaptionLayout(style.captionLayout);
  const area = captionSafeArea(canvasSize, layout.enabled ? layout.safeAreaMode : 'off');
  const styleX = numberOf(style, 'xPercent', 50);
  const styleY = numberOf(style, 'yPercent', 82);
  const styleWidth = numberOf(style, 'widthPercent', 82);
  if (!layout.enabled) {
    return {
      breakOffsets: [],
      capacityUnitsPerLine: Number.POSITIVE_INFINITY,
      estimatedLineCount: lineCount(text),
      overflow: false,
      safeArea: area,
      wasPositionAdjusted: false,
      wasWidthAdjusted: false,
      xPercent: styleX,
      yPercent: styleY,
      widthPercent: styleWidth,
    };
  }
  const { topPercent: top, rightPercent: right, bottomPercent: bottom, leftPercent: left } = area;
  const available = Math.max(20, 100 - left - right);
  const width = Math.min(styleWidth, available);
  const shift = (0.5 - anchorFactor(anchorOf(style))) * width;
  const x = clamp(styleX + shift, left + width / 2, 100 - right - width / 2) - shift;

  const canvasWidth = typeof canvasSize?.width === 'number' && canvasSize.width > 0 ? canvasSize.width : 1920;
  const canvasHeight = canvasOf(canvasSize).height;
  const fontSize = numberOf(style, 'fontSize', 32);
  const box = record(style.backgroundBox);
  const boxOn = box.enabled === true;
  const boxPad = boxOn ? 2 * (numberOf(box, 'paddingX', 0.55 * fontSize) + numberOf(box, 'borderWidth', 0)) : 0;
  const roomPx = Math.max(4 * fontSize, (canvasWidth * width) / 100 - boxPad - 2 * widestStroke(style));
  const perUnit = Math.max(1, fontSize * 0.94 + Math.max(0, numberOf(style, 'letterSpacing', 0)));
  const capacity = Math.max(4, Math.min(layout.preferredCharactersPerLine, Math.floor(roomPx / perUnit)));

  let breakOffsets: readonly number[] = [];
  let overflow: boolean;
  if (layout.wrapMode === 'manual' || text.includes('\n')) {
    const lines = text.split('\n');
    overflow = lines.length > layout.maxLines || lines.some((line) => captionUnits(line) > capacity);
  } else {
    ({ breakOffsets, overflow } = chooseCaptionBreak(text, capacity, layout.maxLines));
  }

  const lines = Math.max(1, lineCount(text) + breakOffsets.length);
  const lineHeight = clamp(numberOf(style, 'lineHeight', 1.18), 0.8, 2.4);
  const boxPadY = boxOn ? 2 * (numberOf(box, 'paddingY', 0.28 * fontSize) + numberOf(box, 'borderWidth', 0)) : 0;
  const halfBlock = ((Math.min(lines, layout.maxLines) * fontSize * lineHeight + boxPadY) / canvasHeight) * 50;
  const low = top + halfBlock;
  const high = 100 - bottom - halfBlock;
  const y = low <= high ? clamp(styleY, low, high) : clamp(styleY, top, 100 - bottom);

  return {
    breakOffsets,
    capacityUnitsPerLine: capacity,
    estimatedLineCount: lines,
    overflow,
    safeArea: area,
    wasPositionAdjusted: Math.abs(x - styleX) >= 0.001 || Math.abs(y - styleY) >= 0.001,
    wasWidthAdjusted: width !== styleWidth,
    xPercent: round3(x),
    yPercent: round3(y),
    widthPercent: round3(width),
  };
}
