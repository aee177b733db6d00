// Plain requests of the settings dialog to the local render service: storage locations and the
// downloadable resources. A failed request fails with the reply's `error`, else the section's text.
import { routePath, SERVICE_ROUTES as ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { jsonPost, requestServiceJson, type LocalServiceOptions } from '../../../pages/ground/bridge/localService.ts';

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
    locations: async () => (await get(ROUTES.storageLocations, STORAGE_FALLBACK)) as StorageLocations,
    setLocation: async (kind: 'models' | 'cache', path: string | null, move: boolean) =>
      (await post(ROUTES.storageLocationsSet, { kind, path, move }, STORAGE_FALLBACK)) as LocationChange,
    clearCache: async (path: string) => (await post(ROUTES.storageClearCache, { path }, STORAGE_FALLBACK)) as { readonly freedBytes: number },
    cleanTemp: async (all: boolean) => (await post(ROUTES.storageTempClean, { all }, STORAGE_FALLBACK)) as { readonly removed: number; readonly freedBytes: number },
    reveal: async (path: string) => void (await post(ROUTES.storageReveal, { path }, STORAGE_FALLBACK)),
    resources: async () => (await get(ROUTES.resources, RESOURCES_FALLBACK)) as ResourceList,
    resourceAction: async (id: string, action: 'download' | 'cancel' | 'remove') =>
      (await post(routePath(ROUTES.resourceAction, { id, action }), {}, RESOURCES_FALLBACK)) as ResourceList,
  };
}

export type StorageClient = ReturnType<typeof createStorageClient>;
