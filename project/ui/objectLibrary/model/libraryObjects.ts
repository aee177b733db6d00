// Objects of the shared object library as the local render service lists them: reading its index,
// searching it, and the project assets made from an object's files.
import type { Asset } from '../../model/assets.ts';
import type { CanvasSize } from '../../model/canvas.ts';
import { isFiniteNumber, isRecord, type JsonRecord } from '../../model/records.ts';

export type LibraryObjectType = 'textCard' | 'sticker' | 'sound';

/** How the library names each object type in the pages. */
export const LIBRARY_TYPE_LABELS: { readonly [T in LibraryObjectType]: string } = { textCard: '字卡', sticker: '貼紙', sound: '音效' };

export interface LibraryObjectDefaults {
  readonly durationSeconds?: number;
  /** Height as a fraction of the canvas height. */
  readonly scale?: number;
  /** Position of the centre, 0..100. */
  readonly xPercent?: number;
  readonly yPercent?: number;
}

export interface LibraryObjectMedia {
  readonly width?: number;
  readonly height?: number;
  readonly durationSeconds?: number;
  readonly loop?: boolean;
}

export interface LibraryObject {
  readonly key: string;
  readonly version: number;
  readonly type: string;
  /** The object's id inside its pack (its key when the service names none). */
  readonly id?: string;
  /** The pack (sub-folder of the library) the object belongs to; empty when unknown. */
  readonly pack?: string;
  readonly name: string;
  readonly description: string;
  readonly category: string;
  readonly tags: readonly string[];
  /** Paths relative to the library root. */
  readonly files: { readonly main?: string; readonly sound?: string };
  readonly defaults?: LibraryObjectDefaults;
  readonly media?: LibraryObjectMedia;
  readonly thumb?: string;
  /** A picture shown while the pointer is over the object's card. */
  readonly preview?: string;
}

export interface LibraryIndex {
  /** Absolute folder the object files lie in. */
  readonly root: string;
  readonly objects: readonly LibraryObject[];
}

export const OBJECT_LIBRARY_ID = 'korvel-object-library';

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');
const pathOf = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

function numbers<K extends string>(stored: unknown, keys: readonly K[]): { [P in K]?: number } | undefined {
  if (!isRecord(stored)) return undefined;
  const result: { [P in K]?: number } = {};
  for (const key of keys) if (isFiniteNumber(stored[key])) result[key] = stored[key];
  return result;
}

function readObject(stored: JsonRecord): LibraryObject | undefined {
  const key = textOf(stored.key).trim();
  if (key === '') return undefined;
  const files = isRecord(stored.files) ? stored.files : {};
  const media = numbers(stored.media, ['width', 'height', 'durationSeconds'] as const);
  const loop = isRecord(stored.media) && typeof stored.media.loop === 'boolean' ? stored.media.loop : undefined;
  const defaults = numbers(stored.defaults, ['durationSeconds', 'scale', 'xPercent', 'yPercent'] as const);
  const main = pathOf(files.main);
  const sound = pathOf(files.sound);
  const thumb = pathOf(stored.thumb);
  const preview = pathOf(stored.preview);
  return {
    key,
    version: isFiniteNumber(stored.version) ? stored.version : 1,
    type: textOf(stored.type),
    id: textOf(stored.id).trim() || key,
    pack: textOf(stored.pack).trim(),
    name: textOf(stored.name) || key,
    description: textOf(stored.description),
    category: textOf(stored.category),
    tags: Array.isArray(stored.tags) ? stored.tags.filter((tag): tag is string => typeof tag === 'string') : [],
    files: { ...(main ? { main } : {}), ...(sound ? { sound } : {}) },
    ...(defaults ? { defaults } : {}),
    ...(media ? { media: loop === undefined ? media : { ...media, loop } } : {}),
    ...(thumb ? { thumb } : {}),
    ...(preview ? { preview } : {}),
  };
}

/** The service's index reply as the pages use it: objects without a key are left out. */
export function readLibraryIndex(reply: unknown): LibraryIndex {
  const stored = isRecord(reply) ? reply : {};
  const objects = Array.isArray(stored.objects) ? stored.objects.filter(isRecord).map(readObject) : [];
  return { root: textOf(stored.root), objects: objects.filter((object): object is LibraryObject => object !== undefined) };
}

/**
 * Whether two indexes show the same: the same root and count, and position by position the same
 * key, version, name, category, thumbnail, preview and tags. A poll that brings an equal index
 * keeps the one shown.
 */
export function sameLibraryIndex(a: LibraryIndex, b: LibraryIndex): boolean {
  if (a.root !== b.root || a.objects.length !== b.objects.length) return false;
  return a.objects.every((left, at) => {
    const right = b.objects[at]!;
    return (
      left.key === right.key &&
      left.version === right.version &&
      left.name === right.name &&
      left.category === right.category &&
      left.thumb === right.thumb &&
      left.preview === right.preview &&
      left.tags.length === right.tags.length &&
      left.tags.every((tag, index) => tag === right.tags[index])
    );
  });
}

/**
 * Objects of the type (all types when none) whose name, description, category, id and tags,
 * joined by spaces, hold the trimmed lower-case query; all of them for an empty query.
 */
export function searchLibraryObjects(objects: readonly LibraryObject[], type: string | undefined, query: string): readonly LibraryObject[] {
  const wanted = query.trim().toLowerCase();
  return objects.filter((object) => {
    if (type && object.type !== type) return false;
    if (wanted === '') return true;
    const haystack = [object.name, object.description, object.category, object.id ?? object.key, ...object.tags].join(' ').toLowerCase();
    return haystack.includes(wanted);
  });
}

/** A library file's absolute path: the root and the relative path with one slash between. */
export function libraryFilePath(root: string, file: string): string {
  return `${root.replace(/\/+$/, '')}/${file.replace(/^\/+/, '')}`;
}

function extensionOf(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot).toLowerCase();
}

/** Media kind of a library file by its extension: ".wav" audio, ".mov" video, anything else image. */
export function libraryFileKind(path: string): 'audio' | 'video' | 'image' {
  const extension = extensionOf(path);
  return extension === '.wav' ? 'audio' : extension === '.mov' ? 'video' : 'image';
}

/** Id of the asset made from an object's main file, or its sound file. */
export function libraryAssetId(object: Pick<LibraryObject, 'key' | 'version'>, file: 'main' | 'sound' = 'main'): string {
  return `objlib:${object.key}@v${object.version}${file === 'sound' ? '#sound' : ''}`;
}

const positive = (value: number | undefined): number | undefined => (isFiniteNumber(value) && value > 0 ? value : undefined);

/**
 * The project asset for one of an object's files, referenced from the library root; nothing when
 * the object lacks that file.
 */
export function libraryAsset(object: LibraryObject, root: string, projectFps: unknown, file: 'main' | 'sound' = 'main'): Asset | undefined {
  const relative = object.files[file];
  if (!relative) return undefined;
  const fps = isFiniteNumber(projectFps) && projectFps > 0 ? projectFps : 30;
  const path = libraryFilePath(root, relative);
  const type = libraryFileKind(relative);
  let durationSeconds: number;
  if (file === 'sound') durationSeconds = 1;
  else if (type === 'image') durationSeconds = positive(object.defaults?.durationSeconds) ?? 3;
  else durationSeconds = Math.max(0.05, positive(object.media?.durationSeconds) ?? positive(object.defaults?.durationSeconds) ?? 1);
  const width = file === 'main' ? positive(object.media?.width) : undefined;
  const height = file === 'main' ? positive(object.media?.height) : undefined;
  return {
    id: libraryAssetId(object, file),
    libraryId: OBJECT_LIBRARY_ID,
    libraryAssetId: object.key,
    objectLibrary: {
      key: object.key,
      version: object.version,
      type: file === 'sound' ? 'sound' : object.type,
      ...(object.defaults ? { defaults: object.defaults } : {}),
    },
    type,
    name: file === 'sound' ? `${object.name}（音效）` : object.name,
    path,
    sourcePath: path,
    storage: 'referenced',
    fps,
    durationSeconds,
    durationFrames: Math.max(1, Math.round(durationSeconds * fps)),
    ...(width !== undefined ? { width } : {}),
    ...(height !== undefined ? { height } : {}),
    ...(file === 'main' && object.thumb ? { thumbnailPath: libraryFilePath(root, object.thumb) } : {}),
  };
}

/** Both assets of an object: its main file and, when it has one, its sound file. */
export function libraryAssetsOf(object: LibraryObject, root: string, projectFps: unknown): readonly Asset[] {
  return [libraryAsset(object, root, projectFps, 'main'), libraryAsset(object, root, projectFps, 'sound')].filter((asset): asset is Asset => asset !== undefined);
}

/** A sticker's place when a library asset is dropped on the canvas. */
export interface StickerTransform {
  readonly scale: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly rotation: number;
  readonly opacity: number;
}

const round3 = (value: number): number => Math.round(value * 1000) / 1000;

/**
 * The default place of an object asset on a canvas: scaled so its height is the library's default
 * fraction of the canvas height (0.3 without one), centred on the library's default position.
 */
export function defaultStickerPlacement(asset: Pick<Asset, 'height'> & { readonly objectLibrary?: unknown }, canvas: CanvasSize): StickerTransform {
  const library = isRecord(asset.objectLibrary) ? asset.objectLibrary : {};
  const defaults = isRecord(library.defaults) ? library.defaults : {};
  const fraction = isFiniteNumber(defaults.scale) && defaults.scale > 0 ? defaults.scale : 0.3;
  const height = isFiniteNumber(asset.height) && asset.height > 0 ? asset.height : canvas.height;
  return {
    scale: Math.max(0.01, round3((canvas.height * fraction) / height)),
    xPercent: isFiniteNumber(defaults.xPercent) ? defaults.xPercent - 50 : 0,
    yPercent: isFiniteNumber(defaults.yPercent) ? defaults.yPercent - 50 : 0,
    rotation: 0,
    opacity: 1,
  };
}

export interface PercentBox {
  readonly widthPercent: number;
  readonly heightPercent: number;
  readonly leftPercent: number;
  readonly topPercent: number;
}

/** A placed sticker's box in percent of the canvas; an unknown size counts as the canvas size. */
export function stickerBoxPercent(
  size: { readonly width?: unknown; readonly height?: unknown },
  placement: Pick<StickerTransform, 'scale' | 'xPercent' | 'yPercent'>,
  canvas: CanvasSize,
): PercentBox {
  const width = isFiniteNumber(size.width) && size.width > 0 ? size.width : canvas.width;
  const height = isFiniteNumber(size.height) && size.height > 0 ? size.height : canvas.height;
  const widthPercent = ((width * placement.scale) / canvas.width) * 100;
  const heightPercent = ((height * placement.scale) / canvas.height) * 100;
  return { widthPercent, heightPercent, leftPercent: 50 + placement.xPercent - widthPercent / 2, topPercent: 50 + placement.yPercent - heightPercent / 2 };
}
