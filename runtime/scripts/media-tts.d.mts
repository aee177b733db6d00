// Types of the text-to-speech module, for the tests.
export const TTS_VOICES: { name: string; locale: string; language: string }[];
export const MAX_TTS_TEXT: number;
export const MAX_TTS_ITEMS: number;
export function wordsPerMinute(speed: unknown): number;
export function wavSeconds(file: string): number;
export interface TtsEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): Promise<unknown>;
}
export function ttsEndpoints(options: { HttpError: new (status: number, message: string) => Error; tools?: { espeak: string }; env?: NodeJS.ProcessEnv }): TtsEndpoint[];
