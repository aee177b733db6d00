// Types of the built-in text sounds module of the local service, for its tests and the engine.
export interface TextSoundEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly url: URL }): Promise<unknown>;
}
export const TEXT_SOUNDS_DIR: string;
export const TEXT_SOUND_TIMEOUT_MS: number;
export const TEXT_SOUND_IDS: readonly string[];
export const TEXT_SOUND_RECIPES: Readonly<Record<string, { seconds: number; tones: readonly { frequency: number; start: number; seconds: number }[] }>>;
export function textSoundArgs(id: string, output: string): string[];
export function textSoundEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  dataRoot: string;
  tools?: { ffmpeg: string };
  timeoutMs?: number;
}): TextSoundEndpoint[] & { ensure(id: string): Promise<string> };
