// The floating workspace's state for the root page: panel rectangles (kept in browser storage, scaled
// with the workspace), tab groups, snap guide lines and the layout presets.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { LayoutPresetOption, PanelId, PanelVisibility } from '../panels';
import {
  FALLBACK_WORKSPACE_SIZE,
  activeTabOf,
  addCustomPreset,
  bringToFront as raiseInLayout,
  clampLayout,
  clampRect,
  defaultFloatingLayout,
  drawnRect,
  effectiveWorkspaceSize,
  extractedRect,
  floatingPresetLayout,
  floatingPresetOptions,
  groupMembers,
  groupOf,
  groupRectOwner,
  isValidRect,
  mergeCandidates,
  mergeIntoGroup,
  readActivePresetId,
  readCustomPresets,
  readFloatingLayout,
  readTabGroups,
  removeCustomPreset,
  removeFromGroups,
  saveBuiltinVariant as storeBuiltinVariant,
  scaleLayout,
  snapNeighbours,
  writeActivePresetId,
  writeCustomPresets,
  writeFloatingLayout,
  writeTabGroups,
  type ActiveTabs,
  type CustomFloatingPreset,
  type FloatingLayout,
  type FloatingPanelRect,
  type FloatingSnapLine,
  type MergeCandidate,
  type TabGroups,
  type WorkspaceSize,
} from './floatingLayout';

export interface FloatingLayoutOptions {
  // Merge targets, shown tabs and group rectangles only count visible panels.
  readonly visibility: PanelVisibility;
}

export interface FloatingLayoutApi {
  readonly layout: FloatingLayout;
  // The size layout computations use: the measured workspace, 1600 × 900 until it is known.
  readonly workspaceSize: WorkspaceSize;
  // While dragging: the rectangle changes on screen only.
  setRect(id: PanelId, rect: FloatingPanelRect): void;
  // The end of a drag: the rectangle (kept inside the workspace) is stored.
  commitRect(id: PanelId, rect: FloatingPanelRect): void;
  bringToFront(id: PanelId): void;
  // No groups and the default layout for the current size, stored; the caller shows every panel.
  reset(): void;
  // The given rectangles, each kept inside the workspace, stored.
  applyLayout(layout: Partial<Record<PanelId, FloatingPanelRect>>): void;
  readonly snapLines: readonly FloatingSnapLine[];
  setSnapLines(lines: readonly FloatingSnapLine[]): void;
  readonly tabGroups: TabGroups;
  // Group id → the tab last chosen in it (see `groupActivePanel` for the tab actually shown).
  readonly activeTabs: ActiveTabs;
  merge(id: PanelId, target: PanelId): void;
  // Takes the panel out of its group and gives it a rectangle beside the group; returns the panel so
  // the caller can make it visible.
  extract(id: PanelId): PanelId;
  clearGroups(): void;
  selectTab(id: PanelId): void;
  // Makes the panel its group's shown tab and brings it to front.
  raise(id: PanelId): void;
  renderRectFor(id: PanelId): FloatingPanelRect;
  // The panel whose rectangle is changed when the panel's window moves or resizes.
  rectOwnerFor(id: PanelId): PanelId;
  // The tab its group shows (the panel itself when it is in no group).
  groupActivePanel(id: PanelId): PanelId;
  // The group's tabs in order (the panel alone when it is in no group).
  tabsFor(id: PanelId): readonly PanelId[];
  groupShouldRender(id: PanelId): boolean;
  panelShouldMount(id: PanelId): boolean;
  mergeCandidatesFor(id: PanelId): MergeCandidate[];
  snapNeighboursFor(id: PanelId): FloatingPanelRect[];
  readonly presetOptions: readonly LayoutPresetOption[];
  readonly activePresetId: string | null;
  // At the current size; the caller shows every panel when it returns true.
  applyPreset(id: string): boolean;
  saveBuiltinVariant(id: string): boolean;
  saveCustomPreset(name: string, confirmDropOldest?: (oldestName: string) => boolean): boolean;
  deleteCustomPreset(id: string): void;
}

// State with a mirror that handlers read, so that several changes between two renders build on each
// other.
function useMirroredState<T>(initial: () => T): [T, { readonly current: T }, (next: T) => void] {
  const [value, setValue] = useState(initial);
  const mirror = useRef(value);
  const set = useCallback((next: T) => {
    mirror.current = next;
    setValue(next);
  }, []);
  return [value, mirror, set];
}

function startLayout(size: WorkspaceSize | null): FloatingLayout {
  const known = size ?? FALLBACK_WORKSPACE_SIZE;
  return readFloatingLayout(Math.max(known.w, FALLBACK_WORKSPACE_SIZE.w), Math.max(known.h, FALLBACK_WORKSPACE_SIZE.h));
}

export function useFloatingLayout(size: WorkspaceSize | null, options: FloatingLayoutOptions): FloatingLayoutApi {
  const { visibility } = options;
  const [layout, layoutRef, setLayout] = useMirroredState(() => startLayout(size));
  const [tabGroups, groupsRef, setGroups] = useMirroredState(readTabGroups);
  const [activeTabs, activeTabsRef, setActiveTabs] = useMirroredState<ActiveTabs>(() => ({}));
  const [customPresets, customsRef, setCustomPresets] = useMirroredState<readonly CustomFloatingPreset[]>(readCustomPresets);
  const [activePresetId, activePresetRef, setActivePresetId] = useMirroredState<string | null>(readActivePresetId);
  const [snapLines, setSnapLines] = useState<readonly FloatingSnapLine[]>([]);

  const measuredW = size && size.w > 0 ? size.w : 0;
  const measuredH = size && size.h > 0 ? size.h : 0;
  const workspaceSize = useMemo(() => effectiveWorkspaceSize({ w: measuredW, h: measuredH }), [measuredW, measuredH]);
  const sizeRef = useRef(workspaceSize);
  sizeRef.current = workspaceSize;
  const visibilityRef = useRef(visibility);
  visibilityRef.current = visibility;

  // The layout as last set by anything but a change of the workspace size, with the size it was set
  // at. Size changes scale from here, so a passing size (a window that settles after the page
  // drew) leaves no trace once the workspace is back at that size.
  const baseRef = useRef<{ readonly layout: FloatingLayout; readonly size: WorkspaceSize } | null>(null);

  const putLayout = useCallback(
    (next: FloatingLayout, store: boolean) => {
      baseRef.current = { layout: next, size: sizeRef.current };
      if (next !== layoutRef.current) setLayout(next);
      if (store) writeFloatingLayout(next);
    },
    [layoutRef, setLayout],
  );

  const putGroups = useCallback(
    (next: TabGroups, active: ActiveTabs) => {
      setGroups(next);
      writeTabGroups(next);
      const kept: Record<string, PanelId> = {};
      for (const group of next) if (active[group.id]) kept[group.id] = active[group.id];
      setActiveTabs(kept);
    },
    [setActiveTabs, setGroups],
  );

  // The measured size: the first one reads the start layout for that size (the stored one, else the
  // default arrangement) inside the workspace, later changes scale the base layout from its size to
  // the new one. Neither is stored.
  const measuredOnceRef = useRef(false);
  useLayoutEffect(() => {
    if (!measuredW || !measuredH) return;
    const now = { w: measuredW, h: measuredH };
    const base = baseRef.current;
    if (!measuredOnceRef.current || !base) {
      measuredOnceRef.current = true;
      putLayout(clampLayout(startLayout(now), now.w, now.h), false);
      return;
    }
    const scaled = scaleLayout(base.layout, base.size, now);
    if (scaled !== layoutRef.current) setLayout(scaled);
  }, [layoutRef, measuredH, measuredW, putLayout, setLayout]);

  const setRect = useCallback(
    (id: PanelId, rect: FloatingPanelRect) => {
      const { w, h } = sizeRef.current;
      putLayout({ ...layoutRef.current, [id]: clampRect(id, rect, w, h) }, false);
    },
    [layoutRef, putLayout],
  );

  const commitRect = useCallback(
    (id: PanelId, rect: FloatingPanelRect) => {
      const { w, h } = sizeRef.current;
      putLayout({ ...layoutRef.current, [id]: clampRect(id, rect, w, h) }, true);
    },
    [layoutRef, putLayout],
  );

  const bringToFront = useCallback(
    (id: PanelId) => {
      const next = raiseInLayout(layoutRef.current, id, groupMembers(groupsRef.current, id));
      if (next !== layoutRef.current) putLayout(next, true);
    },
    [groupsRef, layoutRef, putLayout],
  );

  const applyLayout = useCallback(
    (given: Partial<Record<PanelId, FloatingPanelRect>>) => {
      const { w, h } = sizeRef.current;
      const next: Record<PanelId, FloatingPanelRect> = { ...layoutRef.current };
      for (const [id, rect] of Object.entries(given) as [PanelId, FloatingPanelRect | undefined][]) {
        if (id in next && isValidRect(rect)) next[id] = clampRect(id, rect, w, h);
      }
      putLayout(next, true);
    },
    [layoutRef, putLayout],
  );

  const clearGroups = useCallback(() => putGroups([], {}), [putGroups]);

  const reset = useCallback(() => {
    clearGroups();
    applyLayout(defaultFloatingLayout(sizeRef.current.w, sizeRef.current.h));
  }, [applyLayout, clearGroups]);

  const selectTab = useCallback(
    (id: PanelId) => {
      const group = groupOf(groupsRef.current, id);
      if (group && activeTabsRef.current[group.id] !== id) setActiveTabs({ ...activeTabsRef.current, [group.id]: id });
    },
    [activeTabsRef, groupsRef, setActiveTabs],
  );

  const raise = useCallback(
    (id: PanelId) => {
      selectTab(id);
      bringToFront(id);
    },
    [bringToFront, selectTab],
  );

  const merge = useCallback(
    (id: PanelId, target: PanelId) => {
      const next = mergeIntoGroup(groupsRef.current, id, target);
      if (next === groupsRef.current) return;
      const joined = groupOf(next, id);
      putGroups(next, joined ? { ...activeTabsRef.current, [joined.id]: id } : activeTabsRef.current);
    },
    [activeTabsRef, groupsRef, putGroups],
  );

  const extract = useCallback(
    (id: PanelId) => {
      const group = groupOf(groupsRef.current, id);
      if (!group) return id;
      const rect = extractedRect(layoutRef.current, group, visibilityRef.current);
      const active = { ...activeTabsRef.current };
      if (active[group.id] === id) delete active[group.id];
      putGroups(removeFromGroups(groupsRef.current, id), active);
      commitRect(id, rect);
      return id;
    },
    [activeTabsRef, commitRect, groupsRef, layoutRef, putGroups],
  );

  const applyPreset = useCallback(
    (id: string) => {
      const next = floatingPresetLayout(id, sizeRef.current, customsRef.current);
      if (!next) return false;
      setActivePresetId(id);
      writeActivePresetId(id);
      clearGroups();
      applyLayout(next);
      return true;
    },
    [applyLayout, clearGroups, customsRef, setActivePresetId],
  );

  const saveBuiltinVariant = useCallback((id: string) => storeBuiltinVariant(id, layoutRef.current, sizeRef.current), [layoutRef]);

  const saveCustomPreset = useCallback(
    (name: string, confirmDropOldest?: (oldestName: string) => boolean) => {
      const next = addCustomPreset(customsRef.current, name, layoutRef.current, sizeRef.current, Date.now(), confirmDropOldest);
      if (!next) return false;
      setCustomPresets(next);
      writeCustomPresets(next);
      return true;
    },
    [customsRef, layoutRef, setCustomPresets],
  );

  const deleteCustomPreset = useCallback(
    (id: string) => {
      const next = removeCustomPreset(customsRef.current, id);
      if (next === customsRef.current) return;
      setCustomPresets(next);
      writeCustomPresets(next);
      if (activePresetRef.current === id) {
        setActivePresetId(null);
        writeActivePresetId(null);
      }
    },
    [activePresetRef, customsRef, setActivePresetId, setCustomPresets],
  );

  const presetOptions = useMemo(() => floatingPresetOptions(customPresets), [customPresets]);

  return useMemo<FloatingLayoutApi>(() => {
    const shownTab = (id: PanelId): PanelId => {
      const group = groupOf(tabGroups, id);
      return (group && activeTabOf(group, activeTabs[group.id], visibility)) || id;
    };
    return {
      layout,
      workspaceSize,
      setRect,
      commitRect,
      bringToFront,
      reset,
      applyLayout,
      snapLines,
      setSnapLines,
      tabGroups,
      activeTabs,
      merge,
      extract,
      clearGroups,
      selectTab,
      raise,
      renderRectFor: (id) => drawnRect(layout, tabGroups, id, visibility, shownTab(id)),
      rectOwnerFor: (id) => groupRectOwner(tabGroups, id, visibility),
      groupActivePanel: shownTab,
      tabsFor: (id) => groupMembers(tabGroups, id),
      groupShouldRender: (id) => visibility[id],
      panelShouldMount: (id) => visibility[id] && shownTab(id) === id,
      mergeCandidatesFor: (id) => mergeCandidates(layout, tabGroups, visibility, activeTabs, id),
      snapNeighboursFor: (id) => snapNeighbours(layout, tabGroups, visibility, id),
      presetOptions,
      activePresetId,
      applyPreset,
      saveBuiltinVariant,
      saveCustomPreset,
      deleteCustomPreset,
    };
  }, [
    activePresetId,
    activeTabs,
    applyLayout,
    applyPreset,
    bringToFront,
    clearGroups,
    commitRect,
    deleteCustomPreset,
    extract,
    layout,
    merge,
    presetOptions,
    raise,
    reset,
    saveBuiltinVariant,
    saveCustomPreset,
    selectTab,
    setRect,
    snapLines,
    tabGroups,
    visibility,
    workspaceSize,
  ]);
}
