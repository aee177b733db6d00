// Card stickers: the stickers a title clip carries in its `textCardStickers` list, made from library
// sticker objects and placed relative to the title, its frame or the canvas.
import type { CanvasSize } from '../../model/canvas.ts';
import { randomBase36 } from '../../model/ids.ts';
import { isFiniteNumber, isRecord, omitKeys } from '../../model/records.ts';
import { libraryFileKind, libraryFilePath, type LibraryObject } from './libraryObjects.ts';

export const POSITION_TARGETS = ['text', 'frame', 'canvas'] as const;
export type PositionTarget = (typeof POSITION_TARGETS)[number];

/** Anchor codes with the names the pages show. */
export const POSITION_ANCHORS = [
  ['tl', '左上角'],
  ['tc', '上緣中間'],
  ['tr', '右上角'],
  ['cl', '左緣中間'],
  ['center', '中心'],
  ['cr', '右緣中間'],
  ['bl', '左下角'],
  ['bc', '下緣中間'],
  ['br', '右下角'],
] as const;
export type PositionAnchor = (typeof POSITION_ANCHORS)[number][0];

export interface PositionLink {
  readonly target: PositionTarget;
  readonly anchor: PositionAnchor;
}

export interface CardSticker {
  readonly id: string;
  readonly objectKey: string;
  readonly name: string;
  readonly path: string;
  readonly mediaType: 'video' | 'image';
  readonly width: number;
  readonly height: number;
  readonly durationSeconds?: number;
  readonly loop: boolean;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly scale: number;
  readonly rotation: number;
  readonly opacity: number;
  readonly hidden?: boolean;
  readonly positionLink?: PositionLink;
}

/** Media size a sticker takes when the library does not know it. */
export const UNKNOWN_STICKER_SIDE = 512;
/** Height fraction of the canvas a sticker object without its own default takes. */
export const STANDARD_STICKER_SCALE = 0.3;
export const CARD_STICKERS_KEY = 'textCardStickers';

/** "cs_" + base-36 milliseconds + "_" + five random base-36 characters. */
export function newCardStickerId(now: number = Date.now(), random: () => number = Math.random): string {
  return `cs_${now.toString(36)}_${randomBase36(5, random)}`;
}

/** A stored link: target "text" and anchor "center" unless another valid one is stored; none when not a record. */
export function normalizePositionLink(stored: unknown): PositionLink | undefined {
  if (!isRecord(stored)) return undefined;
  const target = POSITION_TARGETS.find((entry) => entry === stored.target) ?? 'text';
  const anchor = POSITION_ANCHORS.find(([code]) => code === stored.anchor)?.[0] ?? 'center';
  return { target, anchor };
}

const round3 = (value: number): number => Math.round(value * 1000) / 1000;
const positive = (value: unknown): number | undefined => (isFiniteNumber(value) && value > 0 ? value : undefined);

export interface StickerOptions {
  readonly xPercent?: number;
  readonly yPercent?: number;
  readonly positionLink?: PositionLink;
  readonly id?: string;
}

/**
 * A new card sticker from a library sticker object (null for any other object or one without a
 * main file): sized so it stands at 0.6 of the object's default height fraction of the canvas,
 * a little above the title by default.
 */
export function stickerFromObject(object: LibraryObject, root: string, canvas: CanvasSize, options: StickerOptions = {}): CardSticker | null {
  if (object.type !== 'sticker' || !object.files.main) return null;
  const mediaType = libraryFileKind(object.files.main) === 'video' ? 'video' : 'image';
  const width = positive(object.media?.width) ?? UNKNOWN_STICKER_SIDE;
  const height = positive(object.media?.height) ?? UNKNOWN_STICKER_SIDE;
  const fraction = positive(object.defaults?.scale) ?? STANDARD_STICKER_SCALE;
  const durationSeconds = positive(object.media?.durationSeconds) ?? positive(object.defaults?.durationSeconds);
  return {
    id: options.id ?? newCardStickerId(),
    objectKey: object.key,
    name: object.name,
    path: libraryFilePath(root, object.files.main),
    mediaType,
    width,
    height,
    ...(durationSeconds !== undefined ? { durationSeconds } : {}),
    loop: mediaType === 'video' && object.media?.loop !== false,
    xPercent: options.xPercent ?? 0,
    yPercent: options.yPercent ?? -14,
    scale: Math.max(0.01, round3((canvas.height * fraction * 0.6) / height)),
    rotation: 0,
    opacity: 1,
    ...(options.positionLink ? { positionLink: options.positionLink } : {}),
  };
}

function readSticker(stored: unknown): CardSticker | undefined {
  if (!isRecord(stored) || typeof stored.id !== 'string' || stored.id === '' || typeof stored.path !== 'string') return undefined;
  const number = (key: string, fallback: number) => (isFiniteNumber(stored[key]) ? stored[key] : fallback);
  const positionLink = normalizePositionLink(stored.positionLink);
  const durationSeconds = positive(stored.durationSeconds);
  return {
    ...(stored as object),
    id: stored.id,
    objectKey: typeof stored.objectKey === 'string' ? stored.objectKey : '',
    name: typeof stored.name === 'string' ? stored.name : '',
    path: stored.path,
    mediaType: stored.mediaType === 'video' ? 'video' : 'image',
    width: positive(stored.width) ?? UNKNOWN_STICKER_SIDE,
    height: positive(stored.height) ?? UNKNOWN_STICKER_SIDE,
    ...(durationSeconds !== undefined ? { durationSeconds } : {}),
    loop: stored.loop === true,
    xPercent: number('xPercent', 0),
    yPercent: number('yPercent', -14),
    scale: number('scale', 1),
    rotation: number('rotation', 0),
    opacity: number('opacity', 1),
    ...(positionLink ? { positionLink } : {}),
  } as CardSticker;
}

/** The stickers a clip carries; entries without an id or a path are skipped. */
export function stickersOf(clip: { readonly [key: string]: unknown }): readonly CardSticker[] {
  const stored = clip[CARD_STICKERS_KEY];
  if (!Array.isArray(stored)) return [];
  return stored.map(readSticker).filter((sticker): sticker is CardSticker => sticker !== undefined);
}

/** The stickers that are drawn: those not hidden. */
export function visibleStickers(stickers: readonly CardSticker[]): readonly CardSticker[] {
  return stickers.filter((sticker) => sticker.hidden !== true);
}

function withStickers<C extends { readonly [key: string]: unknown }>(clip: C, stickers: readonly CardSticker[]): C {
  if (stickers.length === 0) return omitKeys(clip, [CARD_STICKERS_KEY]);
  return { ...clip, [CARD_STICKERS_KEY]: stickers };
}

export function addSticker<C extends { readonly [key: string]: unknown }>(clip: C, sticker: CardSticker): C {
  return withStickers(clip, [...stickersOf(clip), sticker]);
}

/** Merges the fields into the sticker with the id; the same clip when no sticker has it. */
export function updateSticker<C extends { readonly [key: string]: unknown }>(clip: C, id: string, fields: Partial<Omit<CardSticker, 'id'>>): C {
  const stickers = stickersOf(clip);
  if (!stickers.some((sticker) => sticker.id === id)) return clip;
  return withStickers(
    clip,
    stickers.map((sticker) => (sticker.id === id ? { ...sticker, ...fields, id } : sticker)),
  );
}

/** Removes the sticker with the id; the key goes when the list becomes empty. */
export function removeSticker<C extends { readonly [key: string]: unknown }>(clip: C, id: string): C {
  const stickers = stickersOf(clip);
  if (!stickers.some((sticker) => sticker.id === id)) return clip;
  return withStickers(
    clip,
    stickers.filter((sticker) => sticker.id !== id),
  );
}
