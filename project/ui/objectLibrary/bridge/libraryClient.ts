// The object library's calls to the local render service: its index, file addresses, card files,
// the library manager, saving a title as a new text card, and the user's own text styles.
import { fetchOf, jsonPost, readJsonOrNull, replyErrorText, type LocalServiceOptions } from '../../../../pages/ground/bridge/localService.ts';
import { SERVICE_ROUTES } from '../../../../runtime/scripts/service-routes.mjs';
import { RENDER_SERVICE_ORIGIN } from '../../../../pages/ground/service/renderServiceOrigin.ts';
import { isRecord } from '../../model/records.ts';
import { readLibraryIndex, type LibraryIndex, type LibraryObject } from '../model/libraryObjects.ts';
import { objectPackOf, type SoundImportResult } from '../model/soundShelf.ts';
import { readTextCardFile, type TextCardFile } from '../model/textCards.ts';

export const OBJECT_LIBRARY_PATH = SERVICE_ROUTES.objectLibrary;
export const LIBRARY_UNREADABLE = '讀不到物件資料庫';
export const CARD_NOT_SAVED = '存不進物件資料庫';
export const SOUND_SHELF_UNAVAILABLE = '音效架暫時無法使用（本機服務還沒啟動？）';

function libraryUrl(path: string, options: LocalServiceOptions): string {
  return `${options.baseUrl ?? RENDER_SERVICE_ORIGIN}${OBJECT_LIBRARY_PATH}${path}`;
}

/** The library's index; any failure (service down, bad reply) raises "讀不到物件資料庫". */
export async function fetchLibraryIndex(options: LocalServiceOptions = {}): Promise<LibraryIndex> {
  let response: Response;
  try {
    response = await fetchOf(options)(libraryUrl('/api/library', options), { method: 'GET' });
  } catch {
    throw new Error(LIBRARY_UNREADABLE);
  }
  const reply = await readJsonOrNull(response);
  if (!response.ok || !isRecord(reply)) throw new Error(LIBRARY_UNREADABLE);
  return readLibraryIndex(reply);
}

/** The address of a library file (path relative to the library root); empty text for no path. */
export function libraryFileUrl(path: string | undefined, options: Pick<LocalServiceOptions, 'baseUrl'> = {}): string {
  if (!path) return '';
  return libraryUrl(`/file?p=${encodeURIComponent(path)}`, options);
}

/** A text card's file; nothing for another object, one without a main file, or any failed or unreadable reply. */
export async function fetchTextCardFile(object: LibraryObject, options: LocalServiceOptions = {}): Promise<TextCardFile | undefined> {
  if (object.type !== 'textCard' || !object.files.main) return undefined;
  try {
    const response = await fetchOf(options)(libraryFileUrl(object.files.main, options), { method: 'GET' });
    if (!response.ok) return undefined;
    return readTextCardFile(await readJsonOrNull(response));
  } catch {
    return undefined;
  }
}

/** Asks the service to open its library manager; the reply carries nothing the pages use. */
export async function openLibraryManager(options: LocalServiceOptions = {}): Promise<void> {
  await fetchOf(options)(libraryUrl('/api/open-manager', options), { method: 'POST' });
}

export interface SaveTextCardRequest {
  readonly name: string;
  readonly category: string;
  readonly tags: readonly string[];
  readonly template: TextCardFile;
}

/**
 * Saves a card into the library and resolves with its new key. A failed reply, or one without a
 * key, raises the reply's `error`; a service that cannot be reached raises "存不進物件資料庫".
 */
export async function saveTextCardToLibrary(request: SaveTextCardRequest, options: LocalServiceOptions = {}): Promise<string> {
  let response: Response;
  try {
    response = await fetchOf(options)(libraryUrl('/api/text-cards/save', options), jsonPost(request));
  } catch {
    throw new Error(CARD_NOT_SAVED);
  }
  const reply = await readJsonOrNull(response);
  const key = isRecord(reply) && typeof reply.key === 'string' && reply.key !== '' ? reply.key : undefined;
  if (!response.ok || !key) throw new Error(replyErrorText(reply) ?? CARD_NOT_SAVED);
  return key;
}

/** The user's own text styles as the service keeps them; `exists` is false until a list was ever stored. */
export interface ServiceTextStyles {
  readonly exists: boolean;
  readonly styles: readonly unknown[];
}

/**
 * The user's text styles on the service, read past any cache. Nothing when the service cannot be
 * reached, answers a failure or a reply that is not JSON: the caller carries on with its own list.
 */
export async function fetchTextStyles(options: LocalServiceOptions = {}): Promise<ServiceTextStyles | undefined> {
  try {
    const response = await fetchOf(options)(`${options.baseUrl ?? RENDER_SERVICE_ORIGIN}${SERVICE_ROUTES.objectLibraryTextStyles}`, {
      method: 'GET',
      cache: 'no-store',
    });
    if (!response.ok) return undefined;
    const reply = await readJsonOrNull(response);
    if (!isRecord(reply)) return undefined;
    return { exists: reply.exists === true, styles: Array.isArray(reply.styles) ? reply.styles : [] };
  } catch {
    return undefined;
  }
}

/** Stores `styles` as the user's text styles on the service; true when the service took them. */
export async function replaceTextStyles(styles: readonly unknown[], options: LocalServiceOptions = {}): Promise<boolean> {
  try {
    const response = await fetchOf(options)(`${options.baseUrl ?? RENDER_SERVICE_ORIGIN}${SERVICE_ROUTES.objectLibraryTextStylesReplace}`, jsonPost({ styles }));
    return response.ok;
  } catch {
    return false;
  }
}

// A request of the sound shelf: JSON out, JSON back (an unreadable reply counts as {}); a reply that
// is not a success fails with its `error`, else with the shelf's fixed message.
async function shelfRequest(path: string, body: unknown, options: LocalServiceOptions): Promise<Readonly<Record<string, unknown>>> {
  let response: Response;
  try {
    response = await fetchOf(options)(libraryUrl(path, options), jsonPost(body));
  } catch {
    throw new Error(SOUND_SHELF_UNAVAILABLE);
  }
  const read = await readJsonOrNull(response);
  const reply = isRecord(read) ? read : {};
  if (!response.ok || reply.ok === false) throw new Error(replyErrorText(reply) ?? SOUND_SHELF_UNAVAILABLE);
  return reply;
}

/** Takes sound files into the shelf ("我的音效"); answers one result a file, as the service reports them. */
export async function importSounds(paths: readonly string[], options: LocalServiceOptions = {}): Promise<readonly SoundImportResult[]> {
  const reply = await shelfRequest('/api/sounds/import', { paths }, options);
  const results = Array.isArray(reply.results) ? reply.results.filter(isRecord) : [];
  return results.map((result) => ({
    ok: result.ok === true,
    path: typeof result.path === 'string' ? result.path : '',
    ...(typeof result.error === 'string' ? { error: result.error } : {}),
  }));
}

/** Moves an object of the shelf into the library's trash. */
export async function deleteSound(object: Pick<LibraryObject, 'key' | 'id' | 'pack'>, options: LocalServiceOptions = {}): Promise<void> {
  const pack = objectPackOf(object);
  const id = object.id && object.id !== object.key ? object.id : object.key.slice(object.key.indexOf('/') + 1);
  await shelfRequest(`/api/objects/${encodeURIComponent(pack)}/${encodeURIComponent(id)}/delete`, {}, options);
}
