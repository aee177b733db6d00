// Whether a key press lands in a field the user types into, for the key layers that leave such
// presses alone.

const NON_TEXT_INPUT_TYPES: ReadonlySet<string> = new Set(['button', 'checkbox', 'radio', 'range', 'color', 'submit', 'reset', 'file']);

/** An element a user types into: editable content, a text area, a select, or a text-taking input. */
export function isTextEntryTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  const tag = target.tagName.toLowerCase();
  if (tag === 'textarea' || tag === 'select') return true;
  if (tag !== 'input') return false;
  return !NON_TEXT_INPUT_TYPES.has((target.getAttribute('type') ?? 'text').toLowerCase());
}
