// Types of the object library module of the local service, for its tests.
export interface ObjectLibraryEndpoint {
  readonly method: string;
  readonly path: string;
  readonly bodyLimitBytes?: number;
  handle(request: { readonly body?: unknown }): unknown;
}

export const TEXT_STYLES_FILE: string;
export const TEXT_STYLES_BODY_LIMIT_BYTES: number;
export const TEXT_STYLES_MAX_COUNT: number;
export const PRESET_ID_MAX_LENGTH: number;

export function textStylesProblem(body: unknown): string | undefined;

export function objectLibraryEndpoints(options: {
  HttpError: new (status: number, message: string) => Error;
  dataRoot: string;
  log?: (line: string) => void;
}): ObjectLibraryEndpoint[];
