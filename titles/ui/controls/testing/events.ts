// Small DOM drivers for the paint control tests: typing into inputs, choosing options, pressing.
import { act } from 'react';

/** Sets an input's or select's value the way the browser does and fires the events React listens to. */
export function setValue(element: HTMLInputElement | HTMLSelectElement, value: string): Promise<void> {
  return act(async () => {
    const prototype = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, 'value')!.set!.call(element, value);
    element.dispatchEvent(new Event('input', { bubbles: true }));
    element.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

export function click(element: Element): Promise<void> {
  return act(async () => {
    (element as HTMLElement).click();
  });
}

export function pointer(element: Element, type: string, clientX: number, clientY = 0): Promise<void> {
  return act(async () => {
    element.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, button: 0, clientX, clientY, pointerId: 1 }));
  });
}

export function key(element: Element, name: string): Promise<void> {
  return act(async () => {
    element.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  });
}

/** The element matching a selector, failing the test when there is none. */
export function find<E extends Element = HTMLElement>(root: ParentNode, selector: string): E {
  const element = root.querySelector<E>(selector);
  if (!element) throw new Error(`no element matches ${selector}`);
  return element;
}

/** The button whose text is the given text. */
export function button(root: ParentNode, text: string): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find((entry) => entry.textContent?.trim() === text);
  if (!found) throw new Error(`no button reads ${text}`);
  return found;
}
