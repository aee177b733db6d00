// Types of the media endpoints module, for the tests.
export function contentTypeFor(file: string): string;
export function byteRange(header: string | undefined, size: number): { start: number; end: number } | 'unsatisfiable' | undefined;
export const MAX_FRAME_RATE: number;
export const IMAGE_EXTENSIONS: ReadonlySet<string>;
export function assetFieldsFromProbe(file: string, reply: unknown, fps: number, stderr?: string): Record<string, unknown>;
/** One route of the media endpoint table, as the service's router calls it. */
export interface MediaEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): unknown;
}
export function mediaEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  tools?: { ffmpeg: string; ffprobe: string };
  cacheRoot: string;
}): MediaEndpoint[];
export function channelStatsFromAstats(report: string, channels: number | null | undefined): Record<string, number | null>;
