// @vitest-environment happy-dom
import { afterAll, describe, expect, it, vi } from 'vitest';

// A stand-in observer that records what it watches and reports sizes when told.
class FakeObserver {
  static made: FakeObserver[] = [];
  readonly watched = new Set<Element>();
  constructor(private readonly report: ResizeObserverCallback) {
    FakeObserver.made.push(this);
  }
  observe(target: Element) {
    this.watched.add(target);
  }
  unobserve(target: Element) {
    this.watched.delete(target);
  }
  disconnect() {
    this.watched.clear();
  }
  resize(target: Element, width: number) {
    this.report([{ target, contentRect: { width, height: 40 } } as ResizeObserverEntry], this as unknown as ResizeObserver);
  }
}

vi.stubGlobal('ResizeObserver', FakeObserver);
afterAll(() => vi.unstubAllGlobals());
const { observeBoxSize } = await import('./useBoxSize.ts');

describe('box size observation', () => {
  it('watches every strip with one observer and tells each strip only its own size', () => {
    const [a, b] = [document.createElement('span'), document.createElement('span')];
    const sizes: string[] = [];
    const stopA = observeBoxSize(a, (box) => sizes.push(`a ${box.width}`));
    const stopB = observeBoxSize(b, (box) => sizes.push(`b ${box.width}`));
    expect(FakeObserver.made).toHaveLength(1);
    const observer = FakeObserver.made[0]!;
    observer.resize(b, 120);
    observer.resize(a, 80);
    expect(sizes).toEqual(['b 120', 'a 80']);
    stopA();
    expect([...observer.watched]).toEqual([b]);
    observer.resize(a, 90);
    expect(sizes).toEqual(['b 120', 'a 80']);
    stopB();
    expect(observer.watched.size).toBe(0);
  });
});
