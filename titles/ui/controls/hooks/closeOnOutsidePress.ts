// Closing rule of the paint controls' popovers: a pointer press outside the popover (seen in the
// capture phase, before any other handler acts on it) or Escape closes it.

/**
 * Watches the document while a popover is open and calls `onClose` on a press outside every given
 * element, or on Escape. Returns the function that stops watching (call it when the popover closes).
 */
export function closeOnOutsidePress(inside: readonly (Element | null | undefined)[], onClose: () => void): () => void {
  const owner = inside.find((element) => element)?.ownerDocument ?? (typeof document === 'undefined' ? undefined : document);
  if (!owner) return () => {};
  const onPress = (event: Event) => {
    const target = event.target;
    if (target instanceof Node && inside.some((element) => element?.contains(target))) return;
    onClose();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape') onClose();
  };
  owner.addEventListener('pointerdown', onPress, true);
  owner.addEventListener('keydown', onKey, true);
  return () => {
    owner.removeEventListener('pointerdown', onPress, true);
    owner.removeEventListener('keydown', onKey, true);
  };
}
