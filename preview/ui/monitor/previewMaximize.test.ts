import { describe, expect, it } from 'vitest';
import { createPreviewMaximizeStore, maximizeTitle, PREVIEW_MAXIMIZED_KEY } from './previewMaximize.ts';

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return { getItem: (key: string) => values.get(key) ?? null, setItem: (key: string, value: string) => void values.set(key, value), values };
}

describe('the preview maximise switch', () => {
  // The choice outlives a restart: a new page starts the way the last one left it.
  it.each([
    ['"1"', { [PREVIEW_MAXIMIZED_KEY]: '1' }, true],
    ['"0"', { [PREVIEW_MAXIMIZED_KEY]: '0' }, false],
    ['nothing', {}, false],
    ['another text', { [PREVIEW_MAXIMIZED_KEY]: 'yes' }, false],
  ])('starts %s as stored', (_name, stored, want) => {
    expect(createPreviewMaximizeStore(memoryStorage(stored)).maximized()).toBe(want);
  });

  it('stores each change and is read back by the next page', () => {
    const storage = memoryStorage();
    createPreviewMaximizeStore(storage).toggle();
    expect(storage.values.get(PREVIEW_MAXIMIZED_KEY)).toBe('1');
    expect(createPreviewMaximizeStore(storage).maximized()).toBe(true);
  });

  it('starts off when the storage refuses to be read', () => {
    const refusing = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => undefined,
    };
    expect(createPreviewMaximizeStore(refusing).maximized()).toBe(false);
  });

  it('names the chord in its tooltip as this keyboard does', () => {
    expect(maximizeTitle(false)).toBe('預覽最大化（Ctrl+Shift+F）');
    expect(maximizeTitle(true)).toBe('退出預覽最大化（Ctrl+Shift+F／Esc）');
  });
});
