// Types of the agent project and asset endpoints module, for the tests.
export const MAX_LOOKUP_PATHS: number;
export const MAX_IMPORT_PATHS: number;
export const FIND_MAX_DEPTH: number;
export const FIND_MAX_ENTRIES: number;
export function findFilesByName(folder: string, names: readonly string[], bounds?: { maxDepth?: number; maxEntries?: number }): Record<string, string>;
export interface AgentProjectEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): unknown;
}
export function agentProjectEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  probe: (body: { path: string; fps: number }) => Promise<Record<string, unknown>>;
  now?: () => number;
}): AgentProjectEndpoint[];
