// The estimated box of a text on the canvas, in design pixels, from its glyph count and style, without
// measuring: the monitor's transform box and the object library's sticker placement both use it.
import type { Box, CanvasSize } from './canvas.ts';
import type { ClipTransform } from './clipTransform.ts';
import { finiteOr } from './records.ts';

const DEFAULT_FONT_SIZE = 200;
const DEFAULT_LINE_HEIGHT = 1.18;
/** Width of a glyph outside the CJK and full-width ranges, in font sizes. */
const NARROW_GLYPH = 0.55;

/** What the text box estimate reads of a style. */
export interface TextBoxStyle {
  readonly fontSize?: number;
  readonly lineHeight?: number;
  readonly letterSpacing?: number;
  readonly xPercent?: number;
  readonly yPercent?: number;
}

function isWideGlyph(code: number): boolean {
  return (code >= 0x3000 && code <= 0x9fff) || (code >= 0xff00 && code <= 0xffef);
}

const positive = (value: number | undefined, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback);

/**
 * The box of a centre-anchored text: each line as wide as its glyphs (CJK and full-width glyphs one
 * font size, others 0.55) plus the letter spacing between them; as tall as the lines at the line
 * height; centred on the text position plus the transform offset and scaled by the transform.
 */
export function estimateTextBox(text: string, style: TextBoxStyle, transform: ClipTransform, canvas: CanvasSize): Box {
  const fontSize = positive(style.fontSize, DEFAULT_FONT_SIZE);
  const lineHeight = positive(style.lineHeight, DEFAULT_LINE_HEIGHT);
  const spacing = finiteOr(style.letterSpacing, 0);
  const lines = text.split('\n');
  let widest = 0;
  for (const line of lines) {
    const glyphs = [...line];
    const glyphWidth = glyphs.reduce((sum, glyph) => sum + (isWideGlyph(glyph.codePointAt(0) ?? 0) ? fontSize : NARROW_GLYPH * fontSize), 0);
    widest = Math.max(widest, glyphWidth + Math.max(0, glyphs.length - 1) * spacing);
  }
  const scale = finiteOr(transform.scale, 1);
  const width = widest * scale;
  const height = lines.length * fontSize * lineHeight * scale;
  const cx = (finiteOr(style.xPercent, 50) / 100 + finiteOr(transform.xPercent, 0) / 100) * canvas.width;
  const cy = (finiteOr(style.yPercent, 82) / 100 + finiteOr(transform.yPercent, 0) / 100) * canvas.height;
  return { x: cx - width / 2, y: cy - height / 2, width, height, rotation: finiteOr(transform.rotation, 0) };
}
