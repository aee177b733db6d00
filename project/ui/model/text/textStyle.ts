// The text style record: how one text is drawn. Every writer passes a style through
// `normalizeTextStyle`, which keeps only the keys named here, in a fixed order, with defaults for
// everything missing or wrong.
import { normalizeCaptionLayout, normalizeTextCallout, normalizeTextDecorations, type TextCallout, type TextCaptionLayout, type TextDecoration } from './callout.ts';
import { choice, compact, flag, lenient, strict, text } from './coerce.ts';
import { asRecord, hasKey, isRecord, type JsonRecord } from '../records.ts';
import { normalizeMediaFill, type TextMediaFill } from './mediaFill.ts';
import {
  gradientStops,
  normalizeTextBevel,
  normalizeTextGlyphShape,
  normalizeTextGoldDust,
  normalizeTextGradient,
  normalizeTextInnerShadow,
  normalizeTextLighting,
  normalizeTextTexture,
  sanitizePaintOrder,
  type TextBevel,
  type TextGlyphShape,
  type TextGoldDust,
  type TextGradient,
  type TextInnerShadow,
  type TextLighting,
  type TextTexture,
} from './paintLayers.ts';

export const FONT_WEIGHTS = ['400', '600', '700', '800', '900'] as const;
export type FontWeight = (typeof FONT_WEIGHTS)[number];
export type TextAlign = 'left' | 'center' | 'right';

export interface TextStroke {
  readonly id: string;
  readonly enabled: boolean;
  readonly color: string;
  readonly width: number;
  readonly opacity: number;
  readonly order: number;
  readonly position?: 'inside' | 'outside';
  readonly offsetX?: number;
  readonly offsetY?: number;
  readonly scale?: number;
  readonly gradient?: TextGradient;
  readonly texture?: TextTexture;
  readonly followFill?: true;
  readonly hollow?: true;
}

export interface TextGlow {
  readonly enabled: boolean;
  readonly color: string;
  readonly colors?: readonly string[];
  readonly stops?: readonly number[];
  readonly colorEnd?: string;
  readonly intensity: number;
  readonly blur: number;
  readonly opacity: number;
}

export interface TextShadowBase {
  readonly enabled: boolean;
  readonly color: string;
  readonly blur: number;
  readonly opacity: number;
  readonly x: number;
  readonly y: number;
  readonly intensity?: number;
}

export interface TextShadow extends TextShadowBase {
  readonly id: string;
  readonly order: number;
}

export interface TextBackgroundBox {
  readonly enabled: boolean;
  readonly color: string;
  readonly opacity: number;
  readonly borderRadius: number;
  readonly paddingX: number;
  readonly paddingY: number;
  readonly widthMode: 'auto' | 'full' | 'custom';
  readonly widthPercent?: number;
  readonly heightMode: 'auto' | 'custom';
  readonly heightPx?: number;
  readonly offsetX: number;
  readonly offsetY: number;
  readonly borderColor: string;
  readonly borderWidth: number;
}

export interface TextStyle {
  readonly fontFamily: string;
  readonly fontSize: number;
  readonly fontWeight: FontWeight;
  readonly fontStyle: 'normal' | 'italic';
  readonly color: string;
  readonly backgroundColor: string;
  readonly align: TextAlign;
  readonly anchorX?: TextAlign;
  readonly letterSpacing: number;
  readonly lineHeight: number;
  readonly baselineOffset?: number;
  readonly opacity: number;
  readonly strokes: readonly TextStroke[];
  readonly glow: TextGlow;
  readonly shadows?: readonly TextShadow[];
  readonly shadow: TextShadowBase;
  readonly backgroundBox: TextBackgroundBox;
  readonly callout: TextCallout;
  readonly decorations?: readonly TextDecoration[];
  readonly hiddenEffects?: readonly string[];
  readonly gradient?: TextGradient;
  readonly mediaFill?: TextMediaFill;
  readonly bevel?: TextBevel;
  readonly innerShadow?: TextInnerShadow;
  readonly lighting?: TextLighting;
  readonly goldDust?: TextGoldDust;
  readonly texture?: TextTexture;
  readonly glyphShape?: TextGlyphShape;
  readonly paintOrder?: readonly string[];
  readonly captionLayout: TextCaptionLayout;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly widthPercent: number;
}

const MAX_LAYERS = 8;
const ALIGNS = ['left', 'center', 'right'] as const;

/** The value of the first key that holds something (neither missing nor null). */
function aliased(stored: JsonRecord, preferred: string, fallbackKey: string): unknown {
  const value = stored[preferred];
  return value === undefined || value === null ? stored[fallbackKey] : value;
}

function fontWeight(value: unknown): FontWeight {
  const textValue = typeof value === 'number' ? String(value) : value;
  return choice(textValue, FONT_WEIGHTS, '800');
}

function normalizeStroke(input: unknown, index: number): TextStroke {
  const stored = asRecord(input);
  const offsetX = strict(stored.offsetX, -200, 200, 0);
  const offsetY = strict(stored.offsetY, -200, 200, 0);
  const scale = strict(stored.scale, 0.5, 2, 1);
  return compact<TextStroke>({
    id: text(stored.id, `stroke_${index + 1}`),
    enabled: flag(stored.enabled, true),
    color: text(stored.color, '#000000'),
    width: lenient(stored.width, 0, 300, 2),
    opacity: lenient(stored.opacity, 0, 1, 1),
    order: Math.round(lenient(stored.order, -100, 100, index)),
    position: stored.position === 'inside' || stored.position === 'outside' ? stored.position : undefined,
    offsetX: offsetX === 0 ? undefined : offsetX,
    offsetY: offsetY === 0 ? undefined : offsetY,
    scale: scale === 1 ? undefined : scale,
    gradient: normalizeTextGradient(stored.gradient, 'stroke'),
    texture: isRecord(stored.texture) ? normalizeTextTexture(stored.texture) : undefined,
    followFill: stored.followFill === true ? true : undefined,
    hollow: stored.hollow === true ? true : undefined,
  });
}

const GLOW_HEX = /^#[0-9a-fA-F]{6}$/;

function normalizeGlow(input: unknown): TextGlow {
  const stored = asRecord(input);
  const inputColors = Array.isArray(stored.colors) ? stored.colors : [];
  const gradientValid = inputColors.length >= 2 && inputColors.every((color) => typeof color === 'string' && GLOW_HEX.test(color.trim()));
  let color = text(stored.color, '#ffffff');
  let colors: string[] | undefined;
  let stops: number[] | undefined;
  let colorEnd: string | undefined;
  if (gradientValid) {
    colors = inputColors.slice(0, MAX_LAYERS).map((entry) => (entry as string).trim().toUpperCase());
    if (inputColors.length <= MAX_LAYERS) stops = gradientStops(stored.stops, colors.length);
    color = colorAtLowestStop(colors, stops);
  } else {
    const end = typeof stored.colorEnd === 'string' ? stored.colorEnd.trim() : '';
    if (end !== '') colorEnd = end;
  }
  return compact<TextGlow>({
    enabled: flag(stored.enabled, false),
    color,
    colors,
    stops,
    colorEnd,
    intensity: lenient(stored.intensity, 0, 10, 1),
    blur: lenient(stored.blur, 0, 1000, 8),
    opacity: lenient(stored.opacity, 0, 1, 0.55),
  });
}

/** The colour sitting at the lowest stop (colours spread evenly when there are no stops). */
function colorAtLowestStop(colors: readonly string[], stops: readonly number[] | undefined): string {
  const placed = colors.map((color, index) => ({
    color,
    index,
    at: stops ? stops[index] : colors.length === 1 ? 0 : (index * 100) / (colors.length - 1),
  }));
  placed.sort((a, b) => a.at - b.at || a.index - b.index);
  return placed[0].color;
}

function normalizeShadowBase(stored: JsonRecord): TextShadowBase {
  const intensity = strict(stored.intensity, 0, 5, 1);
  return compact<TextShadowBase>({
    enabled: flag(stored.enabled, true),
    color: text(stored.color, '#000000'),
    blur: lenient(stored.blur, 0, 80, 6),
    opacity: lenient(stored.opacity, 0, 1, 0.45),
    x: lenient(aliased(stored, 'offsetX', 'x'), -100, 100, 0),
    y: lenient(aliased(stored, 'offsetY', 'y'), -100, 100, 3),
    intensity: intensity === 1 ? undefined : intensity,
  });
}

function normalizeShadow(input: unknown, index: number): TextShadow {
  const stored = asRecord(input);
  return compact<TextShadow>({
    id: text(stored.id, `shadow_${index + 1}`),
    ...normalizeShadowBase(stored),
    order: Math.round(lenient(stored.order, -100, 100, index)),
  });
}

function normalizeBackgroundBox(input: unknown): TextBackgroundBox {
  const stored = asRecord(input);
  const widthMode = stored.widthMode === 'full' ? 'full' : stored.widthMode === 'custom' || stored.widthMode === 'percent' ? 'custom' : 'auto';
  return compact<TextBackgroundBox>({
    enabled: flag(stored.enabled, true),
    color: text(stored.color, '#000000'),
    opacity: lenient(stored.opacity, 0, 1, 0.62),
    borderRadius: lenient(stored.borderRadius, 0, Number.POSITIVE_INFINITY, 10),
    paddingX: lenient(stored.paddingX, 0, 120, 14),
    paddingY: lenient(stored.paddingY, 0, 120, 8),
    widthMode,
    widthPercent: hasKey(stored, 'widthPercent') ? lenient(stored.widthPercent, 10, 100, 82) : undefined,
    heightMode: stored.heightMode === 'custom' || stored.heightMode === 'fixed' ? 'custom' : 'auto',
    heightPx: hasKey(stored, 'heightPx') ? lenient(stored.heightPx, 24, 2000, 48) : undefined,
    offsetX: lenient(stored.offsetX, -100, 100, 0),
    offsetY: lenient(stored.offsetY, -100, 100, 0),
    borderColor: text(stored.borderColor, '#000000'),
    borderWidth: lenient(stored.borderWidth, 0, 24, 0),
  });
}

function normalizeFillGradient(input: unknown): TextGradient | undefined {
  if (!isRecord(input) || !Array.isArray(input.colors) || input.colors.length < 2) return undefined;
  return normalizeTextGradient(input, 'fill');
}

function hiddenEffects(input: unknown): readonly string[] | undefined {
  if (!input || !Array.isArray(input)) return undefined;
  return input.filter((entry): entry is string => typeof entry === 'string').slice(0, 128);
}

function present<T>(input: unknown, build: (value: unknown) => T): T | undefined {
  return input ? build(input) : undefined;
}

/** Any value in, a complete style out, with its keys in the stored order. */
export function normalizeTextStyle(input?: unknown): TextStyle {
  const stored = asRecord(input);
  const fill = stored.fillColor;
  const color = fill === undefined || fill === null ? text(stored.color, '#ffffff') : text(fill, '#ffffff');
  return compact<TextStyle>({
    fontFamily: text(stored.fontFamily, 'Inter, system-ui, sans-serif'),
    fontSize: lenient(stored.fontSize, 8, 2000, 200),
    fontWeight: fontWeight(stored.fontWeight),
    fontStyle: stored.fontStyle === 'italic' ? 'italic' : 'normal',
    color,
    backgroundColor: text(stored.backgroundColor, 'rgba(0, 0, 0, 0.62)'),
    align: choice(aliased(stored, 'textAlign', 'align'), ALIGNS, 'center'),
    anchorX: hasKey(stored, 'anchorX') ? choice(stored.anchorX, ALIGNS, 'center') : undefined,
    letterSpacing: lenient(stored.letterSpacing, -5, 30, 0),
    lineHeight: lenient(stored.lineHeight, 0.8, 2.4, 1.18),
    baselineOffset: hasKey(stored, 'baselineOffset') ? lenient(stored.baselineOffset, -160, 160, 0) : undefined,
    opacity: lenient(stored.opacity, 0, 1, 1),
    strokes: Array.isArray(stored.strokes) ? stored.strokes.slice(0, MAX_LAYERS).map(normalizeStroke) : [],
    glow: normalizeGlow(stored.glow),
    shadows: Array.isArray(stored.shadows) ? stored.shadows.slice(0, MAX_LAYERS).map(normalizeShadow) : undefined,
    shadow: normalizeShadowBase(asRecord(stored.shadow)),
    backgroundBox: normalizeBackgroundBox(stored.backgroundBox),
    callout: normalizeTextCallout(stored.callout),
    decorations: normalizeTextDecorations(stored.decorations),
    hiddenEffects: hiddenEffects(stored.hiddenEffects),
    gradient: normalizeFillGradient(stored.gradient),
    mediaFill: normalizeMediaFill(stored.mediaFill),
    bevel: present(stored.bevel, normalizeTextBevel),
    innerShadow: present(stored.innerShadow, normalizeTextInnerShadow),
    lighting: present(stored.lighting, normalizeTextLighting),
    goldDust: present(stored.goldDust, normalizeTextGoldDust),
    texture: present(stored.texture, normalizeTextTexture),
    glyphShape: normalizeTextGlyphShape(stored.glyphShape),
    paintOrder: sanitizePaintOrder(stored.paintOrder),
    captionLayout: normalizeCaptionLayout(stored.captionLayout),
    xPercent: lenient(stored.xPercent, 0, 100, 50),
    yPercent: lenient(stored.yPercent, 0, 100, 82),
    widthPercent: lenient(stored.widthPercent, 20, 100, 82),
  });
}

const SHADOW_CYCLE = ['#000000', '#42d1b6', '#ffd23f', '#07182d'] as const;

/** The default shadow layer at index k (the first one matches the single default shadow). */
export function defaultShadowLayer(k: number, id = `shadow_${k + 1}`): TextShadow {
  const offset = 6 + (k - 1) * 6;
  return {
    id,
    enabled: true,
    color: SHADOW_CYCLE[k % SHADOW_CYCLE.length],
    blur: k === 0 ? 6 : 0,
    opacity: k === 0 ? 0.45 : 0.82,
    x: k === 0 ? 0 : offset,
    y: k === 0 ? 3 : offset,
    order: k,
  };
}

/** The shadow layers drawing uses: the list sorted by order, else the single shadow, else none. */
export function shadowLayers(style: Pick<TextStyle, 'shadows' | 'shadow'>): readonly TextShadow[] {
  if (Array.isArray(style.shadows)) {
    return style.shadows
      .slice(0, MAX_LAYERS)
      .map((layer, index) => ({ layer, index }))
      .sort((a, b) => a.layer.order - b.layer.order || a.index - b.index)
      .map(({ layer }) => layer);
  }
  if (style.shadow) return [{ ...style.shadow, id: 'legacy-shadow', order: 0 }];
  return [];
}

/** The shadow layers with one default layer appended; unchanged at eight layers. */
export function addShadowLayer(style: Pick<TextStyle, 'shadows' | 'shadow'>): readonly TextShadow[] {
  const layers = shadowLayers(style);
  if (layers.length >= MAX_LAYERS) return layers;
  const used = new Set(layers.map((layer) => layer.id));
  let number = layers.length + 1;
  while (used.has(`shadow_${number}`)) number += 1;
  return [...layers, defaultShadowLayer(layers.length, `shadow_${number}`)];
}
