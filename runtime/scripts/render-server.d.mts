// Types of the local render service module, for the tests that start it in their own process.
import type { Server } from 'node:http';
import type { findRenderTools, renderStillFrame, runExport } from '../render/index.ts';

/** The export engine the render endpoints drive (the bundled one, or a test's own). */
export interface RenderEngine {
  runExport: typeof runExport;
  renderStillFrame: typeof renderStillFrame;
  findRenderTools: typeof findRenderTools;
}

export interface RenderServerOptions {
  port?: number;
  log?: (line: string) => void;
  /** The secret every request must present; without it, the user's token file decides. */
  token?: string;
  engine?: RenderEngine;
  loadEngine?: () => Promise<RenderEngine>;
  env?: Record<string, string | undefined>;
  dataRoot?: string;
  outputRoot?: string;
}

export const HOST: string;
export const DEFAULT_PORT: number;
export const BODY_LIMIT_BYTES: number;
export const DEV_SERVER_PORT: number;
export const LOG_LINE_LIMIT: number;
export function isAllowedOrigin(origin: string): boolean;
export function logLine(text: unknown): string;
export function maskedRequestTarget(target: string): string;
export function isLoopbackHost(hostHeader: string | undefined): boolean;
export function escapeLogText(text: unknown): string;
/** The service's HTTP server; `cancelRenders` ends every render before the service stops. */
export function startRenderServer(options?: RenderServerOptions): Server & { cancelRenders(waitMs?: number): Promise<void> };
