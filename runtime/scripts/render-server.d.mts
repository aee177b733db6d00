// Types of the local render service module, for the tests that start it in their own process.
import type { Server } from 'node:http';

/** The export engine the render endpoints drive (the bundled one, or a test's own). */
export interface RenderEngine {
  runExport(request: Record<string, unknown>, hooks: { onProgress(percent: number): void; signal: AbortSignal }): Promise<unknown>;
  renderStillFrame(request: Record<string, unknown>, tools: Record<string, string>, workDir: string): Promise<unknown>;
  findRenderTools(env?: Record<string, string | undefined>): { nativeRender: string; overlayforge: string; ffmpeg: string; ffprobe: string };
}

export interface RenderServerOptions {
  port?: number;
  log?: (line: string) => void;
  engine?: RenderEngine;
  loadEngine?: () => Promise<RenderEngine>;
  env?: Record<string, string | undefined>;
  dataRoot?: string;
  outputRoot?: string;
}

export const HOST: string;
export const DEFAULT_PORT: number;
export const BODY_LIMIT_BYTES: number;
export function isAllowedOrigin(origin: string): boolean;
export function isLoopbackHost(hostHeader: string | undefined): boolean;
export function escapeLogText(text: unknown): string;
export function startRenderServer(options?: RenderServerOptions): Server;
