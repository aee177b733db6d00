// Types of the Premiere and After Effects sync module, for the tests.
export const SYNC_PLAN_LIMIT_BYTES: number;
export const NO_PREMIERE_MESSAGE: string;
export const NO_AFTER_EFFECTS_MESSAGE: string;
export interface InterchangeSyncEndpoint {
  readonly method: string;
  readonly path: string;
  readonly bodyLimitBytes?: number;
  handle(request: { readonly body?: unknown; readonly params?: Readonly<Record<string, string>> }): unknown;
}
export function interchangeSyncEndpoints(options: { HttpError: new (status: number, message: string) => Error }): InterchangeSyncEndpoint[];
