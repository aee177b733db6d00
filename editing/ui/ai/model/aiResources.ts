// What an AI request may use besides the project: the canvas, the object library's stickers and text
// cards, the pop text styles and the installed fonts. The AI names stickers and cards by key; the
// plan's operations get the library's own data for those keys before they are reviewed.
import { popStyles } from '../../../../pages/ui/textCards/presetTables.ts';
import { canvasSizeForStyleGuide } from '../../../../project/ui/model/canvas.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { libraryAsset, type LibraryIndex, type LibraryObject } from '../../../../project/ui/objectLibrary/model/libraryObjects.ts';
import { cardStickersFromCard, textCardClipContent, type TextCardFile } from '../../../../project/ui/objectLibrary/model/textCards.ts';

/** A library object as the AI sees it. */
export interface AiLibraryEntry {
  readonly key: string;
  readonly name: string;
  readonly category: string;
  readonly tags: readonly string[];
  readonly description: string;
  readonly durationSeconds?: number;
}

export interface AiResources {
  readonly canvas: { readonly width: number; readonly height: number };
  readonly stickers: readonly (AiLibraryEntry & { readonly defaultHeightRatio?: number })[];
  readonly popStyles: readonly { readonly id: string; readonly name: string; readonly sampleText: string }[];
  readonly textCards: readonly AiLibraryEntry[];
  readonly fonts: readonly string[];
}

/** Where the resources come from; a source that fails counts as empty. */
export interface AiResourceSources {
  readonly libraryIndex: () => Promise<LibraryIndex>;
  readonly fontFamilies: () => Promise<readonly string[]>;
  readonly textCardFile: (object: LibraryObject) => Promise<TextCardFile | undefined>;
}

const MAX_STICKERS = 120;
const MAX_TEXT_CARDS = 80;
const MAX_FONTS = 70;
const MAX_TAGS = 8;
const MAX_DESCRIPTION = 80;
const BOLD_LOOKING = /bold|black|heavy|粗/i;

async function orEmpty<T>(read: () => Promise<T>, empty: T): Promise<T> {
  try {
    return await read();
  } catch {
    return empty;
  }
}

function positive(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined;
}

/** The installed families without hidden or repeated names, bold-looking ones first. */
export function aiFontList(families: readonly unknown[]): readonly string[] {
  const names = [...new Set(families.filter((name): name is string => typeof name === 'string').map((name) => name.trim()))].filter(
    (name) => name !== '' && !name.startsWith('.'),
  );
  return [...names.filter((name) => BOLD_LOOKING.test(name)), ...names.filter((name) => !BOLD_LOOKING.test(name))].slice(0, MAX_FONTS);
}

export async function collectAiResources(document: ProjectDocument, sources: AiResourceSources): Promise<AiResources> {
  const [index, families] = await Promise.all([orEmpty(sources.libraryIndex, { root: '', objects: [] }), orEmpty(sources.fontFamilies, [])]);
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const described = (object: LibraryObject) => ({
    key: object.key,
    name: object.name,
    category: object.category,
    tags: object.tags.slice(0, MAX_TAGS),
    description: [...object.description].slice(0, MAX_DESCRIPTION).join(''),
  });
  const stickers = index.objects
    .filter((object) => object.type === 'sticker')
    .slice(0, MAX_STICKERS)
    .map((object) => {
      const durationSeconds = positive(object.defaults?.durationSeconds) ?? positive(object.media?.durationSeconds);
      const defaultHeightRatio = positive(object.defaults?.scale);
      return { ...described(object), ...(durationSeconds ? { durationSeconds } : {}), ...(defaultHeightRatio ? { defaultHeightRatio } : {}) };
    });
  const textCards = index.objects
    .filter((object) => object.type === 'textCard')
    .slice(0, MAX_TEXT_CARDS)
    .map((object) => {
      const durationSeconds = positive(object.defaults?.durationSeconds) ?? positive(object.media?.durationSeconds);
      return { ...described(object), ...(durationSeconds ? { durationSeconds } : {}) };
    });
  return {
    canvas: { width: canvas.width, height: canvas.height },
    stickers,
    popStyles: popStyles().map((style) => ({ id: style.id, name: style.name, sampleText: style.sampleText })),
    textCards,
    fonts: aiFontList(families),
  };
}

/**
 * The operations with the library's data for the stickers and text cards they name: a sticker gets
 * its asset, a text card its clip data (length, sound asset and stickers). Keys that name nothing,
 * and every operation when the library cannot be read, stay as they were.
 */
export async function resolveLibraryOperations(operations: readonly unknown[], document: ProjectDocument, sources: AiResourceSources): Promise<readonly unknown[]> {
  const named = (op: unknown) => isRecord(op) && (op.op === 'add_library_object' || op.op === 'add_text_card');
  if (!operations.some(named)) return operations;
  const index = await orEmpty(sources.libraryIndex, { root: '', objects: [] });
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const fps = positive(document.fps) ?? 30;
  return Promise.all(
    operations.map(async (op) => {
      if (!isRecord(op) || !named(op)) return op;
      const wanted = op.op === 'add_library_object' ? 'sticker' : 'textCard';
      const object = index.objects.find((entry) => entry.key === op.objectKey && entry.type === wanted);
      if (!object) return op;
      if (wanted === 'sticker') {
        const asset = libraryAsset(object, index.root, fps);
        return asset ? { ...op, resolved: { asset } } : op;
      }
      const card = await orEmpty(() => sources.textCardFile(object), undefined);
      if (!card) return op;
      const soundAsset = libraryAsset(object, index.root, fps, 'sound');
      const content = textCardClipContent(object, card, canvas, fps, soundAsset?.id);
      const { stickers } = cardStickersFromCard(card, index, canvas);
      return { ...op, resolved: { ...content, ...(soundAsset ? { soundAsset } : {}), stickers } };
    }),
  );
}
