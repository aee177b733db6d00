// Browser storage of the workspace. Reading never throws: missing, unreadable or unparsable values come
// back as undefined and the caller falls back to its defaults. Write failures (quota, storage turned off)
// are ignored.

function storageArea(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

export function readStoredJson(key: string): unknown {
  try {
    const text = storageArea()?.getItem(key);
    if (text == null) return undefined;
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function writeStoredJson(key: string, value: unknown): void {
  try {
    storageArea()?.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or disabled: the layout still works for this session.
  }
}

export function removeStored(key: string): void {
  try {
    storageArea()?.removeItem(key);
  } catch {
    // Nothing to do.
  }
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
