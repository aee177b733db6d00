// The guard for JSON objects that arrive from files, the core, the render service and agents: any
// keys, values not yet checked.

/** A JSON object as stored: any keys, values not yet checked. */
export type JsonRecord = { readonly [key: string]: unknown };

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function asRecord(value: unknown): JsonRecord {
  return isRecord(value) ? value : {};
}
