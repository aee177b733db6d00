// Clip patches of agent commands: the strict parse of a request's `patch` (or the patch keys of
// `properties`), and the overlay that applies it to a clip. Only the keys given survive; a patch
// with nothing left is refused.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { DEFAULT_TRANSFORM } from '../../../../project/ui/model/clipTransform.ts';
import { clamp, isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { normalizeTextCallout, normalizeTextDecorations } from '../../../../project/ui/model/text/callout.ts';
import { normalizeMediaFill } from '../../../../project/ui/model/text/mediaFill.ts';
import {
  normalizeTextGlyphShape,
  normalizeTextGoldDust,
  normalizeTextGradient,
  normalizeTextLighting,
  normalizeTextTexture,
  sanitizePaintOrder,
} from '../../../../project/ui/model/text/paintLayers.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { normalizeGraphicLayers } from '../../../../pages/ui/textCards/graphicLayers.ts';
import { defaultTextBackground } from '../../../../project/ui/model/text/defaultTextBackground.ts';
import { AgentCommandError } from '../agentCommand.ts';
import { flag, member, numberIn, optionalNumberIn, recordOf, requiredText } from './fieldRules.ts';

export type ClipPatch = Readonly<Record<string, unknown>>;

export const EMPTY_PATCH_MESSAGE = 'patch 沒有可套用的欄位。';

export const DEFAULT_CLIP_AUDIO = { volume: 1, pan: 0 } as const;

export const defaultClipTextStyle = {
  fontFamily: 'Inter, system-ui, sans-serif',
  fontSize: 200,
  fontWeight: '800',
  fontStyle: 'normal',
  color: '#ffffff',
  ...defaultTextBackground(),
  align: 'center',
  letterSpacing: 0,
  lineHeight: 1.18,
  opacity: 1,
  strokes: [{ id: 'stroke_default', enabled: true, color: '#000000', width: 4, opacity: 0.78, order: 0 }],
  glow: { enabled: false, color: '#ffffff', intensity: 1, blur: 8, opacity: 0.55 },
  shadow: { enabled: true, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3 },
  xPercent: 50,
  yPercent: 82,
  widthPercent: 82,
} as const;

const TRANSFORM_RANGES: readonly (readonly [string, number, number])[] = [
  ['scale', 0.25, 10],
  ['xPercent', -100, 100],
  ['yPercent', -100, 100],
  ['rotation', -180, 180],
  ['opacity', 0, 1],
];

function parseTransform(raw: unknown): JsonRecord | undefined {
  const source = recordOf(raw);
  const out: Record<string, number> = {};
  for (const [key, min, max] of TRANSFORM_RANGES) {
    const value = optionalNumberIn(source[key], `transform.${key}`, min, max);
    if (value !== undefined) out[key] = value;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

const CHANNEL_MODES = ['stereo', 'left_to_stereo', 'right_to_stereo'] as const;

function parseAudio(raw: unknown): JsonRecord | undefined {
  const source = recordOf(raw);
  const out: Record<string, unknown> = {};
  const volume = optionalNumberIn(source.volume, 'audio.volume', 0, 2);
  if (volume !== undefined) out.volume = volume;
  const pan = optionalNumberIn(source.pan, 'audio.pan', -1, 1);
  if (pan !== undefined) out.pan = pan;
  if (source.channelMode !== undefined) out.channelMode = member(source.channelMode, CHANNEL_MODES, (value) => `不支援的聲道填軌模式：${value}`);
  if (source.effects !== undefined) {
    if (!Array.isArray(source.effects)) throw new AgentCommandError('audio.effects 必須是陣列。');
    const entry = source.effects.find((effect) => isRecord(effect) && effect.type === 'noise_reduction');
    out.effects = isRecord(entry)
      ? [
          {
            id: typeof entry.id === 'string' && entry.id.trim() !== '' ? entry.id.trim() : 'noise_reduction',
            type: 'noise_reduction',
            enabled: entry.enabled === true,
            amount: entry.amount === undefined ? 45 : numberIn(entry.amount, 'audio.effects.noise_reduction.amount', 0, 100),
          },
        ]
      : [];
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

/** Kept only when finite and not `neutral`, then clamped (a few style offsets are clamped, not refused). */
function clampedExtra(value: unknown, neutral: number, min: number, max: number): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value !== neutral ? clamp(value, min, max) : undefined;
}

/** Only the keys of `record` that hold a value. */
function picked(record: object, keys: readonly string[]): JsonRecord {
  const source = record as JsonRecord;
  const out: Record<string, unknown> = {};
  for (const key of keys) if (source[key] !== undefined) out[key] = source[key];
  return out;
}

function parseStrokes(raw: unknown, shared: TextStyle): readonly JsonRecord[] {
  if (!Array.isArray(raw)) throw new AgentCommandError('textStyle.strokes 必須是陣列。');
  return raw.slice(0, 8).map((entry, index) => {
    const stroke = recordOf(entry);
    const name = `textStyle.strokes[${index}]`;
    const position = stroke.position === 'inside' || stroke.position === 'outside' ? stroke.position : undefined;
    const offsetX = clampedExtra(stroke.offsetX, 0, -200, 200);
    const offsetY = clampedExtra(stroke.offsetY, 0, -200, 200);
    const scale = clampedExtra(stroke.scale, 1, 0.5, 2);
    return {
      id: typeof stroke.id === 'string' && stroke.id.trim() !== '' ? stroke.id.trim() : `stroke_${index + 1}`,
      enabled: flag(stroke.enabled, true),
      color: typeof stroke.color === 'string' && stroke.color.trim() !== '' ? stroke.color.trim() : '#000000',
      width: stroke.width === undefined ? 2 : numberIn(stroke.width, `${name}.width`, 0, 300),
      opacity: stroke.opacity === undefined ? 1 : numberIn(stroke.opacity, `${name}.opacity`, 0, 1),
      order: stroke.order === undefined ? index : Math.round(numberIn(stroke.order, `${name}.order`, -100, 100)),
      position,
      offsetX,
      offsetY,
      scale,
      ...picked(shared.strokes[index], ['gradient', 'texture', 'followFill', 'hollow']),
    };
  });
}

const textOr = (value: unknown, fallback: string): string => (typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback);

function parseShadow(raw: unknown, name: string): JsonRecord {
  const shadow = recordOf(raw);
  const x = shadow.x ?? shadow.offsetX;
  const y = shadow.y ?? shadow.offsetY;
  return {
    enabled: flag(shadow.enabled, false),
    color: textOr(shadow.color, '#000000'),
    blur: shadow.blur === undefined ? 6 : numberIn(shadow.blur, `${name}.blur`, 0, 80),
    opacity: shadow.opacity === undefined ? 0.45 : numberIn(shadow.opacity, `${name}.opacity`, 0, 1),
    x: x === undefined ? 0 : numberIn(x, `${name}.x`, -100, 100),
    y: y === undefined ? 3 : numberIn(y, `${name}.y`, -100, 100),
    ...picked(normalizeTextStyle({ shadow }).shadow, ['intensity']),
  };
}

function parseBackgroundBox(raw: unknown): JsonRecord {
  const box = recordOf(raw);
  const name = 'textStyle.backgroundBox';
  const widthMode = box.widthMode === undefined ? 'auto' : member(box.widthMode, ['auto', 'full', 'custom', 'percent'] as const, (v) => `不支援的底框寬度模式：${v}`);
  const heightMode = box.heightMode === undefined ? 'auto' : member(box.heightMode, ['auto', 'custom', 'fixed'] as const, (v) => `不支援的底框高度模式：${v}`);
  return {
    ...box,
    widthMode: widthMode === 'percent' ? 'custom' : widthMode,
    heightMode: heightMode === 'fixed' ? 'custom' : heightMode,
    enabled: flag(box.enabled, true),
    color: textOr(box.color, '#000000'),
    opacity: box.opacity === undefined ? 0.62 : numberIn(box.opacity, `${name}.opacity`, 0, 1),
    borderRadius: box.borderRadius === undefined ? 10 : numberIn(box.borderRadius, `${name}.borderRadius`, 0, Infinity),
    paddingX: box.paddingX === undefined ? 14 : numberIn(box.paddingX, `${name}.paddingX`, 0, 120),
    paddingY: box.paddingY === undefined ? 8 : numberIn(box.paddingY, `${name}.paddingY`, 0, 120),
    widthPercent: optionalNumberIn(box.widthPercent, `${name}.widthPercent`, 10, 100),
    heightPx: optionalNumberIn(box.heightPx, `${name}.heightPx`, 24, 2000),
    offsetX: box.offsetX === undefined ? 0 : numberIn(box.offsetX, `${name}.offsetX`, -100, 100),
    offsetY: box.offsetY === undefined ? 0 : numberIn(box.offsetY, `${name}.offsetY`, -100, 100),
    borderColor: textOr(box.borderColor, '#000000'),
    borderWidth: box.borderWidth === undefined ? 0 : numberIn(box.borderWidth, `${name}.borderWidth`, 0, Infinity),
  };
}

function parseGradient(raw: unknown): JsonRecord {
  if (!isRecord(raw)) throw new AgentCommandError('textStyle.gradient 必須是物件。');
  const colors = (Array.isArray(raw.colors) ? raw.colors : []).slice(0, 8).filter((color): color is string => typeof color === 'string' && color.trim() !== '');
  if (colors.length < 2) throw new AgentCommandError('textStyle.gradient.colors 至少需要 2 個顏色。');
  const shared = normalizeTextGradient({ ...raw, colors }, 'fill');
  return {
    enabled: raw.enabled === true,
    colors,
    angle: raw.angle === undefined ? 0 : numberIn(raw.angle, 'textStyle.gradient.angle', 0, 360),
    ...(raw.flow === 'perChar' ? { flow: 'perChar' } : {}),
    ...(shared ? picked(shared, ['stops', 'type', 'centerX', 'centerY']) : {}),
  };
}

function parseObjectPart(raw: unknown, name: string, ranges: readonly (readonly [string, number, number, number])[]): JsonRecord {
  if (!isRecord(raw)) throw new AgentCommandError(`textStyle.${name} 必須是物件。`);
  const out: Record<string, unknown> = { enabled: raw.enabled === true };
  for (const [key, min, max, fallback] of ranges) out[key] = raw[key] === undefined ? fallback : numberIn(raw[key], `textStyle.${name}.${key}`, min, max);
  return out;
}

/** The layer a bevel or inner shadow targets: the first 80 characters of a non-empty text. */
const styleTarget = (value: unknown): JsonRecord => (typeof value === 'string' && value.trim() !== '' ? { target: value.slice(0, 80) } : {});

const BEVEL_OPTIONAL_RANGES: readonly (readonly [string, number, number])[] = [
  ['width', 0, 100],
  ['strength', 0, 300],
  ['altitude', 0, 90],
  ['highlightOpacity', 0, 1],
  ['shadowOpacity', 0, 1],
  ['shininess', 1, 128],
  ['specular', 0, 3],
];

/** A bevel's colours, target and the look choices kept only at their known values. */
function parseBevelExtras(raw: JsonRecord): JsonRecord {
  const out: Record<string, unknown> = {
    highlightColor: textOr(raw.highlightColor, '#ffffff'),
    shadowColor: textOr(raw.shadowColor, '#000000'),
    ...styleTarget(raw.target),
  };
  if (raw.style === 'outer' || raw.style === 'emboss' || raw.style === 'pillow') out.style = raw.style;
  if (raw.direction === 'down') out.direction = 'down';
  if (raw.technique === 'chisel') out.technique = 'chisel';
  for (const [key, min, max] of BEVEL_OPTIONAL_RANGES) {
    const value = optionalNumberIn(raw[key], `textStyle.bevel.${key}`, min, max);
    if (value !== undefined) out[key] = value;
  }
  if (raw.useGlobalLight === true) out.useGlobalLight = true;
  if (raw.engine === 'profile') out.engine = 'profile';
  if (typeof raw.profile === 'string' && ['round', 'chamfer', 'step', 'groove', 'inflate', 'cove'].includes(raw.profile)) out.profile = raw.profile;
  return out;
}

const TEXT_STYLE_RANGES: readonly (readonly [string, number, number])[] = [
  ['fontSize', 8, 2000],
  ['letterSpacing', -5, 30],
  ['lineHeight', 0.8, 2.4],
  ['opacity', 0, 1],
  ['xPercent', 0, 100],
  ['yPercent', 0, 100],
  ['widthPercent', 20, 100],
];

/** Style parts that the shared text-style rules normalise; a part they answer nothing for is dropped. */
const SHARED_STYLE_PARTS: readonly (readonly [string, (value: unknown) => unknown])[] = [
  ['callout', normalizeTextCallout],
  ['mediaFill', normalizeMediaFill],
  ['goldDust', (value) => (isRecord(value) ? normalizeTextGoldDust(value) : undefined)],
  ['texture', (value) => (isRecord(value) ? normalizeTextTexture(value) : undefined)],
  ['glyphShape', normalizeTextGlyphShape],
  ['paintOrder', sanitizePaintOrder],
];

export function parseTextStylePatch(raw: unknown): JsonRecord | undefined {
  const source = recordOf(raw);
  const out: Record<string, unknown> = {};
  for (const key of ['fontFamily', 'color', 'backgroundColor'] as const) {
    if (source[key] !== undefined) out[key] = requiredText(source[key], `textStyle.${key}`);
  }
  for (const [key, min, max] of TEXT_STYLE_RANGES) {
    const value = optionalNumberIn(source[key], `textStyle.${key}`, min, max);
    if (value !== undefined) out[key] = value;
  }
  if (source.fontWeight !== undefined) out.fontWeight = member(String(source.fontWeight), ['400', '600', '700', '800', '900'] as const, (v) => `不支援的字重：${v}`);
  if (source.fontStyle !== undefined) out.fontStyle = member(source.fontStyle, ['normal', 'italic'] as const, (v) => `不支援的字體樣式：${v}`);
  if (source.align !== undefined) out.align = member(source.align, ['left', 'center', 'right'] as const, (v) => `不支援的對齊：${v}`);
  if (source.anchorX !== undefined) out.anchorX = member(source.anchorX, ['left', 'center', 'right'] as const, (v) => `不支援的文字起算點：${v}`);
  const shared = normalizeTextStyle(source);
  if (source.strokes !== undefined) out.strokes = parseStrokes(source.strokes, shared);
  if (source.glow !== undefined) {
    out.glow = parseObjectPart(source.glow, 'glow', [
      ['intensity', 0, 10, 1],
      ['blur', 0, 1000, 8],
      ['opacity', 0, 1, 0.5],
    ]);
    // A valid colour list decides the colour (the one at its lowest stop); else an end colour may join.
    const glow = normalizeTextStyle({ glow: source.glow }).glow;
    const listed = picked(glow, ['colors', 'stops', 'colorEnd']);
    const { intensity, blur, opacity, enabled } = out.glow as JsonRecord;
    out.glow = { enabled, color: listed.colors ? glow.color : textOr(recordOf(source.glow).color, '#ffffff'), ...listed, intensity, blur, opacity };
  }
  if (source.shadow !== undefined) out.shadow = parseShadow(source.shadow, 'textStyle.shadow');
  if (source.shadows !== undefined) {
    if (!Array.isArray(source.shadows)) throw new AgentCommandError('textStyle.shadows 必須是陣列。');
    out.shadows = source.shadows.slice(0, 8).map((entry, index) => {
      const shadow = parseShadow(entry, `textStyle.shadows[${index}]`);
      const order = recordOf(entry).order;
      return {
        ...shadow,
        id: textOr(shadow.id, `shadow_${index + 1}`),
        order: order === undefined ? index : Math.round(numberIn(order, `textStyle.shadows[${index}].order`, -100, 100)),
      };
    });
  }
  if (source.backgroundBox !== undefined) out.backgroundBox = parseBackgroundBox(source.backgroundBox);
  if (source.gradient !== undefined) out.gradient = parseGradient(source.gradient);
  if (source.bevel !== undefined) {
    out.bevel = {
      ...parseObjectPart(source.bevel, 'bevel', [
        ['depth', 0, 20, 2],
        ['size', 0, 40, 2],
        ['angle', 0, 360, 45],
        ['opacity', 0, 1, 0.6],
      ]),
      ...parseBevelExtras(recordOf(source.bevel)),
    };
  }
  if (source.innerShadow !== undefined) {
    const innerShadow = recordOf(source.innerShadow);
    out.innerShadow = {
      ...parseObjectPart(source.innerShadow, 'innerShadow', [
        ['blur', 0, 80, 8],
        ['opacity', 0, 1, 0.5],
        ['x', -100, 100, 0],
        ['y', -100, 100, 0],
      ]),
      color: textOr(innerShadow.color, '#000000'),
      ...styleTarget(innerShadow.target),
    };
  }
  if (source.decorations !== undefined) out.decorations = normalizeTextDecorations(source.decorations) ?? [];
  if (source.lighting !== undefined) out.lighting = normalizeTextLighting({ enabled: true, ...recordOf(source.lighting) });
  if (source.hiddenEffects !== undefined) {
    const list = source.hiddenEffects;
    const valid = Array.isArray(list) && list.length <= 32 && list.every((entry) => typeof entry === 'string' && entry.length >= 1 && entry.length <= 80);
    out.hiddenEffects = valid ? list : [];
  }
  for (const [key, normalize] of SHARED_STYLE_PARTS) {
    const value = source[key] === undefined ? undefined : normalize(source[key]);
    if (value !== undefined) out[key] = value;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function parseTrackMatte(raw: unknown): JsonRecord | null {
  if (raw === null) return null;
  if (!isRecord(raw)) throw new AgentCommandError('trackMatte 必須是物件或 null。');
  const sourceClipId = requiredText(raw.sourceClipId, 'trackMatte.sourceClipId');
  if (raw.channel !== 'alpha' && raw.channel !== 'luma') throw new AgentCommandError('trackMatte.channel 必須是 alpha 或 luma。');
  return { sourceClipId, channel: raw.channel, enabled: flag(raw.enabled, true), inverted: flag(raw.inverted, false), showSource: flag(raw.showSource, false) };
}

const TRANSITION_REFUSAL = "transition 必須是 { type: 'dissolve' | 'dipToBlack' | 'dipToWhite', durationFrames: number } 或 null。";

/** The patch keys of a request, parsed; nothing when none survives. */
export function parseClipPatchFields(raw: JsonRecord): JsonRecord {
  const patch: Record<string, unknown> = {};
  if (raw.label !== undefined) patch.label = requiredText(raw.label, 'label');
  if (raw.text !== undefined) patch.text = requiredText(raw.text, 'text');
  const transform = raw.transform === undefined ? undefined : parseTransform(raw.transform);
  if (transform) patch.transform = transform;
  const audio = raw.audio === undefined ? undefined : parseAudio(raw.audio);
  if (audio) patch.audio = audio;
  const textStyle = raw.textStyle === undefined ? undefined : parseTextStylePatch(raw.textStyle);
  if (textStyle) patch.textStyle = textStyle;
  if (raw.textGraphicLayers !== undefined) {
    if (raw.textGraphicLayers === null) patch.textGraphicLayers = null;
    else {
      const layers = normalizeGraphicLayers(raw.textGraphicLayers, undefined) ?? [];
      if (layers.length === 0) throw new AgentCommandError('textGraphicLayers 必須包含至少一個有效文字層，或使用 null 清除。');
      patch.textGraphicLayers = layers;
    }
  }
  if (raw.trackMatte !== undefined) patch.trackMatte = parseTrackMatte(raw.trackMatte);
  if (raw.transition !== undefined) {
    if (raw.transition === null) patch.transition = null;
    else {
      const transition = normalizeClipTransition(raw.transition);
      if (!transition) throw new AgentCommandError(TRANSITION_REFUSAL);
      patch.transition = transition;
    }
  }
  if (raw.speed !== undefined) patch.speed = numberIn(raw.speed, 'speed', 0.25, 4);
  return patch;
}

/** A request's `patch`: at least one field must survive parsing. */
export function parseClipPatch(raw: unknown): ClipPatch {
  const patch = parseClipPatchFields(recordOf(raw));
  if (Object.keys(patch).length === 0) throw new AgentCommandError(EMPTY_PATCH_MESSAGE);
  return patch;
}

/** The clip with the patch laid over it; null for a matte or transition removes it. */
export function applyClipPatch(clip: Clip, patch: ClipPatch): Clip {
  const next: Record<string, unknown> = { ...clip };
  if (patch.label !== undefined) next.label = patch.label;
  if (typeof patch.text === 'string') {
    next.text = patch.text;
    if (patch.label === undefined) next.label = patch.text.slice(0, 28);
  }
  if (isRecord(patch.transform)) next.transform = { ...DEFAULT_TRANSFORM, ...recordOf(clip.transform), ...patch.transform };
  if (isRecord(patch.audio)) next.audio = { ...DEFAULT_CLIP_AUDIO, ...recordOf(clip.audio), ...patch.audio };
  if (isRecord(patch.textStyle)) next.textStyle = { ...defaultClipTextStyle, ...recordOf(clip.textStyle), ...patch.textStyle };
  for (const key of ['textGraphicLayers', 'trackMatte', 'transition'] as const) {
    if (patch[key] === null) delete next[key];
    else if (patch[key] !== undefined) next[key] = patch[key];
  }
  if (typeof patch.speed === 'number') {
    next.speed = patch.speed;
    delete next.timelineDurationFrames;
  }
  return next as Clip;
}
