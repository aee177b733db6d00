// Drives form controls in component tests the way a user does: typing into a field, choosing an
// option, clicking, and pressing keys, each inside act() so React has rendered afterwards.
import { act } from 'react';

const valueSetter = (element: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement) =>
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), 'value')!.set!;

/** Types a text into a field and leaves it (the editors commit on leaving). */
export function typeAndLeave(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  act(() => {
    field.focus();
    valueSetter(field).call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  act(() => field.blur());
}

export function choose(select: HTMLSelectElement, value: string): void {
  act(() => {
    valueSetter(select).call(select, value);
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

export function click(element: Element): void {
  act(() => void (element as HTMLElement).click());
}

export function pointer(target: EventTarget, type: string, clientX: number): void {
  act(() => void target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX, button: 0, pointerId: 1 })));
}

export function press(key: string, target: EventTarget = window): void {
  act(() => void target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
}

/** The element with an accessible name, or a failure naming what was looked for. */
export function named<T extends Element = HTMLInputElement>(root: ParentNode, name: string): T {
  const found = root.querySelector<T & Element>(`[aria-label="${name}"]`);
  if (!found) throw new Error(`nothing named ${name}`);
  return found as T;
}

/** The button with exactly this text. */
export function button(root: ParentNode, text: string): HTMLButtonElement {
  const found = Array.from(root.querySelectorAll('button')).find((entry) => entry.textContent?.trim() === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
}
