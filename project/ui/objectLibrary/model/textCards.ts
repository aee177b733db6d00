// Text cards: a styled title saved with the canvas it was designed on. Making a card from a title
// clip, reading a card file, and placing a card on another canvas and frame rate.
import { scaleCallout, scaleTextDecorations, normalizeTextDecorations } from '../../model/text/callout.ts';
import type { Clip } from '../../model/clip.ts';
import { clipPlacedFrames } from '../../model/clipTiming.ts';
import type { CanvasSize } from '../../model/canvas.ts';
import { isFiniteNumber, isRecord, type JsonRecord } from '../../model/records.ts';
import { normalizePositionLink, stickerFromObject, stickersOf, UNKNOWN_STICKER_SIDE, type CardSticker, type PositionLink } from './cardStickers.ts';
import type { LibraryIndex, LibraryObject } from './libraryObjects.ts';

/** A sticker a card names by its library key, sized relative to the canvas height. */
export interface TextCardSticker {
  readonly object: string;
  readonly positionLink?: PositionLink;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly heightRatio: number;
  readonly rotation?: number;
  readonly opacity?: number;
}

export interface TextCardFile {
  readonly authorFps: number;
  readonly designCanvas?: CanvasSize;
  readonly sampleText: string;
  readonly durationSeconds: number;
  readonly stickers?: readonly TextCardSticker[];
  readonly clip: { readonly text: string; readonly [key: string]: unknown };
}

/** The clip keys a card carries besides its text, in the order they are written. */
const CARD_CLIP_KEYS = [
  'textStyle',
  'textGraphicLayers',
  'textRuns',
  'enterAnimation',
  'exitAnimation',
  'loopAnimation',
  'advancedText',
  'dynamicCaption',
  'transform',
] as const;
const MAX_SAMPLE_TEXT = 200;

const round = (value: number, places: number): number => {
  const factor = 10 ** places;
  return Math.round(value * factor) / factor || 0;
};
const positive = (value: unknown): number | undefined => (isFiniteNumber(value) && value > 0 ? value : undefined);

function readCardSticker(stored: JsonRecord): TextCardSticker | undefined {
  if (typeof stored.object !== 'string' || stored.object === '') return undefined;
  const positionLink = normalizePositionLink(stored.positionLink);
  return {
    object: stored.object,
    ...(positionLink ? { positionLink } : {}),
    xPercent: isFiniteNumber(stored.xPercent) ? stored.xPercent : 0,
    yPercent: isFiniteNumber(stored.yPercent) ? stored.yPercent : 0,
    heightRatio: positive(stored.heightRatio) ?? 0,
    ...(isFiniteNumber(stored.rotation) ? { rotation: stored.rotation } : {}),
    ...(isFiniteNumber(stored.opacity) ? { opacity: stored.opacity } : {}),
  };
}

/** A card file as fetched; nothing when it is not a card (no `clip` record). */
export function readTextCardFile(stored: unknown): TextCardFile | undefined {
  if (!isRecord(stored) || !isRecord(stored.clip)) return undefined;
  const design = isRecord(stored.designCanvas) ? stored.designCanvas : undefined;
  const width = positive(design?.width);
  const height = positive(design?.height);
  const stickers = Array.isArray(stored.stickers) ? stored.stickers.filter(isRecord).map(readCardSticker) : [];
  const listed = stickers.filter((sticker): sticker is TextCardSticker => sticker !== undefined);
  return {
    authorFps: positive(stored.authorFps) ?? 30,
    ...(width && height ? { designCanvas: { width, height } } : {}),
    sampleText: typeof stored.sampleText === 'string' ? stored.sampleText : '',
    durationSeconds: positive(stored.durationSeconds) ?? 3,
    ...(listed.length > 0 ? { stickers: listed } : {}),
    clip: { ...stored.clip, text: typeof stored.clip.text === 'string' ? stored.clip.text : '' },
  };
}

/** The copy of a record with the named numeric keys multiplied by k, rounded to 0.01. */
function scaleKeys(record: unknown, keys: readonly string[], k: number): unknown {
  if (!isRecord(record)) return record;
  const scaled: Record<string, unknown> = { ...record };
  for (const key of keys) if (isFiniteNumber(record[key])) scaled[key] = round(record[key] * k, 2);
  return scaled;
}

const SHADOW_KEYS = ['blur', 'x', 'y', 'offsetX', 'offsetY'];

/**
 * A text style for a canvas k times the size: font size, letter spacing, baseline offset, stroke
 * widths and offsets, glow blur, every shadow's blur and offsets, the callout and decorations,
 * lighting width and the background box's paddings, corner radius and fixed height, each rounded
 * to 0.01. Anything that is not a style record comes back as it is.
 */
export function scaleCardStyle(style: unknown, k: number): unknown {
  if (!isRecord(style) || k === 1) return style;
  const scaled = scaleKeys(style, ['fontSize', 'letterSpacing', 'baselineOffset'], k) as Record<string, unknown>;
  if (Array.isArray(style.strokes)) scaled.strokes = style.strokes.map((stroke) => scaleKeys(stroke, ['width', 'offsetX', 'offsetY'], k));
  if (style.glow !== undefined) scaled.glow = scaleKeys(style.glow, ['blur'], k);
  if (style.shadow !== undefined) scaled.shadow = scaleKeys(style.shadow, SHADOW_KEYS, k);
  if (Array.isArray(style.shadows)) scaled.shadows = style.shadows.map((shadow) => scaleKeys(shadow, SHADOW_KEYS, k));
  if (style.innerShadow !== undefined) scaled.innerShadow = scaleKeys(style.innerShadow, SHADOW_KEYS, k);
  if (isRecord(style.callout)) scaled.callout = scaleCallout(style.callout, k);
  const decorations = normalizeTextDecorations(style.decorations);
  if (decorations) scaled.decorations = scaleTextDecorations(decorations, k);
  if (style.lighting !== undefined) scaled.lighting = scaleKeys(style.lighting, ['width'], k);
  if (style.backgroundBox !== undefined) scaled.backgroundBox = scaleKeys(style.backgroundBox, ['paddingX', 'paddingY', 'borderRadius', 'heightPx'], k);
  return scaled;
}

function scaleEachStyle(list: unknown, k: number): unknown {
  if (!Array.isArray(list)) return list;
  return list.map((entry) => (isRecord(entry) && isRecord(entry.style) ? { ...entry, style: scaleCardStyle(entry.style, k) } : entry));
}

/** Caption timings moved from the author's frame rate to the project's. */
function retimeCaption(caption: unknown, ratio: number): unknown {
  if (!isRecord(caption) || !Array.isArray(caption.timings) || ratio === 1) return caption;
  const timings = caption.timings.map((timing) => {
    if (!isRecord(timing)) return timing;
    const moved: Record<string, unknown> = { ...timing };
    for (const key of ['startFrame', 'endFrame']) if (isFiniteNumber(timing[key])) moved[key] = Math.round(timing[key] * ratio);
    return moved;
  });
  return { ...caption, timings };
}

/** Whether a stored text sound is a built-in one: its `source` says so, or it names no source at all. */
function isBuiltinSound(sound: JsonRecord): boolean {
  return sound.source === 'builtin' || sound.source === undefined;
}

/** A card's sound for the clip: a built-in sound, or the object's own sound asset, never a disabled one. */
function cardSound(stored: unknown, soundAssetId: string | undefined): JsonRecord | undefined {
  const sound = isRecord(stored) ? stored : undefined;
  if (sound?.enabled === false) return undefined;
  const settings = {
    enabled: true,
    volume: isFiniteNumber(sound?.volume) ? sound.volume : 0.8,
    mode: sound?.mode === 'perChar' ? 'perChar' : 'start',
    offsetSeconds: isFiniteNumber(sound?.offsetSeconds) ? sound.offsetSeconds : 0,
  };
  if (soundAssetId) return { ...settings, source: 'asset', assetId: soundAssetId };
  if (sound && isBuiltinSound(sound) && typeof sound.soundId === 'string') return { ...settings, source: 'builtin', soundId: sound.soundId };
  return undefined;
}

export interface TextCardClipContent {
  readonly text: string;
  readonly label: string;
  readonly durationFrames: number;
  readonly patch: JsonRecord;
}

/**
 * What a card puts on a title clip placed on `canvas` at `fps`: lengths scaled by the smaller of the
 * two canvas ratios, caption timings converted to the project frame rate, and its sound (the
 * object's sound asset when one was made, else its built-in sound).
 */
export function textCardClipContent(
  object: Pick<LibraryObject, 'name'>,
  card: TextCardFile,
  canvas: CanvasSize,
  fps: number,
  soundAssetId?: string,
): TextCardClipContent {
  const design = card.designCanvas;
  const k = design ? Math.min(canvas.width / design.width, canvas.height / design.height) : 1;
  const source = card.clip;
  const patch: Record<string, unknown> = {};
  for (const key of CARD_CLIP_KEYS) {
    if (source[key] === undefined || source[key] === null) continue;
    if (key === 'textStyle') patch.textStyle = scaleCardStyle(source.textStyle, k);
    else if (key === 'textGraphicLayers' || key === 'textRuns') patch[key] = scaleEachStyle(source[key], k);
    else if (key === 'dynamicCaption') patch.dynamicCaption = retimeCaption(source.dynamicCaption, fps / card.authorFps);
    else patch[key] = source[key];
  }
  const sound = cardSound(source.textSound, soundAssetId);
  if (sound) patch.textSound = sound;
  const text = (source.text.trim() || card.sampleText.trim() || object.name).trim() || object.name;
  return { text, label: object.name, durationFrames: Math.max(1, Math.round((card.durationSeconds || 3) * fps)), patch };
}

/** Inline styles of a card's sample text in a list thumbnail `width` pixels wide; none without a font size. */
export function cardPreviewStyle(card: TextCardFile, width: number): Record<string, string | number> | undefined {
  const style = card.clip.textStyle;
  if (!isRecord(style) || !isFiniteNumber(style.fontSize)) return undefined;
  const f = width / (card.designCanvas?.width ?? 1920);
  const family = typeof style.fontFamily === 'string' && style.fontFamily !== '' ? style.fontFamily : undefined;
  const quoted = family && !/["',]/.test(family) ? `"${family}"` : family;
  const result: Record<string, string | number> = {
    fontFamily: quoted ? `${quoted}, 'PingFang TC', sans-serif` : "'PingFang TC', sans-serif",
    fontSize: Math.max(8, style.fontSize * f),
    fontWeight: typeof style.fontWeight === 'string' || isFiniteNumber(style.fontWeight) ? style.fontWeight : 700,
    color: typeof style.color === 'string' ? style.color : '#fff',
  };
  const stroke = Array.isArray(style.strokes) ? style.strokes.find((entry) => isRecord(entry) && entry.enabled !== false) : undefined;
  if (isRecord(stroke)) {
    result.WebkitTextStroke = `${Math.max(1, (isFiniteNumber(stroke.width) ? stroke.width : 0) * f * 2)}px ${typeof stroke.color === 'string' ? stroke.color : '#000000'}`;
    result.paintOrder = 'stroke fill';
  }
  const glow = isRecord(style.glow) ? style.glow : undefined;
  if (glow?.enabled === true) {
    result.textShadow = `0 0 ${Math.max(2, (isFiniteNumber(glow.blur) ? glow.blur : 0) * f)}px ${typeof glow.color === 'string' ? glow.color : '#ffffff'}`;
  }
  const box = isRecord(style.backgroundBox) ? style.backgroundBox : undefined;
  if (box?.enabled === true) {
    if (typeof box.color === 'string') result.backgroundColor = box.color;
    const paddingY = (isFiniteNumber(box.paddingY) ? box.paddingY : 8) * f;
    const paddingX = (isFiniteNumber(box.paddingX) ? box.paddingX : 16) * f;
    result.padding = `${paddingY}px ${paddingX}px`;
    if (isFiniteNumber(box.borderRadius)) result.borderRadius = box.borderRadius * f;
  }
  return result;
}

/**
 * The card file for a title clip: its length in seconds, its text (else label, else "字卡"), the
 * clip keys a card keeps, an enabled built-in sound, and its stickers that name a library object.
 */
export function buildTextCardTemplate(clip: Clip, canvas: CanvasSize, fps: unknown): TextCardFile {
  const rate = isFiniteNumber(fps) && fps > 0 ? fps : 30;
  const raw = typeof clip.text === 'string' && clip.text.trim() !== '' ? clip.text : clip.label;
  const text = (typeof raw === 'string' ? raw.trim() : '') || '字卡';
  const cardClip: Record<string, unknown> = { text };
  for (const key of CARD_CLIP_KEYS) if (clip[key] !== undefined && clip[key] !== null) cardClip[key] = clip[key];
  const sound = isRecord(clip.textSound) ? clip.textSound : undefined;
  if (sound && sound.enabled !== false && isBuiltinSound(sound)) {
    cardClip.textSound = {
      ...Object.fromEntries(['enabled', 'soundId', 'volume', 'mode', 'offsetSeconds'].filter((key) => sound[key] !== undefined).map((key) => [key, sound[key]])),
      source: 'builtin',
    };
  }
  const stickers = stickersOf(clip)
    .filter((sticker) => sticker.objectKey !== '')
    .map((sticker): TextCardSticker => ({
      object: sticker.objectKey,
      ...(sticker.positionLink ? { positionLink: sticker.positionLink } : {}),
      xPercent: sticker.xPercent,
      yPercent: sticker.yPercent,
      heightRatio: round((sticker.height * sticker.scale) / canvas.height, 4),
      ...(sticker.rotation !== 0 ? { rotation: sticker.rotation } : {}),
      ...(sticker.opacity !== 1 ? { opacity: sticker.opacity } : {}),
    }));
  return {
    authorFps: rate,
    designCanvas: { width: canvas.width, height: canvas.height },
    sampleText: text.slice(0, MAX_SAMPLE_TEXT),
    durationSeconds: round(clipPlacedFrames(clip) / rate, 2),
    ...(stickers.length > 0 ? { stickers } : {}),
    clip: cardClip as TextCardFile['clip'],
  };
}

/** The card's stickers made from the library's sticker objects; keys the library lacks are listed as missing. */
export function cardStickersFromCard(card: TextCardFile, index: LibraryIndex, canvas: CanvasSize): { stickers: readonly CardSticker[]; missing: readonly string[] } {
  const stickers: CardSticker[] = [];
  const missing: string[] = [];
  for (const entry of card.stickers ?? []) {
    const object = index.objects.find((candidate) => candidate.key === entry.object && candidate.type === 'sticker');
    const made = object ? stickerFromObject(object, index.root, canvas, { xPercent: entry.xPercent, yPercent: entry.yPercent, positionLink: entry.positionLink }) : null;
    if (!object || !made) {
      missing.push(entry.object);
      continue;
    }
    const height = positive(object.media?.height) ?? UNKNOWN_STICKER_SIDE;
    stickers.push({
      ...made,
      scale: Math.max(0.01, round((entry.heightRatio * canvas.height) / height, 3)),
      rotation: entry.rotation ?? 0,
      opacity: entry.opacity ?? 1,
    });
  }
  return { stickers, missing };
}
