// The sound shelf ("我的音效"): the library pack the user's imported sounds go into, the files it
// takes, and what an import says when it is done.

/** The pack of the library that holds the user's own sounds; only its objects can be deleted. */
export const SOUND_SHELF_PACK = 'my-sounds';

/** The sound files an import offers to pick. */
export const SOUND_FILE_EXTENSIONS: readonly string[] = ['wav', 'mp3', 'm4a', 'aac', 'flac', 'ogg', 'opus', 'aif', 'aiff', 'caf', 'wma', 'mp4', 'mov', 'm4v'];

/** How many failed files an import summary names. */
const LISTED_FAILURES = 3;

export interface SoundImportResult {
  readonly ok: boolean;
  readonly path: string;
  readonly error?: string;
}

/** The part of a path after its last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** The pack an object of the library belongs to: as the service names it, else the part of its key before "/". */
export function objectPackOf(object: { readonly pack?: string; readonly key: string }): string {
  return object.pack || object.key.slice(0, Math.max(0, object.key.indexOf('/')));
}

/** Whether an object of the library sits on the shelf, so the user may delete it. */
export function isShelfSound(object: { readonly type: string; readonly pack?: string; readonly key: string }): boolean {
  return object.type === 'sound' && objectPackOf(object) === SOUND_SHELF_PACK;
}

/**
 * What an import says: how many sounds it added (or that it added none), then either "。" or the
 * failures, the first three named by file and reason, "…" when there were more.
 */
export function soundImportSummary(results: readonly SoundImportResult[]): string {
  const added = results.filter((result) => result.ok).length;
  const failed = results.filter((result) => !result.ok);
  const head = added > 0 ? `已加入 ${added} 個音效到「我的音效」` : '沒有加入任何音效';
  if (failed.length === 0) return `${head}。`;
  const named = failed.slice(0, LISTED_FAILURES).map((result) => `${fileNameOf(result.path)}（${result.error ?? ''}）`);
  return `${head}；${failed.length} 個失敗：${named.join('、')}${failed.length > LISTED_FAILURES ? '…' : ''}`;
}
