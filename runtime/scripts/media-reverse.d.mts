// Types of the reverse module, for the tests and benchmarks.
export const REVERSE_SEGMENT_SECONDS: number;
export function reverseSegments(start: number, duration: number, segment?: number): [number, number][];
export function allowedOutputFolder(
  HttpError: new (status: number, message: string) => Error,
  asked: unknown,
  projectRoot: unknown,
  fallbackName: string,
  env?: NodeJS.ProcessEnv,
): string;
export interface ReverseEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body: unknown }): Promise<{ ok: boolean; outputPath: string }>;
}
export function reverseEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  tools?: { ffmpeg: string };
  env?: NodeJS.ProcessEnv;
}): ReverseEndpoint[];
