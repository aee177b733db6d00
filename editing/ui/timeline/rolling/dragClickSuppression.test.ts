import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { suppressClickAfterDrag, withPointerPosition } from './dragClickSuppression.ts';

describe('click suppression after a drag', () => {
  // The window: its capture listeners run before the page's own handlers, so a stopped event never
  // reaches them. Here "stopped" is read from the event itself.
  let target: EventTarget;

  beforeEach(() => {
    vi.useFakeTimers();
    target = new EventTarget();
  });
  afterEach(() => vi.useRealTimers());

  const fire = (type: string) => {
    const event = new Event(type, { cancelable: true, bubbles: true });
    target.dispatchEvent(event);
    return { prevented: event.defaultPrevented, stopped: event.cancelBubble };
  };
  const swallowed = { prevented: true, stopped: true };
  const untouched = { prevented: false, stopped: false };

  it('swallows the click that comes within 400 ms, and only that one', () => {
    suppressClickAfterDrag(target);
    vi.advanceTimersByTime(100);
    expect(fire('click')).toEqual(swallowed);
    expect(fire('click')).toEqual(untouched);
  });

  it('lets a click through after 400 ms', () => {
    suppressClickAfterDrag(target);
    vi.advanceTimersByTime(500);
    expect(fire('click')).toEqual(untouched);
  });

  it('gives way to a new press without touching it, and can be ended early', () => {
    suppressClickAfterDrag(target);
    expect(fire('pointerdown')).toEqual(untouched);
    expect(fire('click')).toEqual(untouched);
    suppressClickAfterDrag(target);
    expect(fire('mousedown')).toEqual(untouched);
    expect(fire('click')).toEqual(untouched);
    suppressClickAfterDrag(target)();
    expect(fire('click')).toEqual(untouched);
  });

  it('copies the pointer position into the drag state only when an event is given', () => {
    const state = { clientX: 1, clientY: 2, clipId: 'c' };
    expect(withPointerPosition(state, { clientX: 30, clientY: 40 })).toEqual({ clientX: 30, clientY: 40, clipId: 'c' });
    expect(withPointerPosition(state)).toBe(state);
  });
});
