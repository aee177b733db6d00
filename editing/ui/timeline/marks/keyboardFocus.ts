// Whether a key press belongs to the element that has focus or to the editor. The editor's keyboard
// layers combine these: inside a local scope only the undo chord reaches the editor; the undo chord
// on a check box, slider or button undoes the last edit instead of acting on the control; any other
// key on a typing target is left to that target.

/** The part of a DOM element these rules read; real elements fit it. */
export interface FocusElement {
  readonly tagName: string;
  readonly parentElement: FocusElement | null;
  getAttribute(name: string): string | null;
  readonly classList?: { contains(name: string): boolean };
}

/** The part of a keyboard event the undo chord reads. */
export interface ChordKey {
  readonly key: string;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
}

const NON_TEXT_INPUT_TYPES: ReadonlySet<string> = new Set(['range', 'checkbox', 'radio', 'button', 'submit', 'reset', 'color', 'file']);

function asElement(target: unknown): FocusElement | null {
  if (typeof target !== 'object' || target === null) return null;
  const candidate = target as Partial<FocusElement>;
  return typeof candidate.tagName === 'string' && typeof candidate.getAttribute === 'function' ? (candidate as FocusElement) : null;
}

function tag(element: FocusElement): string {
  return element.tagName.toLowerCase();
}

/** The element or one of its ancestors satisfies the test. */
function withinElement(target: unknown, test: (element: FocusElement) => boolean): boolean {
  for (let element = asElement(target); element; element = asElement(element.parentElement)) {
    if (test(element)) return true;
  }
  return false;
}

/** Command or Control held, Alt not held, and the key is Z or Y. */
export function isUndoChord(event: ChordKey): boolean {
  if (!(event.metaKey || event.ctrlKey) || event.altKey) return false;
  const key = event.key.toLowerCase();
  return key === 'z' || key === 'y';
}

/** An input of a kind that takes no typing (check box, slider, button …), a select, or a button. */
export function isNonTextControl(target: unknown): boolean {
  const element = asElement(target);
  if (!element) return false;
  const name = tag(element);
  if (name === 'select' || name === 'button') return true;
  if (name !== 'input') return false;
  return NON_TEXT_INPUT_TYPES.has((element.getAttribute('type') ?? 'text').toLowerCase());
}

/** Inside an input, a textarea, a select, editable rich text or the command palette. */
export function isTypingTarget(target: unknown): boolean {
  return withinElement(target, (element) => {
    const name = tag(element);
    if (name === 'input' || name === 'textarea' || name === 'select') return true;
    const editable = element.getAttribute('contenteditable');
    if (editable === 'true' || editable === '') return true;
    return element.classList?.contains('command-palette') === true;
  });
}

/** Inside an element marked `data-editor-keyboard-scope="local"`. */
export function isLocalKeyboardScope(target: unknown): boolean {
  return withinElement(target, (element) => element.getAttribute('data-editor-keyboard-scope') === 'local');
}
