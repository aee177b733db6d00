// Saving a card into the object library: the categories offered, the name the form starts with,
// the tags of the tag field, and the request that goes to the library.
import type { CanvasSize } from '../../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { buildTextCardTemplate, saveTextCardToLibrary, stickersOf, type SaveTextCardRequest } from '../../../../../project/ui/objectLibrary/index.ts';

export const CARD_CATEGORIES = ['標題', '字幕條', '強調', '對話框', '綜藝', '說明標籤'] as const;
export const CARD_NAME_LENGTH = 20;
export const NAME_MISSING = '請輸入名稱';

/** The first `count` characters (code points) of the trimmed text. */
export function firstCharacters(text: string, count: number): string {
  return Array.from(text.trim()).slice(0, count).join('');
}

/** The first `count` characters of the clip's trimmed text; none when it has no text. */
export const clipTextStart = (clip: Clip, count: number): string => firstCharacters(typeof clip.text === 'string' ? clip.text : '', count);

/** The name field's first value: the first 20 characters of the trimmed text. */
export function defaultCardName(clip: Clip): string {
  return clipTextStart(clip, CARD_NAME_LENGTH);
}

/** The tags of the tag field: split at commas (ASCII and full-width), "、" and white space, empty ones dropped. */
export function splitCardTags(text: string): readonly string[] {
  return text
    .split(/[,，、\s]+/u)
    .map((tag) => tag.trim())
    .filter((tag) => tag !== '');
}

/** How many of the card's stickers a saved card keeps (those that name a library object). */
export function savedStickerCount(clip: Clip): number {
  return stickersOf(clip).filter((sticker) => sticker.objectKey !== '').length;
}

/** The library request for the card, or the reason it cannot be sent. */
export function cardSaveRequest(
  clip: Clip,
  fields: { readonly name: string; readonly category: string; readonly tags: string },
  canvas: CanvasSize,
  fps: number,
): SaveTextCardRequest | { readonly error: string } {
  const name = firstCharacters(fields.name, CARD_NAME_LENGTH);
  if (name === '') return { error: NAME_MISSING };
  return { name, category: fields.category, tags: splitCardTags(fields.tags), template: buildTextCardTemplate(clip, canvas, fps) };
}

/** Saves the card and answers the message the panel shows. */
export async function saveCard(
  request: SaveTextCardRequest,
  save: (request: SaveTextCardRequest) => Promise<string> = saveTextCardToLibrary,
): Promise<{ readonly ok: boolean; readonly message: string }> {
  try {
    const key = await save(request);
    return { ok: true, message: `已存進物件資料庫的「我的字卡」（${key}）` };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}
