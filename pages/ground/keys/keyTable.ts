// The one key table of the page: which physical key each chord base names, the key values a key press
// carries, and how a chord is labelled. The primary shortcut modifier ("cmd" in chords) is the Control
// key on this platform; the second one ("ctrl"), needed only where a gesture takes both, is Super.
import { CHORD_MODIFIERS, parseChord, type ChordModifier, type ParsedChord } from './chord.ts';

interface NamedKey {
  readonly key: string;
  readonly shifted?: string;
  readonly code: string;
  readonly label: string;
}

const NAMED_KEYS: Readonly<Record<string, NamedKey>> = {
  space: { key: ' ', code: 'Space', label: 'Space' },
  left: { key: 'ArrowLeft', code: 'ArrowLeft', label: '←' },
  right: { key: 'ArrowRight', code: 'ArrowRight', label: '→' },
  up: { key: 'ArrowUp', code: 'ArrowUp', label: '↑' },
  down: { key: 'ArrowDown', code: 'ArrowDown', label: '↓' },
  home: { key: 'Home', code: 'Home', label: 'Home' },
  end: { key: 'End', code: 'End', label: 'End' },
  backspace: { key: 'Backspace', code: 'Backspace', label: 'Delete' },
  enter: { key: 'Enter', code: 'Enter', label: 'Return' },
  tab: { key: 'Tab', code: 'Tab', label: 'Tab' },
  escape: { key: 'Escape', code: 'Escape', label: 'Esc' },
  backslash: { key: '\\', shifted: '|', code: 'Backslash', label: '\\' },
  semicolon: { key: ';', shifted: ':', code: 'Semicolon', label: ';' },
  quote: { key: "'", shifted: '"', code: 'Quote', label: "'" },
  comma: { key: ',', shifted: '<', code: 'Comma', label: ',' },
  period: { key: '.', shifted: '>', code: 'Period', label: '.' },
  slash: { key: '/', shifted: '?', code: 'Slash', label: '/' },
  equal: { key: '=', shifted: '+', code: 'Equal', label: '=' },
  minus: { key: '-', shifted: '_', code: 'Minus', label: '-' },
  bracketleft: { key: '[', shifted: '{', code: 'BracketLeft', label: '[' },
  bracketright: { key: ']', shifted: '}', code: 'BracketRight', label: ']' },
  backquote: { key: '`', shifted: '~', code: 'Backquote', label: '`' },
};

const BASE_OF_CODE: ReadonlyMap<string, string> = new Map([...Object.entries(NAMED_KEYS).map(([name, named]) => [named.code, name] as const), ['Delete', 'backspace']]);

/** The key values and physical code a press of the base key sends. */
export function keyOfBase(base: string, shift: boolean): { readonly key: string; readonly code: string } | undefined {
  const named = NAMED_KEYS[base];
  if (named) return { key: shift && named.shifted ? named.shifted : named.key, code: named.code };
  if (/^[a-z]$/.test(base)) return { key: shift ? base.toUpperCase() : base, code: `Key${base.toUpperCase()}` };
  if (/^[0-9]$/.test(base)) return { key: base, code: `Digit${base}` };
  if (/^f(?:[1-9]|1[0-2])$/.test(base)) return { key: base.toUpperCase(), code: base.toUpperCase() };
  return undefined;
}

/** The chord base a physical key code names, or nothing. */
export function baseOfCode(code: string): string | undefined {
  const named = BASE_OF_CODE.get(code);
  if (named) return named;
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1].toLowerCase();
  match = /^Digit([0-9])$/.exec(code);
  if (match) return match[1];
  if (/^F(?:[1-9]|1[0-2])$/.test(code)) return code.toLowerCase();
  return undefined;
}

/** The modifier flags a key event carries. */
export interface ModifierFlags {
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

/** Which event flag each chord modifier reads on this platform. */
const MODIFIER_FLAG: Readonly<Record<ChordModifier, keyof ModifierFlags>> = { cmd: 'ctrlKey', ctrl: 'metaKey', alt: 'altKey', shift: 'shiftKey' };

/** The chord of a key event: its physical key's base with the held modifiers; nothing for other keys. */
export function chordOfEvent(event: ModifierFlags & { readonly code: string }): string | undefined {
  const base = baseOfCode(event.code);
  if (base === undefined) return undefined;
  return [...CHORD_MODIFIERS.filter((modifier) => event[MODIFIER_FLAG[modifier]]), base].join('+');
}

/** The event fields of a key press of the chord. */
export function keyEventInitOfChord(chord: ParsedChord): (ModifierFlags & { readonly key: string; readonly code: string }) | undefined {
  const shift = chord.modifiers.has('shift');
  const pressed = keyOfBase(chord.base, shift);
  if (!pressed) return undefined;
  return {
    ...pressed,
    ctrlKey: chord.modifiers.has('cmd'),
    metaKey: chord.modifiers.has('ctrl'),
    altKey: chord.modifiers.has('alt'),
    shiftKey: shift,
  };
}

/** The label of a base key: named keys by their table label, letters upper case. */
export function baseLabel(base: string): string {
  return NAMED_KEYS[base]?.label ?? base.toUpperCase();
}

/** The symbols of the modifiers in shortcut texts (⌘ ⌃ ⌥ ⇧), in chord order. */
const MODIFIER_SYMBOL: Readonly<Record<ChordModifier, string>> = { cmd: '⌘', ctrl: '⌃', alt: '⌥', shift: '⇧' };

/** What each modifier is called on this platform's keyboards. */
const MODIFIER_KEY_NAME: Readonly<Record<ChordModifier, string>> = { cmd: 'Ctrl', ctrl: 'Super', alt: 'Alt', shift: 'Shift' };

/** The symbolic form of a chord ("⌘⇧Z"), modifiers in the given order; nothing when the text is no chord. */
export function chordSymbols(text: string, order: readonly ChordModifier[] = CHORD_MODIFIERS): string | undefined {
  const chord = parseChord(text);
  if (!chord) return undefined;
  return (
    order
      .filter((m) => chord.modifiers.has(m))
      .map((m) => MODIFIER_SYMBOL[m])
      .join('') + baseLabel(chord.base)
  );
}

/** The symbols in the order the other platform's menus write them (⌃⌥⇧⌘), as the shortcut sheet shows keys. */
const SHEET_MODIFIER_ORDER: readonly ChordModifier[] = ['ctrl', 'alt', 'shift', 'cmd'];

/** The symbolic form of a chord in that order ("⇧⌘Z", "⌥⌘C"); nothing when the text is no chord. */
export function sheetChordSymbols(text: string): string | undefined {
  return chordSymbols(text, SHEET_MODIFIER_ORDER);
}

/** A chord as this platform's keyboard names it ("Ctrl+Shift+Z"); the text itself when it is no chord. */
export function chordLabel(text: string): string {
  const chord = parseChord(text);
  if (!chord) return text;
  return [...CHORD_MODIFIERS.filter((m) => chord.modifiers.has(m)).map((m) => MODIFIER_KEY_NAME[m]), baseLabel(chord.base)].join('+');
}

/** A shortcut text written with modifier symbols ("⌘⇧Z"), its symbols read out for this platform's keyboard. */
export function platformShortcutText(text: string): string {
  return CHORD_MODIFIERS.reduce((out, m) => out.replaceAll(MODIFIER_SYMBOL[m], `${MODIFIER_KEY_NAME[m]}+`), text);
}

/**
 * A sentence that names keys with the symbols ⌘ ⌥ ⇧ ⌃, read out as this platform's keyboard names them; a
 * modifier named alone ("按住 ⇧ 拖") loses the plus that would join it to a key.
 */
export function shortcutText(text: string): string {
  return platformShortcutText(text).replace(/\+(?=[\s＋]|$)/gu, '');
}
