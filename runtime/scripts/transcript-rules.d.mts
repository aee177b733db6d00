// Types of the rule-set store module, for the tests.
export declare const RULES_FILE_NAME: string;
export declare const RULES_BODY_LIMIT_BYTES: number;
export declare const MAX_RULE_SETS: number;
export declare const MAX_RULES_PER_SET: number;
export declare const DEFAULT_ACTIVE_ID: string;
export function ruleSetsProblem(body: unknown): string;
export interface TranscriptRuleEndpoint {
  readonly method: string;
  readonly path: string;
  readonly bodyLimitBytes?: number;
  handle(request: { readonly body?: unknown }): unknown;
}
export function transcriptRuleEndpoints(options: { HttpError: new (status: number, message: string) => Error; dataRoot: string }): TranscriptRuleEndpoint[];
