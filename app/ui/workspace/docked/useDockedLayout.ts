// The docked layout for the root: the current tree and preset, read from browser storage at start and
// written back on every change.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { LayoutPresetOption, PanelId } from '../panels';
import {
  applyDockPreset,
  deleteDockCustomPreset,
  dockPresetOptions,
  readCustomDockPresets,
  readDockedLayout,
  resetDockLayout,
  saveDockBuiltinVariant,
  saveDockCustomPreset,
  writeDockedLayout,
  type DockCustomPreset,
  type DockedLayoutState,
} from './dockPresets';
import { activateDockPanel, commitDockSplitSizes, moveDockPanel, type DockNode, type DropZone } from './dockTree';

export interface DockedLayoutApi {
  readonly tree: DockNode;
  readonly activePresetId: string | null;
  readonly options: readonly LayoutPresetOption[];
  // True when the id named a preset.
  applyPreset(id: string): boolean;
  resetToActivePreset(): void;
  saveBuiltinPreset(id: string): boolean;
  saveCurrentAsPreset(name: string): boolean;
  deletePreset(id: string): void;
  movePanel(panel: PanelId, targetStackId: string, zone: DropZone): void;
  activatePanel(panel: PanelId): void;
  commitSplitSizes(splitId: string, sourceIndices: readonly number[] | null, sizes: readonly number[]): void;
}

interface DockedStore {
  readonly layout: DockedLayoutState;
  readonly custom: readonly DockCustomPreset[];
}

export function useDockedLayout(): DockedLayoutApi {
  const [store, setStore] = useState<DockedStore>(() => ({ layout: readDockedLayout(), custom: readCustomDockPresets() }));
  // Operations answer at once (true or false), so they work on the latest store rather than a render's.
  const latest = useRef(store);
  const update = useCallback((next: DockedStore) => {
    latest.current = next;
    setStore(next);
  }, []);

  useEffect(() => {
    writeDockedLayout(store.layout);
  }, [store.layout]);

  // Moving, activating and resizing keep the active preset.
  const changeTree = useCallback(
    (change: (tree: DockNode) => DockNode) => {
      const current = latest.current;
      const tree = change(current.layout.tree);
      if (tree !== current.layout.tree) update({ ...current, layout: { ...current.layout, tree } });
    },
    [update],
  );

  const applyPreset = useCallback(
    (id: string) => {
      const layout = applyDockPreset(id, latest.current.custom);
      if (layout) update({ ...latest.current, layout });
      return layout !== null;
    },
    [update],
  );
  const resetToActivePreset = useCallback(() => {
    update({ ...latest.current, layout: resetDockLayout(latest.current.layout) });
  }, [update]);
  const saveBuiltinPreset = useCallback(
    (id: string) => {
      const layout = saveDockBuiltinVariant(latest.current.layout, id);
      if (layout) update({ ...latest.current, layout });
      return layout !== null;
    },
    [update],
  );
  const saveCurrentAsPreset = useCallback(
    (name: string) => {
      const saved = saveDockCustomPreset(latest.current.layout, latest.current.custom, name);
      if (saved) update({ layout: saved.state, custom: saved.custom });
      return saved !== null;
    },
    [update],
  );
  const deletePreset = useCallback(
    (id: string) => {
      const deleted = deleteDockCustomPreset(latest.current.layout, latest.current.custom, id);
      if (deleted) update({ layout: deleted.state, custom: deleted.custom });
    },
    [update],
  );
  const movePanel = useCallback(
    (panel: PanelId, targetStackId: string, zone: DropZone) => changeTree((tree) => moveDockPanel(tree, panel, targetStackId, zone)),
    [changeTree],
  );
  const activatePanel = useCallback((panel: PanelId) => changeTree((tree) => activateDockPanel(tree, panel)), [changeTree]);
  const commitSplitSizes = useCallback(
    (splitId: string, sourceIndices: readonly number[] | null, sizes: readonly number[]) =>
      changeTree((tree) => commitDockSplitSizes(tree, splitId, sourceIndices, sizes)),
    [changeTree],
  );

  const options = useMemo(() => dockPresetOptions(store.custom), [store.custom]);

  return useMemo(
    () => ({
      tree: store.layout.tree,
      activePresetId: store.layout.activePresetId,
      options,
      applyPreset,
      resetToActivePreset,
      saveBuiltinPreset,
      saveCurrentAsPreset,
      deletePreset,
      movePanel,
      activatePanel,
      commitSplitSizes,
    }),
    [store.layout, options, applyPreset, resetToActivePreset, saveBuiltinPreset, saveCurrentAsPreset, deletePreset, movePanel, activatePanel, commitSplitSizes],
  );
}
