import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  FACTORY_PATCH_STORAGE_KEY,
  currentFactoryStylePatch,
  deleteFactoryPreset,
  factoryPatchRevision,
  forgetFactoryStylePatch,
  mergeFactoryStylePatch,
  moveFactoryPreset,
  normalizeFactoryStylePatch,
  saveFactoryPreset,
  setFactoryStylePatch,
  subscribeFactoryStylePatch,
} from './factoryPatch.ts';
import { compiledFactoryStylePatch } from './compiledFactoryPatch.ts';

const preset = (presetId: string, extra: Record<string, unknown> = {}) => ({ presetId, presetName: presetId, ...extra });
const ids = (list: readonly unknown[]) => list.map((entry) => (entry as { presetId?: string }).presetId);
const patch = (value: Record<string, unknown>) => normalizeFactoryStylePatch(value);

/** A browser storage held in a map. */
function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
    values,
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  forgetFactoryStylePatch();
});

describe('normalizeFactoryStylePatch', () => {
  it('keeps only built-in entries with a name, and built-in ids once each', () => {
    const normal = patch({
      version: 3,
      presets: { korvel4k_a: { presetName: 'A', presetId: 'wrong' }, mine: { presetName: 'M' }, korvel4k_b: { presetName: 5 }, korvel4k_c: 'text' },
      deleted: ['korvel4k_x', 'korvel4k_x', 'mine', 7],
      order: 'korvel4k_a',
    });
    expect(normal).toEqual({ version: 1, presets: { korvel4k_a: { presetName: 'A', presetId: 'korvel4k_a' } }, deleted: ['korvel4k_x'], order: [] });
  });

  it.each([
    ['nothing', {}, 0],
    ['only a deletion', { deleted: ['korvel4k_x'] }, 1],
    ['presets without revisions and an order', { presets: { korvel4k_a: { presetName: 'A' } }, order: ['korvel4k_a'] }, 1],
    ['the highest preset revision', { presets: { korvel4k_a: { presetName: 'A', factoryRevision: 9 }, korvel4k_b: { presetName: 'B', factoryRevision: 4 } } }, 9],
  ])('revision of %s', (_name, value, want) => {
    expect(factoryPatchRevision(patch(value))).toBe(want);
  });
});

describe('mergeFactoryStylePatch', () => {
  const list = [preset('mine'), preset('korvel4k_a'), preset('korvel4k_b', { factoryRevision: 50 }), preset('korvel4k_c'), preset('korvel4k_a'), preset('korvel4k_gone')];

  it('replaces built-ins by revision, drops deleted and repeated ones and keeps user presets last', () => {
    const overlay = patch({
      presets: {
        korvel4k_a: preset('korvel4k_a', { factoryRevision: 0, style: 'patched' }),
        korvel4k_b: preset('korvel4k_b', { factoryRevision: 40 }),
        korvel4k_new: preset('korvel4k_new'),
      },
      deleted: ['korvel4k_gone'],
    });
    const merged = mergeFactoryStylePatch(list, overlay);
    expect(ids(merged)).toEqual(['korvel4k_a', 'korvel4k_b', 'korvel4k_c', 'mine']);
    expect(merged[0]).toMatchObject({ style: 'patched' });
    expect(merged[1]).toMatchObject({ factoryRevision: 50 });
    expect(ids(mergeFactoryStylePatch(list, overlay, true))).toEqual(['korvel4k_a', 'korvel4k_b', 'korvel4k_c', 'korvel4k_new', 'mine']);
  });

  it('orders built-ins by the patch, the unlisted ones after in their own order', () => {
    const ordered = mergeFactoryStylePatch(list, patch({ order: ['korvel4k_c', 'korvel4k_gone'] }));
    expect(ids(ordered)).toEqual(['korvel4k_c', 'korvel4k_gone', 'korvel4k_a', 'korvel4k_b', 'mine']);
  });
});

describe('patch edits', () => {
  const current = [preset('korvel4k_a'), preset('korvel4k_b'), preset('korvel4k_c'), preset('mine')];

  it('saving starts an empty order from the current built-ins and places a new id after the given one', () => {
    const saved = saveFactoryPreset(patch({ deleted: ['korvel4k_n'] }), preset('korvel4k_n'), current, 'korvel4k_a', 1000);
    expect(saved.order).toEqual(['korvel4k_a', 'korvel4k_n', 'korvel4k_b', 'korvel4k_c']);
    expect(saved.deleted).toEqual([]);
    expect(saved.presets.korvel4k_n).toMatchObject({ factoryRevision: 1000, updatedAt: new Date(1000).toISOString() });
    // A second save within the same millisecond still moves the revision on.
    expect(saveFactoryPreset(saved, preset('korvel4k_n'), current, undefined, 1000).presets.korvel4k_n.factoryRevision).toBe(1001);
  });

  it('deletes and moves within the order', () => {
    const base = patch({ presets: { korvel4k_b: preset('korvel4k_b') } });
    const deleted = deleteFactoryPreset(base, 'korvel4k_b', current);
    expect(deleted).toMatchObject({ presets: {}, deleted: ['korvel4k_b'], order: ['korvel4k_a', 'korvel4k_c'] });
    const moved = moveFactoryPreset(base, 'korvel4k_c', -1, ['korvel4k_a', 'korvel4k_c'], current);
    expect(moved.order).toEqual(['korvel4k_c', 'korvel4k_b', 'korvel4k_a']);
    expect(moveFactoryPreset(base, 'korvel4k_a', -1, ['korvel4k_a', 'korvel4k_c'], current)).toBe(base);
  });
});

describe('the current patch', () => {
  const compiledRevision = factoryPatchRevision(normalizeFactoryStylePatch(compiledFactoryStylePatch()));
  const storedPatch = (revision: number) => JSON.stringify({ presets: { korvel4k_style_x: { presetName: 'X', factoryRevision: revision } } });

  it.each([
    ['a stored patch below the compiled revision', storedPatch(compiledRevision - 1), false],
    ['a stored patch text that does not parse', '{not json', false],
    ['a newer stored patch', storedPatch(compiledRevision + 1), true],
  ])('at start, %s', (_name, text, chosen) => {
    vi.stubGlobal('localStorage', memoryStorage({ [FACTORY_PATCH_STORAGE_KEY]: text }));
    expect(Object.hasOwn(currentFactoryStylePatch().presets, 'korvel4k_style_x')).toBe(chosen);
    expect(Object.hasOwn(currentFactoryStylePatch().presets, 'korvel4k_style_title_chapter_bar')).toBe(!chosen);
  });

  it('stores a set patch, tells listeners, and survives a storage that refuses writes', () => {
    const storage = memoryStorage();
    vi.stubGlobal('localStorage', storage);
    const heard: unknown[] = [];
    const stop = subscribeFactoryStylePatch((next) => heard.push(next));
    const next = setFactoryStylePatch({ deleted: ['korvel4k_a'] });
    stop();
    expect(JSON.parse(storage.values.get(FACTORY_PATCH_STORAGE_KEY) ?? 'null')).toEqual(next);
    expect(heard).toEqual([next]);
    vi.stubGlobal('localStorage', {
      ...storage,
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    });
    expect(setFactoryStylePatch({ order: ['korvel4k_b'] })).toBe(currentFactoryStylePatch());
    expect(currentFactoryStylePatch().order).toEqual(['korvel4k_b']);
  });
});
