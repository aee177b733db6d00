// Types of the person matte module, for the tests.
export function findMatteProgram(env?: Record<string, string | undefined>): string;
export function matteOutputPath(HttpError: new (status: number, message: string) => Error, wanted: unknown): string;
export interface PersonMatteEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown; readonly params?: Record<string, string> }): unknown;
}
export function personMatteEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  env?: Record<string, string | undefined>;
  program?: string;
}): PersonMatteEndpoint[];
