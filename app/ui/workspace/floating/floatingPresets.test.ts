import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PANEL_IDS } from '../panels';
import { memoryStorage } from '../testing/memoryStorage';
import { builtInFloatingLayout, clampLayout, defaultFloatingLayout, type FloatingLayout } from './floatingGeometry';
import {
  ACTIVE_PRESET_KEY,
  FLOATING_LAYOUT_KEY,
  addCustomPreset,
  floatingPresetLayout,
  floatingPresetOptions,
  parseCustomPresets,
  parsePresetLayout,
  parseStoredLayout,
  readActivePresetId,
  readCustomPresets,
  readFloatingLayout,
  readSavedVariant,
  removeCustomPreset,
  saveBuiltinVariant,
  writeActivePresetId,
  type CustomFloatingPreset,
} from './floatingPresets';

const size = { w: 1600, h: 900 };
const layout = defaultFloatingLayout(1600, 900);

function preset(name: string, n: number): CustomFloatingPreset {
  return { id: `custom-${n}`, name, baseW: 1600, baseH: 900, layout };
}

describe('reading the stored layout', () => {
  it('takes the valid rectangles and the default for every other panel', () => {
    const stored = {
      'media-bin': { x: 40, y: 50, w: 300, h: 250, z: 99 },
      'program-monitor': { x: 1, y: 2, w: 0, h: 300, z: 1 },
      'inspector-panel': { x: '1', y: 2, w: 300, h: 300, z: 1 },
      'timeline-panel': null,
    };
    const read = parseStoredLayout(stored, 1600, 900);
    expect(read['media-bin']).toEqual({ x: 40, y: 50, w: 300, h: 250, z: 99 });
    for (const id of PANEL_IDS.filter((p) => p !== 'media-bin')) expect(read[id]).toEqual(layout[id]);
  });

  it.each([
    ['nothing stored', undefined],
    ['a list', [1, 2]],
    ['no valid rectangle', { 'media-bin': { x: 0, y: 0, w: -1, h: 5, z: 0 } }],
  ])('falls back to the default layout, clamped, for %s', (_name, stored) => {
    expect(parseStoredLayout(stored, 1200, 700)).toEqual(clampLayout(defaultFloatingLayout(1200, 700), 1200, 700));
  });

  it('clamps stored rectangles to the workspace', () => {
    const read = parseStoredLayout({ 'media-bin': { x: 1500, y: 800, w: 100, h: 100, z: 1 } }, 1600, 900);
    expect(read['media-bin']).toEqual({ x: 1320, y: 700, w: 280, h: 200, z: 1 });
  });
});

describe('preset layouts', () => {
  it('needs every panel except the plug-in panel, which takes its default at the base size', () => {
    const { 'plugin-panel': _plugin, ...withoutPlugin } = layout;
    const read = parsePresetLayout(withoutPlugin, 1200, 700);
    expect(read?.['plugin-panel']).toEqual({ x: 907, y: 12, w: 280, h: 406, z: 72 });
    const { 'export-panel': _export, ...withoutExport } = layout;
    expect(parsePresetLayout(withoutExport, 1600, 900)).toBeNull();
    expect(parsePresetLayout({ ...layout, 'plugin-panel': { x: 0 } }, 1600, 900)).toBeNull();
  });

  it("scales a built-in's saved version or a custom preset from its base size; unknown ids give nothing", () => {
    const saved = { id: 'vertical', baseW: 800, baseH: 450, layout };
    const fromSaved = floatingPresetLayout('vertical', size, [], (id) => (id === 'vertical' ? saved : null));
    // Twice the base size: the media bin (12, 12, 344, 522) doubles to 688 × 1044, then fits the 900 px
    // height at the top.
    expect(fromSaved?.['media-bin']).toEqual({ x: 24, y: 0, w: 688, h: 900, z: 10 });
    expect(floatingPresetLayout('sixteen-nine', size, [], () => null)).toEqual(builtInFloatingLayout('sixteen-nine', 1600, 900));
    const custom = { ...preset('Mine', 1), baseW: 3200, baseH: 1800 };
    expect(floatingPresetLayout('custom-1', size, [custom], () => null)?.['timeline-panel']).toEqual({
      x: 6,
      y: 273,
      w: 590,
      h: 180,
      z: 40,
    });
    expect(floatingPresetLayout('custom-9', size, [custom], () => null)).toBeNull();
  });

  it('lists the built-ins first, then the custom presets under their names', () => {
    expect(floatingPresetOptions([preset('Mine', 1)])).toEqual([
      { id: 'horizontal', label: '橫式', builtIn: true },
      { id: 'vertical', label: '直式', builtIn: true },
      { id: 'sixteen-nine', label: '16:9', builtIn: true },
      { id: 'custom-1', label: 'Mine', builtIn: false },
    ]);
  });
});

describe('custom presets', () => {
  it('trims the name, refuses an empty one and numbers a name already used', () => {
    const once = addCustomPreset([], '  A ', layout, size, 1000);
    expect(once?.map((p) => [p.id, p.name])).toEqual([['custom-1000', 'A']]);
    const twice = addCustomPreset(once!, 'A', layout, size, 2000);
    const thrice = addCustomPreset(twice!, 'A', layout, size, 3000);
    expect(thrice?.map((p) => p.name)).toEqual(['A', 'A 2', 'A 3']);
    expect(addCustomPreset([], '   ', layout, size, 1000)).toBeNull();
  });

  it('gives two presets saved in the same millisecond different ids', () => {
    const first = addCustomPreset([], 'A', layout, size, 5000)!;
    expect(addCustomPreset(first, 'B', layout, size, 5000)?.map((p) => p.id)).toEqual(['custom-5000', 'custom-5001']);
  });

  it('asks before an eleventh preset drops the oldest; a refusal keeps the list', () => {
    const full = Array.from({ length: 10 }, (_, n) => preset(`P${n}`, n));
    const refuse = vi.fn(() => false);
    expect(addCustomPreset(full, 'New', layout, size, 99, refuse)).toBeNull();
    expect(refuse).toHaveBeenCalledWith('P0');
    expect(addCustomPreset(full, 'New', layout, size, 99)).toBeNull();
    const accepted = addCustomPreset(full, 'New', layout, size, 99, () => true);
    expect(accepted?.map((p) => p.name)).toEqual(['P1', 'P2', 'P3', 'P4', 'P5', 'P6', 'P7', 'P8', 'P9', 'New']);
    const notFull = vi.fn(() => false);
    expect(addCustomPreset(full.slice(1), 'New', layout, size, 99, notFull)).toHaveLength(10);
    expect(notFull).not.toHaveBeenCalled();
  });

  it('reads the first ten valid entries of the stored list', () => {
    const stored = [
      { id: 'custom-x', name: 'broken', baseW: 0, baseH: 900, layout },
      { id: 'custom-y', name: '  ', baseW: 1600, baseH: 900, layout },
      ...Array.from({ length: 12 }, (_, n) => preset(` P${n} `, n)),
    ];
    const read = parseCustomPresets(stored);
    expect(read.map((p) => p.name)).toEqual(['P0', 'P1', 'P2', 'P3', 'P4', 'P5', 'P6', 'P7', 'P8', 'P9']);
    expect(parseCustomPresets({})).toEqual([]);
  });

  it('deletes by id and leaves the list alone for an unknown id', () => {
    const list = [preset('A', 1), preset('B', 2)];
    expect(removeCustomPreset(list, 'custom-1').map((p) => p.name)).toEqual(['B']);
    expect(removeCustomPreset(list, 'custom-7')).toBe(list);
  });
});

describe('browser storage', () => {
  let store: Storage;
  beforeEach(() => {
    store = memoryStorage();
    vi.stubGlobal('localStorage', store);
  });
  afterEach(() => vi.unstubAllGlobals());

  it('saves a built-in variant with its base size and reads it back', () => {
    expect(saveBuiltinVariant('vertical', layout, { w: 1200, h: 0 })).toBe(true);
    expect(JSON.parse(store.getItem('workspace-layout-vertical-saved-v1')!)).toMatchObject({ id: 'vertical', baseW: 1200, baseH: 1 });
    expect(readSavedVariant('vertical')?.layout).toEqual(layout);
    expect(saveBuiltinVariant('custom-1', layout, size)).toBe(false);
    const broken = { ...layout, 'media-bin': { x: 0, y: 0, w: 0, h: 0, z: 0 } } as FloatingLayout;
    expect(saveBuiltinVariant('horizontal', broken, size)).toBe(false);
    expect(store.getItem('workspace-layout-horizontal-saved-v1')).toBeNull();
  });

  it('reads the active preset id, "horizontal" by default, and forgets it on null', () => {
    expect(readActivePresetId()).toBe('horizontal');
    writeActivePresetId('custom-5');
    expect(readActivePresetId()).toBe('custom-5');
    writeActivePresetId(null);
    expect(store.getItem(ACTIVE_PRESET_KEY)).toBeNull();
    store.setItem(ACTIVE_PRESET_KEY, '42');
    expect(readActivePresetId()).toBe('horizontal');
  });

  it('falls back to defaults for unparsable stored values', () => {
    store.setItem(FLOATING_LAYOUT_KEY, '{not json');
    store.setItem('workspace-layout-custom-presets-v1', '"a string"');
    expect(readFloatingLayout(1600, 900)).toEqual(layout);
    expect(readCustomPresets()).toEqual([]);
  });
});
