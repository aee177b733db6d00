// Types of the object library module of the local service, for its tests.
export interface ObjectLibraryEndpoint {
  readonly method: string;
  readonly path: string;
  readonly bodyLimitBytes?: number;
  readonly raw?: boolean;
  handle(request: { readonly body?: unknown; readonly params?: Record<string, string> }): unknown;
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
  env?: Record<string, string | undefined>;
  tools?: { readonly ffmpeg: string };
}): ObjectLibraryEndpoint[];

export const OBJECT_LIBRARY_ROUTES: {
  readonly index: string;
  readonly file: string;
  readonly openManager: string;
  readonly saveTextCard: string;
  readonly importSounds: string;
  readonly deleteObject: string;
};
export const SOUND_EXTENSIONS: readonly string[];
export const IMPORT_MAX_FILES: number;
export const LIBRARY_SWITCHED_OFF: string;
export function textCardProblem(body: unknown): string | undefined;
