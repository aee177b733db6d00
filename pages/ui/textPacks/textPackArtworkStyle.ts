// The style values of a pack's live artwork: its sample text in the pack's own font, colours,
// stroke, shadows, glow and extrusion side, scaled down for a card or the apply dialog, with the
// loop's and the enter animation's variables and, for gradients and curved text, one colour and
// place per character. The shadow copies, curve and extrusion come from the paint code the
// renderer uses, so the artwork and the drawn title agree.
import { normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import type { TextGraphicLayer } from '../textCards/graphicLayers.ts';
import { curvePlacement, normalizeAdvancedText, obliqueExtrusionShadow, tiltTransform } from '../textPaint/advancedText.ts';
import { cssColor } from '../textPaint/paint.ts';
import { allShadowCopies } from '../textPaint/shadows.ts';
import type { TextPack } from './textPack.ts';

export type ArtworkVariant = 'card' | 'dialog';
/** Inline style properties as React names them; custom properties keep their "--" names. */
export type ArtworkCss = Readonly<Record<string, string | number>>;

export interface ArtworkCharacter {
  readonly text: string;
  readonly color?: string;
  readonly transform?: string;
}

export interface TextPackArtworkStyle {
  readonly host: ArtworkCss;
  readonly loopClassName: string;
  readonly loop: ArtworkCss;
  readonly layout: ArtworkCss;
  /** Only when the style's background box is on. */
  readonly box?: ArtworkCss;
  readonly text: ArtworkCss;
  /** The sample text one element a character, when a gradient or a curve needs it. */
  readonly characters?: readonly ArtworkCharacter[];
}

const SCALE: Record<ArtworkVariant, number> = { card: 0.18, dialog: 0.34 };
const SIX_HEX = /^#[0-9a-f]{6}$/i;

const px = (value: number): string => `${Math.round(value * 100) / 100}px`;
const clamp = (value: number, low: number, high: number): number => Math.min(high, Math.max(low, value));
const finite = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** A colour at an opacity: #RRGGBB gains two hex digits of alpha, every other colour stays itself. */
export function artworkColor(color: string, opacity: number): string {
  const safe = cssColor(color, 'transparent');
  if (!SIX_HEX.test(safe)) return safe;
  const alpha = Math.round(clamp(finite(opacity, 1), 0, 1) * 255);
  return `${safe}${alpha.toString(16).padStart(2, '0')}`;
}

/** The colour of character k of n along the gradient colours, mixed channel by channel. */
export function gradientCharacterColor(colors: readonly string[], k: number, n: number): string | undefined {
  if (colors.length === 0) return undefined;
  if (colors.length === 1 || n <= 1) return colors[0];
  const p = (clamp(k, 0, n - 1) / (n - 1)) * (colors.length - 1);
  const low = Math.floor(p);
  const a = colors[low]!;
  const b = colors[Math.min(colors.length - 1, low + 1)]!;
  if (!SIX_HEX.test(a) || !SIX_HEX.test(b)) return a;
  const t = p - low;
  let mixed = '#';
  for (const at of [1, 3, 5]) {
    const from = parseInt(a.slice(at, at + 2), 16);
    const to = parseInt(b.slice(at, at + 2), 16);
    mixed += Math.round(from + (to - from) * t)
      .toString(16)
      .padStart(2, '0');
  }
  return mixed;
}

function gradientColors(style: TextStyle): readonly string[] | undefined {
  return style.gradient?.enabled && style.gradient.colors.length >= 2 ? style.gradient.colors : undefined;
}

/** The first stroke that is on with a width and opacity above 0, as a text stroke of at most `most` px. */
function strokeCss(style: TextStyle, scale: number, most: number): ArtworkCss {
  const stroke = style.strokes.find((candidate) => candidate.enabled && candidate.width > 0 && candidate.opacity > 0);
  if (!stroke) return {};
  return { WebkitTextStroke: `${px(Math.min(most, stroke.width * scale))} ${artworkColor(stroke.color, stroke.opacity)}`, paintOrder: 'stroke fill' };
}

function fontCss(style: TextStyle): ArtworkCss {
  return { fontFamily: style.fontFamily, fontStyle: style.fontStyle, fontWeight: style.fontWeight };
}

export function textPackArtworkStyle(pack: Pick<TextPack, 'payload' | 'preview'>, variant: ArtworkVariant = 'card'): TextPackArtworkStyle {
  const style = normalizeTextStyle(pack.payload.style);
  const s = SCALE[variant];
  const dialog = variant === 'dialog';
  const enter = pack.payload.enterAnimation as { readonly duration?: unknown } | null | undefined;
  const enterDuration = finite(enter?.duration, 0);
  const loopAnimation = pack.payload.loopAnimation ? normalizeLoopAnimation(pack.payload.loopAnimation) : undefined;
  const loop = loopAnimation?.enabled ? loopAnimation : undefined;
  const i = loop ? loop.intensity / 100 : 0;
  const advanced = normalizeAdvancedText(pack.payload.advancedText);
  const tilt = tiltTransform(pack.payload.advancedText);
  const gradient = gradientColors(style);

  const shadows = [
    ...allShadowCopies(style).map((copy) => `${px(copy.x * s)} ${px(copy.y * s)} ${px(Math.max(1, copy.blur * s))} ${artworkColor(copy.color, copy.opacity)}`),
    ...(style.glow.enabled ? [`0 0 ${px(Math.max(2, style.glow.blur * s))} ${artworkColor(style.glow.color, style.glow.opacity)}`] : []),
    ...[obliqueExtrusionShadow(pack.payload.advancedText, s)].filter(Boolean),
  ];
  const text: ArtworkCss = {
    color: cssColor(gradient?.[0] ?? style.color, '#ffffff'),
    ...fontCss(style),
    fontSize: `${Math.round(clamp(style.fontSize * s, dialog ? 24 : 13, dialog ? 48 : 28) * 10) / 10}px`,
    letterSpacing: px(style.letterSpacing * s),
    lineHeight: style.lineHeight || 1.08,
    opacity: style.opacity ?? 1,
    textAlign: style.align,
    ...strokeCss(style, s, dialog ? 4 : 2.5),
    ...(shadows.length > 0 ? { textShadow: shadows.join(', ') } : {}),
  };

  const box = style.backgroundBox;
  const boxCss: ArtworkCss | undefined = box.enabled
    ? {
        background: artworkColor(box.color, box.opacity),
        border: `${px(Math.min(dialog ? 4 : 2, finite(box.borderWidth, 0) * s))} solid ${cssColor(box.borderColor, 'transparent')}`,
        borderRadius: px(Math.min(dialog ? 20 : 10, box.borderRadius * s)),
        padding: `${px(Math.max(3, box.paddingY * s))} ${px(Math.max(5, box.paddingX * s))}`,
      }
    : undefined;

  const sample = Array.from(pack.preview.sampleText);
  const curved = Math.abs(advanced.curve) >= 0.01;
  const characters =
    curved || gradient
      ? sample.map((character, k): ArtworkCharacter => {
          const color = gradient ? gradientCharacterColor(gradient, k, sample.length) : undefined;
          const place = curvePlacement(k, sample.length, advanced.curve);
          const moved = curved && (place.translateYEm !== 0 || place.rotateDeg !== 0);
          return {
            text: character === ' ' ? '\u00a0' : character,
            ...(color ? { color: cssColor(color, '#ffffff') } : {}),
            ...(moved ? { transform: `translateY(${Math.round(place.translateYEm * 1000) / 1000}em) rotate(${Math.round(place.rotateDeg * 100) / 100}deg)` } : {}),
          };
        })
      : undefined;

  return {
    host: {
      '--text-preview-duration': `${clamp(enterDuration > 0 ? enterDuration : 0.65, 0.35, 1.5)}s`,
      '--text-pack-accent': pack.preview.accent,
      background: pack.preview.background,
    },
    loopClassName: loop ? `motion-preview-loop motion-preview-loop-${loop.type}` : 'motion-preview-loop',
    loop: {
      '--text-loop-duration': `${loop ? loop.duration : 1.6}s`,
      '--text-loop-scale': 1 + 0.055 * i,
      '--text-loop-shift': `${-10 * i}px`,
      '--text-loop-rotate': `${4 * i}deg`,
      '--text-loop-rotate-negative': `${-4 * i}deg`,
      '--text-loop-opacity': 1 - 0.32 * i,
    },
    layout: { ...(tilt ? { transform: tilt } : {}), ...(advanced.extrusionEnabled ? { transformStyle: 'preserve-3d' } : {}) },
    ...(boxCss ? { box: boxCss } : {}),
    text,
    ...(characters ? { characters } : {}),
  };
}

/** The style of one extra graphic layer of the artwork, placed by its own percentages. */
export function graphicLayerArtworkStyle(layerStyle: TextGraphicLayer['style'], variant: ArtworkVariant = 'card'): ArtworkCss {
  const style = normalizeTextStyle(layerStyle);
  const s = SCALE[variant];
  const gradient = style.gradient?.enabled && style.gradient.colors.length > 0 ? style.gradient.colors : undefined;
  return {
    color: cssColor(gradient?.[0] ?? style.color, '#ffffff'),
    ...fontCss(style),
    fontSize: px(Math.max(variant === 'dialog' ? 13 : 8, style.fontSize * s)),
    left: `${style.xPercent}%`,
    top: `${style.yPercent}%`,
    width: `${style.widthPercent}%`,
    opacity: style.opacity ?? 1,
    textAlign: style.align,
    transform: 'translate(-50%, -50%)',
    ...strokeCss(style, s, 2),
  };
}
