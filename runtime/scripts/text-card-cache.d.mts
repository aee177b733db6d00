// Types of the text-card cache module, for its tests.
export interface TextCardCacheEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): unknown;
}

export function userCacheRoot(env?: Record<string, string | undefined>): string;
export function cardPlace(projectFilePath: unknown, env?: Record<string, string | undefined>): { location: 'project' | 'temp'; renderFolder: string };
export function syncItems(items: unknown): { clipId: string; key: string; width: number; height: number; frames: number }[];

export function textCardCacheEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  loadEngine: () => Promise<unknown>;
  env?: Record<string, string | undefined>;
  log?: (line: string) => void;
}): TextCardCacheEndpoint[] & {
  readyPath(key: string): string | undefined;
  idle(): Promise<void>;
  close(): void;
};
