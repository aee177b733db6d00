// The export panel's remembered choices in browser storage. Storage that fails (no storage, quota,
// a blocked origin) is ignored: reads give the defaults and writes do nothing.
import { purposePreset, type PurposeId } from './presets.ts';

export const PURPOSE_KEY = 'korvel-editor:export-purpose';
export const LOUDNORM_KEY = 'korvel-editor:export-loudnorm';
export const DIRECTORY_KEY = 'korvel-editor:last-export-directory';

/** The part of the storage interface the panel uses. */
export type ExportStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function defaultStorage(): ExportStorage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

function read(key: string, storage: ExportStorage | undefined): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(change: (storage: ExportStorage) => void, storage: ExportStorage | undefined): void {
  try {
    if (storage) change(storage);
  } catch {
    // Remembering is a convenience; the export works without it.
  }
}

export function readPurpose(storage = defaultStorage()): PurposeId {
  return purposePreset(read(PURPOSE_KEY, storage)).id;
}

export function writePurpose(id: PurposeId, storage = defaultStorage()): void {
  write((s) => s.setItem(PURPOSE_KEY, id), storage);
}

/** Off unless "1" is stored. */
export function readLoudnorm(storage = defaultStorage()): boolean {
  return read(LOUDNORM_KEY, storage) === '1';
}

export function writeLoudnorm(on: boolean, storage = defaultStorage()): void {
  write((s) => s.setItem(LOUDNORM_KEY, on ? '1' : '0'), storage);
}

/** The remembered folder, trimmed; empty when none. */
export function readDirectory(storage = defaultStorage()): string {
  return (read(DIRECTORY_KEY, storage) ?? '').trim();
}

/** Remembers the folder (trimmed); an empty folder forgets it. */
export function writeDirectory(directory: string, storage = defaultStorage()): void {
  const trimmed = directory.trim();
  write((s) => (trimmed ? s.setItem(DIRECTORY_KEY, trimmed) : s.removeItem(DIRECTORY_KEY)), storage);
}
