// Types of the plug-in preview cache module, for its tests.
export interface PluginPreviewEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly url?: URL }): unknown;
}

export function previewItems(items: unknown): { clipId: string; key: string; chunk: Record<string, unknown>; analysisError?: string }[];
export function lutFolder(env?: Record<string, string | undefined>): string;
export function listLuts(folder: string): string[];
export function pluginPreviewCacheRoot(env?: Record<string, string | undefined>): string;
export function pluginPreviewEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  loadEngine: () => Promise<unknown>;
  env?: Record<string, string | undefined>;
  cacheRoot?: string;
  log?: (line: string) => void;
}): PluginPreviewEndpoint[];
