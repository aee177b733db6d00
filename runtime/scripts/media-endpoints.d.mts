// Types of the media endpoints module, for the tests.
export function contentTypeFor(file: string): string;
export function byteRange(header: string | undefined, size: number): { start: number; end: number } | 'unsatisfiable' | undefined;
export function assetFieldsFromProbe(file: string, reply: unknown, fps: number): Record<string, unknown>;
export function channelStatsFromAstats(report: string, channels: number | null | undefined): Record<string, number | null>;
