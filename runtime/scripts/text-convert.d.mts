// Types of the script conversion module, for the tests and the benchmark.
export declare const CONVERT_CONFIGS: Readonly<Record<string, string>>;
export declare const MAX_CONVERT_BYTES: number;
export declare const CONVERT_TIMEOUT_MS: number;
export declare const NO_OPENCC_MESSAGE: string;
export function runOpencc(program: string, configFile: string, text: string, options?: { timeoutMs?: number; maxBytes?: number }): Promise<string>;
export interface TextConvertEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly body?: unknown }): Promise<unknown>;
}
export function textConvertEndpoints(options: { HttpError: new (status: number, message: string) => Error; program?: string; timeoutMs?: number }): TextConvertEndpoint[];
