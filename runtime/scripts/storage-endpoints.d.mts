// Types of the storage endpoints module, for the tests that call its handlers directly.
export interface StorageEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly params?: Record<string, string> }): unknown;
}

export function serviceDataRoot(env?: Record<string, string | undefined>): string;

export function storageEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  dataRoot?: string;
  env?: Record<string, string | undefined>;
  openFolder?: (folder: string) => void;
  inUse?: () => Set<string>;
}): StorageEndpoint[];

/** The file, inside a storage location, that lists the entries the service made there. */
export const STORAGE_RECORD: string;
export function recordedEntries(folder: string): string[];
export function writeRecordedEntries(folder: string, names: readonly string[]): void;
