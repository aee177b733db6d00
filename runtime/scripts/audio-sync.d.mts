// Types of the sound alignment module, for the tests and benchmarks.
export const SYNC_RATE: number;
export const MAX_SYNC_PATHS: number;
export function decodeMono(file: string, options?: { ffmpeg?: string; rate?: number }): Promise<Float32Array>;
export function crossCorrelationLag(reference: Float32Array, other: Float32Array): { lag: number; confidence: number };
export interface AudioSyncEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body: unknown }): Promise<{ offsets: { lagSeconds: number; confidence: number }[] }>;
}
export function audioSyncEndpoints(options: { HttpError: new (status: number, message: string) => Error; tools?: { ffmpeg: string } }): AudioSyncEndpoint[];
