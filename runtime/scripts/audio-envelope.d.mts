// Types of the audio envelope module, for the tests.
export const ENVELOPE_HOP_SECONDS: number;
export const ENVELOPE_SAMPLE_RATE: number;
export interface Envelope {
  hop: number;
  left: number[];
  right: number[];
  leftPeak: number[];
  rightPeak: number[];
}
export function envelopeBuilder(sampleRate?: number, hop?: number): { push(chunk: Buffer): void; finish(): Envelope };
export interface AudioEnvelopeEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): Promise<Envelope>;
}
export function audioEnvelopeEndpoints(options: { HttpError: new (status: number, message: string) => Error; tools?: { ffmpeg: string } }): AudioEnvelopeEndpoint[];
