// Types of the transcription module, for the tests.
export declare const NO_SPEECH_MODEL_MESSAGE: string;
export interface TranscriptionEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly params: Record<string, string> }): unknown;
}
export function transcriptionEndpoints(options: { HttpError: new (status: number, message: string) => Error }): TranscriptionEndpoint[];
