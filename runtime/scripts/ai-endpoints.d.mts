// Types of the AI endpoints module, for the tests.
export const NO_AI_MESSAGE: string;
export interface AiEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): unknown;
}
export function aiEndpoints(options: { HttpError: new (status: number, message: string) => Error }): AiEndpoint[];
