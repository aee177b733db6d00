// Small integer hashes of the title drawing. Filter ids, texture cells and sparkle particles come
// from fixed hashes of stable inputs, so the same title draws the same pixels in every window and in
// cached text cards.

/** 32-bit unsigned hash of a text (start 5381, h × 33 + each UTF-16 unit, kept to 32 bits). */
export function textHash(text: string): number {
  let hash = 5381;
  for (let index = 0; index < text.length; index += 1) hash = (Math.imul(hash, 33) + text.charCodeAt(index)) | 0;
  return hash >>> 0;
}

/** Filter id: the prefix and the base-36 hash of the parameter text. */
export function hashedId(prefix: string, text: string): string {
  return `${prefix}${textHash(text).toString(36)}`;
}

/** 32-bit FNV-1a of a text. */
export function fnv1a(text: string): number {
  let hash = 2166136261;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}

/** A number written with at most the given decimals, without trailing zeros ("-0" written as "0"). */
export function fixed(value: number, decimals: number): string {
  const rounded = Number(value.toFixed(decimals));
  return String(Object.is(rounded, -0) ? 0 : rounded);
}
