// Key remapping: the user's overrides of the remappable shortcuts, how a key press is translated
// under them, and the page-wide store that keeps them in browser storage.
import { formatChord, normalizeChord, parseChord, type ParsedChord } from '../../../pages/ground/keys/chord.ts';
import { readStoredJson, writeStoredJson } from '../../../pages/ground/storage/storage.ts';
import { REMAPPABLE_SHORTCUTS, remappableShortcut, type RemappableShortcut } from './shortcutTable.ts';

export const KEY_REMAP_STORAGE_KEY = 'korvel.keyRemap.v1';

/** Action id → chord, only for actions whose chord differs from their default. */
export type KeyRemapOverrides = Readonly<Record<string, string>>;

export const NO_OVERRIDES: KeyRemapOverrides = Object.freeze({});

/** A chord of the remap table's keys: Escape, which the editor keeps for itself, is none of them. */
function remapChord(text: string): ParsedChord | undefined {
  const chord = parseChord(text);
  return chord && chord.base !== 'escape' ? chord : undefined;
}

/** Keeps, for each action of the table, a stored chord that parses, has no "cmd" and is not its default. */
export function normalizeOverrides(stored: unknown): KeyRemapOverrides {
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return NO_OVERRIDES;
  const record = stored as Record<string, unknown>;
  const kept: Record<string, string> = {};
  for (const { id, defaultChord } of REMAPPABLE_SHORTCUTS) {
    const value = record[id];
    if (typeof value !== 'string') continue;
    const chord = remapChord(value);
    if (!chord || chord.modifiers.has('cmd')) continue;
    const canonical = formatChord(chord);
    if (canonical !== defaultChord) kept[id] = canonical;
  }
  return kept;
}

export function effectiveChord(overrides: KeyRemapOverrides, shortcut: RemappableShortcut): string {
  return overrides[shortcut.id] ?? shortcut.defaultChord;
}

export type AssignResult =
  | { readonly ok: true; readonly overrides: KeyRemapOverrides }
  | { readonly ok: false; readonly reason: 'invalid' | 'command' }
  | { readonly ok: false; readonly reason: 'conflict'; readonly conflict: RemappableShortcut };

/** Gives the action a new chord, unless the chord is invalid, a menu (cmd) chord, or another action's. */
export function assignChord(overrides: KeyRemapOverrides, actionId: string, chordText: string): AssignResult {
  const shortcut = remappableShortcut(actionId);
  const parsed = remapChord(chordText);
  if (!shortcut || !parsed) return { ok: false, reason: 'invalid' };
  if (parsed.modifiers.has('cmd')) return { ok: false, reason: 'command' };
  const chord = formatChord(parsed);
  const next: Record<string, string> = { ...overrides };
  delete next[actionId];
  if (chord !== shortcut.defaultChord) next[actionId] = chord;
  const conflict = REMAPPABLE_SHORTCUTS.find((other) => other.id !== actionId && effectiveChord(next, other) === chord);
  if (conflict) return { ok: false, reason: 'conflict', conflict };
  return { ok: true, overrides: next };
}

export function resetChord(overrides: KeyRemapOverrides, actionId: string): KeyRemapOverrides {
  if (!(actionId in overrides)) return overrides;
  const next: Record<string, string> = { ...overrides };
  delete next[actionId];
  return next;
}

export type RemapDecision = { readonly kind: 'pass' } | { readonly kind: 'block' } | { readonly kind: 'send'; readonly chord: string };

const PASS: RemapDecision = { kind: 'pass' };

/** What the remap layer does with a pressed chord under the overrides. */
export function decideRemap(overrides: KeyRemapOverrides, pressed: string): RemapDecision {
  const chord = normalizeChord(pressed);
  if (chord === undefined || Object.keys(overrides).length === 0) return PASS;
  const reassigned = REMAPPABLE_SHORTCUTS.find((shortcut) => overrides[shortcut.id] === chord);
  if (reassigned) return reassigned.defaultChord === chord ? PASS : { kind: 'send', chord: reassigned.defaultChord };
  const givenAway = REMAPPABLE_SHORTCUTS.some((shortcut) => shortcut.defaultChord === chord && shortcut.id in overrides);
  return givenAway ? { kind: 'block' } : PASS;
}

type Listener = () => void;

/** The page-wide overrides with change subscribers, and the flag that pauses remapping while a new key is captured. */
export interface KeyRemapStore {
  get(): KeyRemapOverrides;
  /** Normalises, stores (a storage failure is ignored) and tells the subscribers. */
  save(overrides: KeyRemapOverrides): void;
  subscribe(listener: Listener): () => void;
  capturing: boolean;
  /**
   * Where the remap layer hands a reassigned key, to be read as a press (or release) of the action's
   * default chord: the editor's key map, once the root has mounted. Nothing runs while it is unset.
   */
  deliver?: (event: KeyboardEvent, chord: string) => void;
}

export function createKeyRemapStore(initial: KeyRemapOverrides = NO_OVERRIDES): KeyRemapStore {
  let current = normalizeOverrides(initial);
  const listeners = new Set<Listener>();
  return {
    get: () => current,
    save(overrides) {
      current = normalizeOverrides(overrides);
      writeStoredJson(KEY_REMAP_STORAGE_KEY, current);
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    capturing: false,
  };
}

/** The store read from browser storage; unreadable values count as no overrides. */
export function loadKeyRemapStore(): KeyRemapStore {
  return createKeyRemapStore(normalizeOverrides(readStoredJson(KEY_REMAP_STORAGE_KEY)));
}

let pageStore: KeyRemapStore | undefined;

/** The page's one store, read from browser storage the first time it is asked for. */
export function pageKeyRemapStore(): KeyRemapStore {
  pageStore ??= loadKeyRemapStore();
  return pageStore;
}
