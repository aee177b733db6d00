// Plain requests of the settings dialog to the local render service: storage locations and the
// downloadable resources. A failed request fails with the reply's `error`, else the section's text.
import { jsonPost, requestServiceJson, type LocalServiceOptions } from '../bridge/localService.ts';

const STORAGE_FALLBACK = '存放位置暫時無法使用。';
const RESOURCES_FALLBACK = '連不到 App 的背景服務。請關掉設定再開一次。';

export interface StorageLocation {
  readonly path: string;
  readonly sizeBytes: number;
  readonly custom?: boolean;
  readonly reachable?: boolean;
  readonly locked?: boolean;
  readonly default?: string;
}

export interface StorageLocations {
  readonly models: StorageLocation;
  readonly cache: StorageLocation;
  readonly temp: StorageLocation;
}

export interface LocationChange extends StorageLocations {
  readonly previous?: string;
  readonly previousSizeBytes?: number;
  readonly moved?: boolean;
}

export interface ResourceEntry {
  readonly id: string;
  readonly group: string;
  readonly name: string;
  readonly nameEn?: string;
  readonly bytes: number;
  readonly receivedBytes: number;
  readonly status: 'installed' | 'downloading' | 'failed' | 'missing';
  readonly source?: string;
  readonly licence?: string;
  readonly error?: string;
}

export interface ResourceList {
  readonly groups: readonly { readonly id: string; readonly name: string; readonly nameEn?: string; readonly description?: string; readonly descriptionEn?: string }[];
  readonly resources: readonly ResourceEntry[];
  readonly directory: string;
}

export function createStorageClient(options: LocalServiceOptions = {}) {
  const get = (path: string, fallback: string) => requestServiceJson(path, { method: 'GET' }, fallback, options);
  const post = (path: string, body: unknown, fallback: string) => requestServiceJson(path, jsonPost(body), fallback, options);
  return {
    locations: async () => (await get('/storage/locations', STORAGE_FALLBACK)) as StorageLocations,
    setLocation: async (kind: 'models' | 'cache', path: string | null, move: boolean) =>
      (await post('/storage/locations/set', { kind, path, move }, STORAGE_FALLBACK)) as LocationChange,
    clearCache: async (path: string) => (await post('/storage/locations/clear-cache', { path }, STORAGE_FALLBACK)) as { readonly freedBytes: number },
    cleanTemp: async (all: boolean) => (await post('/storage/temp/clean', { all }, STORAGE_FALLBACK)) as { readonly removed: number; readonly freedBytes: number },
    reveal: async (path: string) => void (await post('/storage/reveal', { path }, STORAGE_FALLBACK)),
    resources: async () => (await get('/resources', RESOURCES_FALLBACK)) as ResourceList,
    resourceAction: async (id: string, action: 'download' | 'cancel' | 'remove') =>
      (await post(`/resources/${encodeURIComponent(id)}/${action}`, {}, RESOURCES_FALLBACK)) as ResourceList,
  };
}

export type StorageClient = ReturnType<typeof createStorageClient>;
