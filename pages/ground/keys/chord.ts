// Key chords: lower-case tokens joined by "+", the modifiers in the fixed order "cmd", "ctrl", "alt",
// "shift", then one base key. "cmd" is the primary shortcut modifier (the Control key on this
// platform); "ctrl" stands for the second one where a gesture needs both.

export const CHORD_MODIFIERS = ['cmd', 'ctrl', 'alt', 'shift'] as const;
export type ChordModifier = (typeof CHORD_MODIFIERS)[number];

/** The named base keys; letters "a"–"z", digits "0"–"9" and "f1"–"f12" are base keys too. */
export const NAMED_BASE_KEYS = [
  'space',
  'left',
  'right',
  'up',
  'down',
  'home',
  'end',
  'backspace',
  'enter',
  'tab',
  'escape',
  'backslash',
  'semicolon',
  'quote',
  'comma',
  'period',
  'slash',
  'equal',
  'minus',
  'bracketleft',
  'bracketright',
  'backquote',
] as const;

export interface ParsedChord {
  readonly modifiers: ReadonlySet<ChordModifier>;
  readonly base: string;
}

const namedBaseKeys: ReadonlySet<string> = new Set(NAMED_BASE_KEYS);
const modifierSet: ReadonlySet<string> = new Set(CHORD_MODIFIERS);

export function isBaseKey(token: string): boolean {
  return namedBaseKeys.has(token) || /^[a-z0-9]$/.test(token) || /^f(?:[1-9]|1[0-2])$/.test(token);
}

/**
 * Reads a chord. Modifiers may come in any order and case; each at most once. Nothing for an empty
 * text, an unknown token, a repeated modifier or a chord that does not end in a base key.
 */
export function parseChord(text: string): ParsedChord | undefined {
  const tokens = text.trim().toLowerCase().split('+');
  const base = tokens.pop() ?? '';
  if (!isBaseKey(base)) return undefined;
  const modifiers = new Set<ChordModifier>();
  for (const token of tokens) {
    if (!modifierSet.has(token) || modifiers.has(token as ChordModifier)) return undefined;
    modifiers.add(token as ChordModifier);
  }
  return { modifiers, base };
}

/** The chord written in its one canonical form. */
export function formatChord(chord: ParsedChord): string {
  return [...CHORD_MODIFIERS.filter((modifier) => chord.modifiers.has(modifier)), chord.base].join('+');
}

/** The canonical form of a chord text, or nothing when it is no chord. */
export function normalizeChord(text: string): string | undefined {
  const parsed = parseChord(text);
  return parsed ? formatChord(parsed) : undefined;
}
