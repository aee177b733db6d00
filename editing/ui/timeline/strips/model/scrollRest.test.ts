import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createScrollRest } from './scrollRest.ts';

describe('createScrollRest', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });
  const clock = () => Date.now();

  it('runs a task at once while nothing has moved', () => {
    const rest = createScrollRest(100, clock);
    const task = vi.fn();
    rest.whenRested(task);
    expect(task).toHaveBeenCalledTimes(1);
    expect(rest.waiting).toBe(0);
  });

  it('holds tasks while the view keeps moving and runs each once the rest time has passed without a move', () => {
    const rest = createScrollRest(100, clock);
    rest.note();
    const first = vi.fn();
    const second = vi.fn();
    rest.whenRested(first);
    for (let step = 0; step < 10; step += 1) {
      vi.advanceTimersByTime(40);
      rest.note();
    }
    rest.whenRested(second);
    expect(first).not.toHaveBeenCalled();
    vi.advanceTimersByTime(99);
    expect(first).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    expect(first).toHaveBeenCalledTimes(1);
  });

  it('drops a withdrawn task, and a move with nothing waiting arms no timer', () => {
    const rest = createScrollRest(100, clock);
    rest.note();
    expect(vi.getTimerCount()).toBe(0);
    const kept = vi.fn();
    const withdrawn = vi.fn();
    rest.whenRested(kept);
    rest.whenRested(withdrawn)();
    expect(rest.waiting).toBe(1);
    vi.advanceTimersByTime(100);
    expect(kept).toHaveBeenCalledTimes(1);
    expect(withdrawn).not.toHaveBeenCalled();
  });
});
