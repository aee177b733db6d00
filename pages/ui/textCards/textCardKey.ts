// The content key of a cached text card: a hash of the card's size, the project's frame rate and
// canvas, the renderer's version, and the clip record without the fields that do not change its
// pictures (placement on the timeline, label, sound, transitions). The id counts only where it
// seeds the picture (gold dust, twinkling); fonts that cannot be drawn are named in the key. Equal keys mean equal cards, so the render service can
// reuse the frames it rendered before.
import { canvasSizeForStyleGuide, type CanvasSize, type StyleGuideCanvas } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../project/ui/model/clipTiming.ts';
import { isRecord } from '../../../project/ui/model/records.ts';

export const TEXT_CARD_KEY_VERSION = 16;
/**
 * The version of the drawing behind a card: raised whenever the renderer draws the same clip
 * differently, so cards drawn by an older renderer are not reused.
 */
export const TEXT_CARD_RENDERER_VERSION = 2;
/** The longest side of a cached card, in pixels. */
export const MAX_TEXT_CARD_SIDE = 1920;

/** "tc16-" + two base-36 53-bit hashes of the key payload. */
export type TextCardKey = string;

/** The project fields a card key and a card size read. */
export interface TextCardKeyProject {
  readonly fps?: unknown;
  readonly styleGuide?: StyleGuideCanvas;
}

export interface TextCardSize {
  readonly width: number;
  readonly height: number;
  /** The project canvas the card is drawn for. */
  readonly canvas: CanvasSize;
}

/** Clip fields left out of the key: where and under which name a clip sits, and what it sounds like. */
const VOLATILE_CLIP_KEYS: ReadonlySet<string> = new Set([
  'id',
  'assetId',
  'trackId',
  'linkGroupId',
  'timelineStartFrame',
  'label',
  'source',
  'audio',
  'audioDetached',
  'textCardCache',
  'textSound',
  'textSoundExport',
  'textCardStickers',
  'transition',
  'transitionOut',
]);

/** The card size: the canvas scaled down (never up) so its longest side is at most 1920, sides even. */
export function textCardSize(project: TextCardKeyProject): TextCardSize {
  const canvas = canvasSizeForStyleGuide(project.styleGuide);
  const factor = Math.min(1, MAX_TEXT_CARD_SIDE / Math.max(canvas.width, canvas.height));
  const side = (length: number) => Math.max(2, Math.round((length * factor) / 2) * 2);
  return { width: side(canvas.width), height: side(canvas.height), canvas };
}

/**
 * JSON text with object keys sorted by code unit and no spaces, so two records with the same
 * content give the same text whatever order their keys were written in. Undefined counts as null
 * in lists and drops out of objects.
 */
export function stableKeyJson(value: unknown): string {
  if (value === undefined) return 'null';
  if (typeof value === 'bigint') return value.toString();
  if (value === null || typeof value !== 'object') return JSON.stringify(value) ?? 'null';
  if (Array.isArray(value)) return `[${Array.from(value, (entry: unknown) => stableKeyJson(entry)).join(',')}]`;
  const record = value as Record<string, unknown>;
  const members = Object.keys(record)
    .filter((key) => record[key] !== undefined)
    .sort()
    .map((key) => `${JSON.stringify(key)}:${stableKeyJson(record[key])}`);
  return `{${members.join(',')}}`;
}

/** A 53-bit string hash (cyrb53) over the UTF-16 code units of the text. */
export function textHash53(text: string, seed = 0): number {
  let h1 = 0xdeadbeef ^ seed;
  let h2 = 0x41c6ce57 ^ seed;
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    h1 = Math.imul(h1 ^ code, 2654435761);
    h2 = Math.imul(h2 ^ code, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (h2 & 2097151) + (h1 >>> 0);
}

/** Whether a font family can be drawn now; the cards of a clip drawn without a font are keyed apart. */
export type FontAvailable = (family: string) => boolean;

function loopIsTwinkle(value: unknown): boolean {
  return isRecord(value) && value.enabled === true && value.type === 'twinkle';
}

function styleHasGoldDust(style: unknown): boolean {
  return isRecord(style) && isRecord(style.goldDust) && style.goldDust.enabled === true;
}

const recordsOf = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.filter(isRecord) : []);

/**
 * Whether the clip's pictures depend on its id: gold dust and twinkling are seeded by it, so two
 * clips with equal records but different ids draw different pictures.
 */
export function cardUsesSeed(clip: Clip): boolean {
  const layers = recordsOf(clip.textGraphicLayers);
  const chunks = recordsOf(clip.textChunks);
  return (
    styleHasGoldDust(clip.textStyle) ||
    loopIsTwinkle(clip.loopAnimation) ||
    layers.some((layer) => styleHasGoldDust(layer.style) || loopIsTwinkle(layer.loopAnimation)) ||
    chunks.some((chunk) => loopIsTwinkle((isRecord(chunk.motion) ? chunk.motion : chunk).loopAnimation))
  );
}

/** The font families a clip's styles name (first family of each list), for the availability check. */
export function cardFontFamilies(clip: Clip): string[] {
  const styles = [clip.textStyle, ...recordsOf(clip.textGraphicLayers).map((layer) => layer.style), ...recordsOf(clip.textRuns).map((run) => run.style)];
  const families = new Set<string>();
  for (const style of styles) {
    if (!isRecord(style) || typeof style.fontFamily !== 'string') continue;
    const first = style.fontFamily
      .split(',')[0]
      .trim()
      .replace(/^["']|["']$/g, '');
    if (first !== '') families.add(first);
  }
  return [...families].sort();
}

function keyedClip(clip: Clip): Record<string, unknown> {
  const kept: Record<string, unknown> = {};
  for (const key of Object.keys(clip)) if (!VOLATILE_CLIP_KEYS.has(key)) kept[key] = clip[key];
  return kept;
}

/** What a card key hashes; exported for the tests that check which edits change it. */
export function textCardKeyPayload(project: TextCardKeyProject, clip: Clip, fontAvailable?: FontAvailable): Record<string, unknown> {
  const size = textCardSize(project);
  const missingFonts = fontAvailable ? cardFontFamilies(clip).filter((family) => !fontAvailable(family)) : [];
  return {
    v: TEXT_CARD_KEY_VERSION,
    renderer: TEXT_CARD_RENDERER_VERSION,
    ...(cardUsesSeed(clip) ? { seed: clip.id } : {}),
    ...(missingFonts.length > 0 ? { missingFonts } : {}),
    fps: project.fps,
    canvas: { width: size.canvas.width, height: size.canvas.height },
    width: size.width,
    height: size.height,
    frames: clipTimelineFrames(clip),
    clip: keyedClip(clip),
  };
}

export function textCardKey(project: TextCardKeyProject, clip: Clip, fontAvailable?: FontAvailable): TextCardKey {
  const text = stableKeyJson(textCardKeyPayload(project, clip, fontAvailable));
  return `tc${TEXT_CARD_KEY_VERSION}-${textHash53(text, 1).toString(36)}-${textHash53(text, 7).toString(36)}`;
}
