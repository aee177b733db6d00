import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isHandoffReady, prepareHandoffElement, seekMediaTo, type HandoffElement } from './mediaSeek.ts';

/** A media element whose seeks land after `seekMs` (never, when null), counting them. */
class FakeElement implements HandoffElement {
  readyState = 4;
  muted = false;
  preload = 'none';
  readonly dataset: { [key: string]: string | undefined } = {};
  seeks: number[] = [];
  private time = 0;
  private listeners = new Map<string, Set<() => void>>();
  constructor(private readonly seekMs: number | null = 50) {}
  get currentTime(): number {
    return this.time;
  }
  set currentTime(value: number) {
    this.seeks.push(value);
    if (this.seekMs === null) return;
    setTimeout(() => {
      this.time = value;
      this.emit('seeked');
    }, this.seekMs);
  }
  addEventListener(type: string, listener: () => void): void {
    const set = this.listeners.get(type) ?? new Set();
    set.add(listener);
    this.listeners.set(type, set);
  }
  removeEventListener(type: string, listener: () => void): void {
    this.listeners.get(type)?.delete(listener);
  }
  listenerCount(): number {
    return [...this.listeners.values()].reduce((sum, set) => sum + set.size, 0);
  }
  emit(type: string): void {
    for (const listener of [...(this.listeners.get(type) ?? [])]) listener();
  }
  load(): void {}
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('seekMediaTo', () => {
  it('serialises rapid seeks: at most two, ending at the last time, every caller done together', async () => {
    const element = new FakeElement();
    const done: number[] = [];
    const calls = [1, 2, 3].map((seconds) => seekMediaTo(element, seconds).then(() => done.push(seconds)));
    await vi.advanceTimersByTimeAsync(20);
    expect(done).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    await Promise.all(calls);
    expect(element.seeks.length).toBeLessThanOrEqual(2);
    expect(element.currentTime).toBe(3);
    expect(done.sort()).toEqual([1, 2, 3]);
    expect(element.listenerCount()).toBe(0);
  });

  it('answers at once when the element is already there', async () => {
    const element = new FakeElement();
    await seekMediaTo(element, 0.02);
    expect(element.seeks).toEqual([]);
  });

  it('gives up on an element that never reports "seeked" after 5 s', async () => {
    const element = new FakeElement(null);
    let finished = false;
    void seekMediaTo(element, 2).then(() => (finished = true));
    await vi.advanceTimersByTimeAsync(4900);
    expect(finished).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    expect(finished).toBe(true);
  });

  it('waits for metadata before setting the time', async () => {
    const element = new FakeElement();
    element.readyState = 0;
    const load = vi.spyOn(element, 'load');
    const seek = seekMediaTo(element, 1.5);
    expect(load).toHaveBeenCalled();
    expect(element.seeks).toEqual([]);
    element.readyState = 1;
    element.emit('loadedmetadata');
    await vi.advanceTimersByTimeAsync(100);
    await seek;
    expect(element.currentTime).toBe(1.5);
  });
});

describe('prepareHandoffElement', () => {
  const frames = {
    requestAnimationFrame: (callback: () => void) => setTimeout(callback, 16) as unknown as number,
    cancelAnimationFrame: (handle: number) => clearTimeout(handle),
  };

  it('parks the element muted at the time and marks it ready after two frames', async () => {
    const element = new FakeElement();
    const cancel = prepareHandoffElement(element, 0.5, frames);
    expect(element.dataset.timelineHandoffReady).toBe('false');
    expect(element.muted).toBe(true);
    expect(element.preload).toBe('auto');
    await vi.advanceTimersByTimeAsync(60);
    expect(isHandoffReady(element, 0.5)).toBe(false);
    await vi.advanceTimersByTimeAsync(60);
    expect(element.dataset.timelineHandoffReady).toBe('true');
    expect(isHandoffReady(element, 0.5)).toBe(true);
    expect(isHandoffReady(element, 0.6)).toBe(false);
    cancel();
    expect(element.listenerCount()).toBe(0);
  });

  it('stays unready once cancelled', async () => {
    const element = new FakeElement();
    prepareHandoffElement(element, 0.5, frames)();
    await vi.advanceTimersByTimeAsync(500);
    expect(element.dataset.timelineHandoffReady).toBe('false');
  });
});
