// Types of the sound processing module, for the tests.
export const CANCELLED: string;
export const STEMS_UNAVAILABLE: string;
export const DENOISE_UNAVAILABLE: string;
export const ENHANCE_UNAVAILABLE: string;
export const BEAT_TRACKER: string;
export function processingGraph(config: unknown, fxFilterChain: (fx: unknown) => readonly string[]): { graph?: string; error?: string };
export function parseEbur128Summary(log: string): { integrated: number | null; range: number | null; truePeak: number | null };
export function parseTimes(text: string): number[];
export function beatGrid(trackerBeats: readonly number[], onsets: readonly number[], durationSeconds: number): number[];
export interface AudioStudioEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly params?: Record<string, string> }): unknown;
}
export function audioStudioEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  cacheRoot: string;
  loadEngine: () => Promise<unknown>;
  tools?: { ffmpeg: string; aubio: string };
}): AudioStudioEndpoint[] & { processAudio(request: { path: string; config: unknown }, signal?: AbortSignal): Promise<string> };
