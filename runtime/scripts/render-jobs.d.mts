// Types of the render jobs module, for the tests.
import type { RenderEngine } from './render-server.mjs';

export const RENDER_FORMATS: readonly string[];
export const ENGINE_MISSING: string;
export function missingToolMessage(tools: Record<string, string> | undefined): string | undefined;

/** One route of the render endpoint table, as the service's router calls it. */
export interface RenderEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly params?: Record<string, string> }): unknown;
}

export function renderEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  loadEngine?: () => Promise<RenderEngine>;
  env?: Record<string, string | undefined>;
  outputRoot?: string;
  workRoot: string;
  activeWorkDirs?: Set<string>;
  log?: (line: string) => void;
  readyTextCard?: (key: string) => string | undefined;
}): RenderEndpoint[];
