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

/** The stored text under `key` as it is (no JSON); undefined when absent or unreadable. */
export function readStoredText(key: string): string | undefined {
  try {
    return storageArea()?.getItem(key) ?? undefined;
  } catch {
    return undefined;
  }
}

/** Stores `value` as it is (no JSON); failures are ignored. */
export function writeStoredText(key: string, value: string): void {
  try {
    storageArea()?.setItem(key, value);
  } catch {
    // Storage full or disabled: the value lasts for this session only.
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
