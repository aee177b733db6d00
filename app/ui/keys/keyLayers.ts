// The key layers over the whole page, all on the window in the capture phase, so they act whichever
// panel has the focus: the remap layer (installed before the root mounts), the palette toggle and the
// editor key map (both registered by the root, in that order).
import { parseChord } from '../../../pages/ground/keys/chord.ts';
import type { ActionContext, ActionRegistry } from '../../../editing/ui/actions/index.ts';
import { isLocalKeyboardScope, isNonTextControl, isTypingTarget, isUndoChord } from '../../../editing/ui/timeline/marks/keyboardFocus.ts';
import { isFadeBarKey } from '../../../editing/ui/timeline/strips/model/audioHandles.ts';
import { decideRemap, type KeyRemapStore } from './keyRemap.ts';
import { chordOfEvent } from '../../../pages/ground/keys/keyTable.ts';
import { isTextEntryTarget } from '../../../pages/ground/keys/textEntry.ts';

/**
 * Installs the remap layer on the window: a reassigned key is taken from the page and handed to the
 * store's `deliver` (the editor key map) as the action's default chord, and the default key of a
 * reassigned action is swallowed. Presses the page makes itself (not trusted), presses in text fields
 * and presses while a new key is being captured pass untouched. Answers the function that removes
 * the layer.
 */
export function installRemapLayer(store: KeyRemapStore, win: Window = window, isUserEvent: (event: Event) => boolean = (event) => event.isTrusted): () => void {
  const listener = (event: KeyboardEvent): void => {
    if (store.capturing || !isUserEvent(event) || isTextEntryTarget(event.target)) return;
    const chord = chordOfEvent(event);
    if (chord === undefined) return;
    const decision = decideRemap(store.get(), chord);
    if (decision.kind === 'pass') return;
    event.stopImmediatePropagation();
    if (decision.kind === 'send') store.deliver?.(event, decision.chord);
    event.preventDefault();
  };
  win.addEventListener('keydown', listener, true);
  win.addEventListener('keyup', listener, true);
  return () => {
    win.removeEventListener('keydown', listener, true);
    win.removeEventListener('keyup', listener, true);
  };
}

function insidePalette(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.command-palette') !== null;
}

/** Control+K (no Shift or Alt) or "?" (no Control, Super or Alt) outside fields and the palette toggles it. */
export function createPaletteToggleListener(toggle: () => void, paused: () => boolean = () => false): (event: KeyboardEvent) => void {
  return (event) => {
    if (paused()) return;
    const target = event.target;
    if (target instanceof Element && (isTypingTarget(target) || target.closest('input') !== null)) return;
    if (insidePalette(target)) return;
    const primary = event.ctrlKey || event.metaKey;
    const commandK = primary && !event.shiftKey && !event.altKey && event.key.toLowerCase() === 'k';
    const question = event.key === '?' && !primary && !event.altKey;
    if (!commandK && !question) return;
    event.preventDefault();
    event.stopPropagation();
    toggle();
  };
}

function bodyFlag(doc: Document, name: string): boolean {
  return doc.body?.dataset[name] === '1';
}

/** A chord that names the primary modifier also answers to Super, the second one. */
function superAsPrimary(chord: string): string | undefined {
  const parsed = parseChord(chord);
  if (!parsed || !parsed.modifiers.has('ctrl') || parsed.modifiers.has('cmd')) return undefined;
  return chord.replace(/^ctrl\+/, 'cmd+').replace(/\+ctrl\+/, '+cmd+');
}

/**
 * The chord the editor key map reads: a letter is the letter the keyboard layout gives the key (so J
 * is J on any layout), and so are + = - ， 。; other keys, and any key with Alt held, are their
 * physical key.
 */
function editorChordOfEvent(event: KeyboardEvent): string | undefined {
  const byKey = event.altKey ? undefined : /^[a-z]$/i.test(event.key) ? `Key${event.key.toUpperCase()}` : ZOOM_AND_SOURCE_KEYS[event.key];
  return chordOfEvent({ ctrlKey: event.ctrlKey, metaKey: event.metaKey, altKey: event.altKey, shiftKey: event.shiftKey, code: byKey ?? event.code });
}

/** Keys the editor reads by their value wherever they sit: zoom on the keypad too, source edit on full-width punctuation. */
const ZOOM_AND_SOURCE_KEYS: Readonly<Record<string, string>> = { '+': 'Equal', '=': 'Equal', '-': 'Minus', '，': 'Comma', '。': 'Period' };

/**
 * The editor key map: a keydown listener that runs the registry's action for the pressed chord with
 * the page's services of the moment. Inline text editing skips everything; a local keyboard scope or
 * an open Text Studio lets only undo and redo through; undo on a non-text control undoes the edit;
 * fields, the palette and presses already taken are left alone.
 */
export function createEditorKeyListener(
  registry: ActionRegistry,
  context: () => ActionContext,
  doc: Document = document,
  paused: () => boolean = () => false,
): (event: KeyboardEvent, remapped?: string) => void {
  const run = (event: KeyboardEvent, id: string, args?: Readonly<Record<string, unknown>>): void => {
    event.preventDefault();
    registry.dispatch(id, context(), args);
  };
  // `remapped`: the default chord a reassigned key stands for, handed over by the remap layer.
  return (event, remapped) => {
    if (paused() || bodyFlag(doc, 'inlineTextEditing')) return;
    const target = event.target;
    const undoChord = isUndoChord(event);
    if ((isLocalKeyboardScope(target) || bodyFlag(doc, 'textStudioOpen')) && !undoChord) return;
    if (undoChord && isNonTextControl(target) && !event.defaultPrevented) {
      const redo = event.key.toLowerCase() === 'y' || event.shiftKey;
      run(event, redo ? 'redo' : 'undo');
      return;
    }
    if ((event.defaultPrevented && remapped === undefined) || isTypingTarget(target)) return;
    if (remapped === undefined && isFadeBarKey(event)) return;
    const chord = remapped ?? editorChordOfEvent(event);
    if (chord === undefined) return;
    const match = registry.forChord('editor', chord) ?? registry.forChord('editor', superAsPrimary(chord) ?? '');
    if (!match) return;
    if (match.action.passKeyWhenDisabled && !registry.isEnabled(match.action.id, context())) return;
    run(event, match.action.id, { ...match.args, repeat: event.repeat });
  };
}

/** Plain I and O released outside fields (or a reassigned key released in their place) mark In and Out again. */
export function createMarkOnReleaseListener(
  registry: ActionRegistry,
  context: () => ActionContext,
  doc: Document = document,
): (event: KeyboardEvent, remapped?: string) => void {
  return (event, remapped) => {
    if ((event.defaultPrevented && remapped === undefined) || bodyFlag(doc, 'textStudioOpen') || isLocalKeyboardScope(event.target) || isTypingTarget(event.target))
      return;
    if (remapped !== undefined) {
      const mark = remapped === 'i' ? 'mark_in' : remapped === 'o' ? 'mark_out' : undefined;
      if (mark) registry.dispatch(mark, context());
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
    const mark = event.code === 'KeyI' || event.key.toLowerCase() === 'i' ? 'mark_in' : event.code === 'KeyO' || event.key.toLowerCase() === 'o' ? 'mark_out' : undefined;
    if (mark) registry.dispatch(mark, context());
  };
}
