import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DOCKED_CUSTOM_PRESETS_KEY,
  DOCKED_LAYOUT_KEY,
  applyDockPreset,
  deleteDockCustomPreset,
  dockPresetOptions,
  dockedBuiltinKey,
  readCustomDockPresets,
  readDockedLayout,
  resetDockLayout,
  saveDockBuiltinVariant,
  saveDockCustomPreset,
  writeDockedLayout,
  type DockCustomPreset,
  type DockedLayoutState,
} from './dockPresets';
import { builtInDockTree, moveDockPanel } from './dockTree';
import { memoryStorage } from '../testing/memoryStorage';

let storage: Storage;
beforeEach(() => {
  storage = memoryStorage();
  vi.stubGlobal('localStorage', storage);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

const storedJson = (key: string): unknown => JSON.parse(storage.getItem(key) ?? 'null');

describe('stored layout', () => {
  it('starts from the horizontal built-in, and reads back what was written', () => {
    expect(readDockedLayout()).toEqual({ tree: builtInDockTree('horizontal'), activePresetId: 'horizontal' });
    const state: DockedLayoutState = { tree: builtInDockTree('vertical'), activePresetId: 'dock-custom-x' };
    writeDockedLayout(state);
    expect(storedJson(DOCKED_LAYOUT_KEY)).toEqual(state);
    expect(readDockedLayout()).toEqual(state);
  });

  it('falls back per field: an unreadable tree is the horizontal tree, a non-text preset id is none', () => {
    storage.setItem(DOCKED_LAYOUT_KEY, JSON.stringify({ tree: 'garbage', activePresetId: 5 }));
    expect(readDockedLayout()).toEqual({ tree: builtInDockTree('horizontal'), activePresetId: null });
    storage.setItem(DOCKED_LAYOUT_KEY, '{not json');
    expect(readDockedLayout().tree).toEqual(builtInDockTree('horizontal'));
  });
});

describe('built-in presets', () => {
  it('reset after saving an own "vertical" brings the built-in back while the saved one stays for the next apply', () => {
    let state = applyDockPreset('vertical', [])!;
    expect(state).toEqual({ tree: builtInDockTree('vertical'), activePresetId: 'vertical' });
    const own = moveDockPanel(state.tree, 'export-panel', 'monitor', 'center');
    state = saveDockBuiltinVariant({ tree: own, activePresetId: null }, 'vertical')!;
    expect(state).toEqual({ tree: own, activePresetId: 'vertical' });
    expect(storedJson(dockedBuiltinKey('vertical'))).toEqual(own);

    state = applyDockPreset('vertical', [])!;
    expect(state.tree).toEqual(own);
    state = resetDockLayout(state);
    expect(state).toEqual({ tree: builtInDockTree('vertical'), activePresetId: 'vertical' });
    expect(storedJson(dockedBuiltinKey('vertical'))).toEqual(own);
    expect(applyDockPreset('vertical', [])!.tree).toEqual(own);
  });

  it('resets to the horizontal tree when no built-in is active, and refuses unknown ids', () => {
    const moved = moveDockPanel(builtInDockTree('sixteen-nine'), 'media-bin', 'monitor', 'center');
    expect(resetDockLayout({ tree: moved, activePresetId: 'dock-custom-a' })).toEqual({
      tree: builtInDockTree('horizontal'),
      activePresetId: 'horizontal',
    });
    expect(resetDockLayout({ tree: moved, activePresetId: 'sixteen-nine' }).tree).toEqual(builtInDockTree('sixteen-nine'));
    expect(applyDockPreset('no-such-preset', [])).toBeNull();
    expect(saveDockBuiltinVariant({ tree: moved, activePresetId: null }, 'dock-custom-a')).toBeNull();
  });
});

describe('custom presets', () => {
  const tree = builtInDockTree('vertical');
  const start: DockedLayoutState = { tree, activePresetId: 'horizontal' };

  function saveAll(names: string[]): { state: DockedLayoutState; custom: DockCustomPreset[] } {
    let result = { state: start, custom: [] as DockCustomPreset[] };
    for (const name of names) result = saveDockCustomPreset(result.state, result.custom, name)!;
    return result;
  }

  it('saves under the trimmed name cut to 40 characters, makes it active and lists it after the built-ins', () => {
    const long = '長'.repeat(45);
    const { state, custom } = saveAll(['  A  ', long]);
    expect(custom.map((p) => p.name)).toEqual(['A', '長'.repeat(40)]);
    expect(custom[1].id).toMatch(/^dock-custom-p_[0-9a-z]+_\d+$/);
    expect(state).toEqual({ tree, activePresetId: custom[1].id });
    expect(storedJson(DOCKED_CUSTOM_PRESETS_KEY)).toEqual(custom);
    expect(dockPresetOptions(custom).map((o) => [o.label, o.builtIn])).toEqual([
      ['橫式剪接佈局', true],
      ['直式剪接佈局', true],
      ['16:9 剪接佈局', true],
      ['A', false],
      ['長'.repeat(40), false],
    ]);
    expect(saveDockCustomPreset(start, custom, '   ')).toBeNull();
  });

  it('overwrites a preset of the same name, refuses an eleventh and deletes only custom presets', () => {
    const names = Array.from({ length: 10 }, (_, i) => `P${i}`);
    const full = saveAll(names);
    expect(full.custom).toHaveLength(10);
    expect(saveDockCustomPreset(full.state, full.custom, 'P10')).toBeNull();

    const other = builtInDockTree('sixteen-nine');
    const overwritten = saveDockCustomPreset({ tree: other, activePresetId: null }, full.custom, ' P3 ')!;
    expect(overwritten.custom.map((p) => p.name)).toEqual(names);
    expect(overwritten.custom[3]).toEqual({ ...full.custom[3], tree: other });
    expect(overwritten.state.activePresetId).toBe(full.custom[3].id);
    expect(applyDockPreset(full.custom[3].id, overwritten.custom)).toEqual({ tree: other, activePresetId: full.custom[3].id });

    const active = deleteDockCustomPreset(overwritten.state, overwritten.custom, full.custom[3].id)!;
    expect(active.state.activePresetId).toBeNull();
    expect(active.custom.map((p) => p.name)).not.toContain('P3');
    expect(readCustomDockPresets()).toEqual(active.custom);
    const inactive = deleteDockCustomPreset(overwritten.state, overwritten.custom, full.custom[0].id)!;
    expect(inactive.state).toBe(overwritten.state);
    expect(deleteDockCustomPreset(overwritten.state, overwritten.custom, 'horizontal')).toBeNull();
  });

  it('reads at most ten valid stored presets and gives ids without the prefix new ones', () => {
    const entries = [
      { id: 'mine', name: ' Old ', tree },
      { id: 'dock-custom-keep', name: 'Kept', tree },
      { id: 'dock-custom-keep', name: 'Twin id', tree },
      { id: 'dock-custom-x', name: '   ', tree },
      { id: 'dock-custom-y', name: 'No tree', tree: 'garbage' },
      'not a preset',
      ...Array.from({ length: 10 }, (_, i) => ({ id: `dock-custom-${i}`, name: `N${i}`, tree })),
    ];
    storage.setItem(DOCKED_CUSTOM_PRESETS_KEY, JSON.stringify(entries));
    const presets = readCustomDockPresets();
    expect(presets.map((p) => p.name)).toEqual(['Old', 'Kept', 'Twin id', 'N0', 'N1', 'N2', 'N3', 'N4', 'N5', 'N6']);
    expect(presets[0].id).toMatch(/^dock-custom-p_[0-9a-z]+_\d+$/);
    expect(presets[1].id).toBe('dock-custom-keep');
    expect(presets[2].id).toMatch(/^dock-custom-p_/);
    expect(presets[0].tree).toEqual(tree);
  });
});
