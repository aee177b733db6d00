// Identifiers of document objects: a kind prefix followed by a time or a counter.

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** Six random base-36 characters. */
export function randomBase36(length = 6, random: () => number = Math.random): string {
  let text = '';
  for (let index = 0; index < length; index += 1) text += BASE36[Math.floor(random() * 36) % 36];
  return text;
}

export function projectId(milliseconds: number = Date.now()): string {
  return `project_${milliseconds}`;
}

export function markerId(milliseconds: number = Date.now(), random: () => number = Math.random): string {
  return `marker_${milliseconds}_${randomBase36(6, random)}`;
}

/** The general form of ids the pages make: prefix, milliseconds and six base-36 characters. */
export function prefixedId(prefix: string, milliseconds: number = Date.now(), random: () => number = Math.random): string {
  return `${prefix}${milliseconds}_${randomBase36(6, random)}`;
}
