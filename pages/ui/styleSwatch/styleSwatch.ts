// What a style swatch draws: a text style (and its advanced text) on a small card, the sample text
// centred on a virtual canvas sized from an estimate of the line and everything drawn around it
// (strokes, shadows, glow, extrusion, the background box), so that the whole look fits the card. The
// card is drawn by the text card renderer, as the monitor and exported cards draw titles.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { keyframedTransformAt, textStyleAt } from '../clipState/index.ts';
import { textOverlayElement } from '../textCards/textCardRenderer.ts';
import type { CanvasSize } from '../textLayout/index.ts';
import { normalizeAdvancedText, type AdvancedText } from '../textPaint/advancedText.ts';
import { toMarkup } from '../textPaint/markup.ts';

/** The card's size when the caller gives none. */
export const SWATCH_DEFAULT_SIZE = { width: 112, height: 62 } as const;

/** What a swatch shows for a sample text that is empty or only blanks. */
export const SWATCH_FALLBACK_TEXT = '今天出發';

/** The font size the estimate uses for a style whose size is zero. */
const ZERO_SIZE_STAND_IN = 100;
const SMALLEST_SIZE = 8;
const ASCII_WIDTH = 0.7;
const WIDE_WIDTH = 1.05;
const LINE_HEIGHTS = 2.1;
const SIDE_ROOM = 0.5;

/** The swatch clip is drawn at this frame of a one-second clip at 30 fps. */
export const SWATCH_FRAME = 5;
const SWATCH_FPS = 30;
const SWATCH_CLIP_ID = 'text-style-swatch';

/** The sample text with runs of blanks made one space and trimmed, or the stand-in when nothing is left. */
export function swatchText(sampleText: string | undefined): string {
  const text = (sampleText ?? '').replace(/\s+/gu, ' ').trim();
  return text === '' ? SWATCH_FALLBACK_TEXT : text;
}

/** The size the estimate and the drawing use: the style's font size, 100 for a size of zero, at least 8. */
export function swatchFontSize(style: unknown): number {
  const stored = isRecord(style) ? style.fontSize : undefined;
  if (stored === 0 || stored === '0') return ZERO_SIZE_STAND_IN;
  return Math.max(SMALLEST_SIZE, normalizeTextStyle(style).fontSize);
}

/** The line's width as estimated: printable ASCII 0.7 of the size, any other character 1.05, plus the letter spacing between characters. */
export function estimatedTextWidth(text: string, size: number, letterSpacing: number): number {
  const characters = Array.from(text);
  const glyphs = characters.reduce((sum, character) => {
    const code = character.codePointAt(0) ?? 0;
    return sum + size * (code >= 0x20 && code <= 0x7e ? ASCII_WIDTH : WIDE_WIDTH);
  }, 0);
  return glyphs + Math.max(0, characters.length - 1) * Math.max(0, letterSpacing);
}

/**
 * The room drawn around the glyphs: the widest enabled stroke (all of an outside stroke, half of any
 * other) plus the largest reach of an enabled shadow (blur × 2 + its larger offset), of the glow
 * (blur × 2) and of the 3D extrusion (its depth).
 */
export function swatchMargin(style: TextStyle, advancedText: AdvancedText): number {
  const stroke = Math.max(0, ...style.strokes.filter((entry) => entry.enabled).map((entry) => (entry.position === 'outside' ? entry.width : entry.width / 2)));
  const shadows = [...(style.shadows ?? []), style.shadow].filter((shadow) => shadow.enabled);
  const reaches = shadows.map((shadow) => shadow.blur * 2 + Math.max(Math.abs(shadow.x), Math.abs(shadow.y)));
  if (style.glow.enabled) reaches.push(style.glow.blur * 2);
  if (advancedText.extrusionEnabled) reaches.push(advancedText.extrusionDepth);
  return stroke + Math.max(0, ...reaches);
}

export interface StyleSwatchLayout {
  /** The text drawn. */
  readonly text: string;
  /** The font size the text is drawn at on the canvas. */
  readonly fontSize: number;
  /** The virtual canvas the text is centred on, of the card's shape. */
  readonly canvas: CanvasSize;
  /** How much the canvas is scaled to fill the card. */
  readonly scale: number;
  /** The clip made for the swatch, carrying the style centred on the canvas. */
  readonly clip: Clip;
}

/** Where and how large a swatch draws its style on a card of `width` × `height`. */
export function styleSwatchLayout(style: unknown, advancedText: unknown, sampleText: string | undefined, width: number, height: number): StyleSwatchLayout {
  const cardWidth = Math.max(1, width);
  const cardHeight = Math.max(1, height);
  const normal = normalizeTextStyle(style);
  const advanced = normalizeAdvancedText(advancedText);
  const text = swatchText(sampleText);
  const size = swatchFontSize(style);
  const margin = swatchMargin(normal, advanced);
  const box = normal.backgroundBox.enabled ? normal.backgroundBox : { paddingX: 0, paddingY: 0 };
  const textWidth = estimatedTextWidth(text, size, normal.letterSpacing);
  const canvasHeight = Math.max(
    LINE_HEIGHTS * size + 2 * (margin + box.paddingY),
    ((textWidth + 2 * (margin + box.paddingX) + SIDE_ROOM * size) * cardHeight) / cardWidth,
  );
  const canvas = { width: (canvasHeight * cardWidth) / cardHeight, height: canvasHeight };
  const clip: Clip = {
    id: SWATCH_CLIP_ID,
    assetId: SWATCH_CLIP_ID,
    trackId: 'v1',
    source: 'user',
    label: text,
    text,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: SWATCH_FPS,
    textStyle: { ...normal, fontSize: size, xPercent: 50, yPercent: 46, widthPercent: 100, align: 'center' },
    ...(advancedText !== undefined ? { advancedText } : {}),
  };
  return { text, fontSize: size, canvas, scale: Math.min(cardWidth / canvas.width, cardHeight / canvas.height), clip };
}

/** The swatch's markup: its clip drawn by the text card renderer at the swatch frame, with no project assets. */
export function styleSwatchMarkup(layout: StyleSwatchLayout): string {
  return toMarkup(
    textOverlayElement({
      canvasSize: layout.canvas,
      clip: layout.clip,
      fps: SWATCH_FPS,
      playheadFrame: SWATCH_FRAME,
      previewScale: layout.scale,
      style: textStyleAt(layout.clip, SWATCH_FRAME),
      text: layout.text,
      transform: keyframedTransformAt(layout.clip, SWATCH_FRAME),
      projectAssets: [],
    }),
  );
}
