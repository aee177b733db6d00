// A transform carried by a held animation (the same keyframe at both ends, running for as long as the
// page is open) instead of the element's style. Chromium moves such an element on the compositor: a new
// transform neither paints the element again nor lays out the layers of the page, where a new style
// transform does both on every frame. Where the page cannot animate (tests), nothing is held and the
// style transform the caller also writes is what shows.

const HOLD_MS = 1e9;

const still = (transform: string): Keyframe[] => [{ transform }, { transform }];

export interface HeldTransform {
  set(transform: string): void;
  release(): void;
}

export function holdTransform(element: HTMLElement, transform: string): HeldTransform | null {
  if (typeof element.animate !== 'function') return null;
  const hold = element.animate(still(transform), { duration: HOLD_MS, fill: 'both' });
  // Releasing cancels it, which settles `finished` with an abort nobody waits for.
  hold.finished.catch(() => undefined);
  return {
    set: (next) => (hold.effect as KeyframeEffect | null)?.setKeyframes(still(next)),
    release: () => hold.cancel(),
  };
}
