// The save actions' choice and texts: a project without a file path is saved through the save
// dialog, one with a path in place; the message names where it went, or the new project file an
// older ".json" project was saved as (the old file stays where it was).
import { comparableProjectPath } from './projectActions.ts';
import { nonBlankText } from '../model/records.ts';

interface SaveCommands<D> {
  saveProjectFile(project: D): Promise<unknown>;
  saveProjectFileAs(project: D): Promise<unknown>;
}

/** True when the document has no project file path (or only blanks). */
export function needsSaveAs(project: { readonly projectFilePath?: unknown }): boolean {
  return nonBlankText(project.projectFilePath) === undefined;
}

/** Saves in place, or through the save dialog when there is no path; nothing when the dialog was cancelled. */
export function saveProject<D extends { readonly projectFilePath?: unknown }>(project: D, commands: SaveCommands<D>): Promise<unknown> {
  return needsSaveAs(project) ? commands.saveProjectFileAs(project) : commands.saveProjectFile(project);
}

/** The part after the last "/", or the whole path when that part is empty. */
export function projectFileName(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return name === '' ? path : name;
}

/**
 * Whether two paths name the same project file: NFC, trailing slashes removed. Letter case counts,
 * as it does for the file names of this system.
 */
export function samePath(a: string, b: string): boolean {
  return comparableProjectPath(a) === comparableProjectPath(b);
}

/** The note for an older ".json" project saved as a ".kvcut" file, else nothing. */
export function legacyProjectMovedMessage(oldPath: string | undefined, newPath: string | undefined): string | undefined {
  if (!oldPath || !newPath || !/\.json$/iu.test(oldPath) || !/\.kvcut$/iu.test(newPath)) return undefined;
  return `已存成新的專案檔「${projectFileName(newPath)}」（雙擊就會用柯維迅裁打開）。舊的「${projectFileName(oldPath)}」留著沒動。`;
}

export function projectSavedMessage(project: { readonly projectFilePath?: unknown }): string {
  const path = nonBlankText(project.projectFilePath);
  return path === undefined ? '專案已儲存。' : `已儲存專案：${path}`;
}
