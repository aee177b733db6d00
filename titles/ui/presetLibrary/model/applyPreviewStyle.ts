// How the apply dialog previews a style in plain text styling: the font, a text stroke, text shadows
// standing in for shadows, glow and further strokes, and the background box.
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { allShadowCopies } from '../../../../pages/ui/textPaint/shadows.ts';

/** Inline style properties, named as React names them. */
export type PreviewStyle = Readonly<Record<string, string | number>>;

const HEX = /^#([0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/** A "#" colour of 3, 4, 6 or 8 digits as rgba() at the opacity (0..1, three decimals); any other colour as it is. */
export function colorWithOpacity(color: string, opacity: number): string {
  const match = HEX.exec(color.trim());
  if (!match) return color;
  const digits = match[1]!;
  const full = digits.length <= 4 ? [...digits.slice(0, 3)].map((digit) => digit + digit).join('') : digits.slice(0, 6);
  const [r, g, b] = [0, 2, 4].map((at) => parseInt(full.slice(at, at + 2), 16));
  const alpha = Math.min(1, Math.max(0, Number.isFinite(opacity) ? opacity : 1));
  return `rgba(${r}, ${g}, ${b}, ${alpha.toFixed(3)})`;
}

const shadow = (x: number, y: number, blur: number, color: string): string => `${x}px ${y}px ${blur}px ${color}`;

/** The preview text style of a style (normalised first). */
export function applyPreviewStyle(input: unknown): PreviewStyle {
  const style: TextStyle = normalizeTextStyle(input);
  const out: Record<string, string | number> = {
    fontFamily: style.fontFamily,
    fontWeight: style.fontWeight,
    fontStyle: style.fontStyle,
    color: style.color,
    textAlign: style.align,
    fontSize: `${Math.max(14, Math.round(style.fontSize * 0.55))}px`,
    letterSpacing: `${style.letterSpacing}px`,
    lineHeight: style.lineHeight,
  };
  const strokes = style.strokes.filter((stroke) => stroke.enabled && stroke.width > 0);
  const [first, ...further] = strokes;
  if (first) out.WebkitTextStroke = `${Math.min(8, first.width)}px ${colorWithOpacity(first.color, first.opacity)}`;
  const shadows = allShadowCopies(style).map((layer) => shadow(layer.x, layer.y, Math.max(0, layer.blur), colorWithOpacity(layer.color, layer.opacity)));
  if (style.glow.enabled) {
    const copies = Math.max(1, Math.ceil(Math.min(3, Math.max(0, style.glow.intensity))));
    const glow = shadow(0, 0, style.glow.blur, colorWithOpacity(style.glow.color, style.glow.opacity));
    for (let index = 0; index < copies; index += 1) shadows.push(glow);
  }
  for (const stroke of further) {
    const ring = shadow(0, 0, stroke.width, colorWithOpacity(stroke.color, stroke.opacity));
    shadows.push(ring, ring);
  }
  if (shadows.length > 0) out.textShadow = shadows.join(', ');
  const box = style.backgroundBox;
  if (box.enabled) {
    out.padding = `${box.paddingY}px ${box.paddingX}px`;
    out.borderRadius = `${box.borderRadius}px`;
    out.background = colorWithOpacity(box.color, box.opacity);
  }
  return out;
}
