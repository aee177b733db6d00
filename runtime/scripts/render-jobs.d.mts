// Types of the render jobs module, for the tests.
export const RENDER_FORMATS: readonly string[];
export const ENGINE_MISSING: string;
export function missingToolMessage(tools: Record<string, string> | undefined): string | undefined;
